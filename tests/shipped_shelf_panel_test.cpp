// The shelf panel as the shipped store scene lays it out: the player walks into a locked shelf's
// zone, the panel's pieces sit on the screen where a thumb reaches them without covering each
// other, and the scripted pointer pays, holds, collapses and expands through the authored buttons.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "answered_age_save.h"
#include "app/game_session.h"
#include "characters/player.h"
#include "panel_fixture.h"
#include "platform/ui/ui_image.h"
#include "products/collider_triggerer.h"
#include "ui/close_button.h"

namespace shopvale::paneltest {
namespace {

using State = UnlockerStateCache;

// Checks layout and input of the shelf panel through real screen rectangles, hit tests and pointer
// events. The fixture tests share one PanelWorld holding a single shelf with the scene's own
// panel: each one enters the zone, lets frames run, then reads the panel or the shelf's Unlocker,
// except the first, which inspects the panel before any shelf is approached. Rectangles and
// visibility are read after a UI layout pass, and payment results after at least one frame. The
// last test leaves the fixture aside and runs a whole GameSession with its own save folder.
class ShippedShelfPanel : public ::testing::Test {
protected:
    void SetUp() override {
        p.panelObject = ShippedPanelObjectJson();
        // A fatal failure here returns before Load and makes gtest skip the test body, so no test
        // runs against a world without the panel.
        ASSERT_FALSE(p.panelObject.empty()) << "no shelfInfoPanelObject in the shipped scene";
        p.Load(PanelShelfJson({.product = "p.apple"}));
    }
    // The comparisons are strict, so rectangles that merely share an edge do not overlap: with a
    // spanning x 0 to 10 and b starting at x 10, the test 10 < 10 fails.
    bool Overlap(const sv::UiRect& a, const sv::UiRect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
               b.y < a.y + a.height;
    }
    // Edges count as inside, so a rectangle lies inside itself. There is no tolerance for
    // rounding.
    bool Inside(const sv::UiRect& inner, const sv::UiRect& outer) {
        return inner.x >= outer.x && inner.y >= outer.y &&
               inner.x + inner.width <= outer.x + outer.width &&
               inner.y + inner.height <= outer.y + outer.height;
    }
    PanelWorld p;
};

TEST_F(ShippedShelfPanel, TheSceneGivesEveryPartAndNoneIsBuiltInCode) {
    ShelfInfoPanel* panel = p.Panel();
    ASSERT_NE(panel, nullptr);
    // Each part the panel needs comes from the scene file.
    EXPECT_NE(panel->ShelfNameText(), nullptr);
    EXPECT_NE(panel->ShelfDescriptionText(), nullptr);
    EXPECT_NE(panel->ShelfCollectibleNameText(), nullptr);
    EXPECT_NE(panel->ShelfPriceToPayText(), nullptr);
    // ASSERT rather than EXPECT, because the next line dereferences the button.
    ASSERT_NE(panel->GetPayButton(), nullptr);
    EXPECT_NE(panel->GetPayButton()->EventTrigger(), nullptr) << "hold-to-pay needs the trigger";
    ASSERT_NE(panel->GetCloseButton(), nullptr);
    ASSERT_NE(panel->InfoButton(), nullptr);
    // One set of faces: the scene's, not the built-in one beside it.
    int faces = 0;
    // Looks at direct children only; a "Panel" nested deeper is not counted.
    for (sv::Transform* child : panel->transform()->children())
        faces += child->gameObject()->name() == "Panel" ? 1 : 0;
    EXPECT_EQ(faces, 1);
    EXPECT_FALSE(panel->Enabled()) << "the panel waits for a shelf";
}

TEST_F(ShippedShelfPanel, AtALockedShelfThePartsShowAtTheBottomWithoutCoveringEachOther) {
    p.SetBalance(1250);
    p.EnterZone();
    ShelfInfoPanel* panel = p.Panel();
    ASSERT_TRUE(panel->Enabled());
    ASSERT_TRUE(panel->Expanded());
    EXPECT_FALSE(panel->InfoPanel()->activeSelf());
    p.Frames(2);  // the texts arrive from the string tables
    EXPECT_EQ(panel->ShelfNameText()->text(), "Fruit and vegetable stand");
    EXPECT_EQ(panel->ShelfPriceToPayText()->text(), "500<sprite=0>");
    EXPECT_EQ(p.DescriptionText(), "Tap to pay");

    sv::ScreenUi& ui = p.w.engine.ui();
    // The layout pass comes after the texts have arrived and before the first ScreenRect is read,
    // so the rectangles below belong to the current content.
    ui.Layout();
    const sv::UiRect screen{0, 0, float(ui.ScreenWidth()), float(ui.ScreenHeight())};
    sv::Transform* card = panel->Panel()->transform()->Find("Card");
    ASSERT_NE(card, nullptr);
    const sv::UiRect cardRect = card->gameObject()->GetComponent<sv::UiImage>()->ScreenRect();
    EXPECT_TRUE(Inside(cardRect, screen));
    // Screen y grows downward, so a larger y is lower: on a screen 1000 high the card has to start
    // below 450.
    EXPECT_GT(cardRect.y, screen.height * 0.45f) << "a bottom panel leaves the store in view";
    // The banner ad sits at the bottom edge over everything: the panel stays above it.
    sv::AdNetwork& ads = p.w.engine.ads();
    sv::BannerAd* banner = ads.visibleBanner();
    ASSERT_NE(banner, nullptr) << "the store shows its banner";
    // The sum below is valid only for a banner at the bottom edge, hence the fatal check.
    ASSERT_EQ(banner->position(), sv::AdPosition::Bottom);
    // The banner's height is scaled by the density to match screen units: a banner 50 high at
    // density 2 on a screen 1920 high has its top at 1820, and the card must end at or above that.
    const float bannerTop = screen.height - float(banner->size().height) * ads.settings().density;
    EXPECT_LE(cardRect.y + cardRect.height, bannerTop) << "the banner would cover the pay button";

    struct Part {
        const char* name;
        sv::UiElement* element;
    };
    // The pay button's captions are left out of this list because they are meant to lie on the
    // button and would fail the pairwise overlap check; they are tested separately below.
    const std::vector<Part> parts = {
        {"name", panel->ShelfNameText()},
        {"description", panel->ShelfDescriptionText()},
        {"product", panel->ShelfCollectibleNameText()},
        {"price", panel->ShelfPriceToPayText()},
        {"pay", panel->GetPayButton()->Button()},
        {"close", panel->GetCloseButton()->Button()},
    };
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        EXPECT_TRUE(part.element->VisibleOnScreen());
        EXPECT_TRUE(Inside(part.element->ScreenRect(), cardRect)) << "on the card";
        EXPECT_GT(part.element->order(), card->gameObject()->GetComponent<sv::UiImage>()->order())
            << "drawn over the card";
    }
    // Starting j at i + 1 compares each pair once and never a part with itself, which would count
    // as an overlap. Six parts give 15 pairs.
    for (size_t i = 0; i < parts.size(); ++i)
        for (size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(Overlap(parts[i].element->ScreenRect(), parts[j].element->ScreenRect()))
                << parts[i].name << " covers " << parts[j].name;
    // The pay button's captions sit on it; the hit test finds the button itself under its centre.
    EXPECT_TRUE(
        Inside(p.PayText("MainText")->ScreenRect(), panel->GetPayButton()->Button()->ScreenRect()));
    EXPECT_TRUE(Inside(p.PayText("DescriptionText")->ScreenRect(),
                       panel->GetPayButton()->Button()->ScreenRect()));
    // The captions lie within the button's rectangle, so this also shows that they do not take the
    // press away from it.
    EXPECT_EQ(ui.HitTest(p.PayButtonPoint()), panel->GetPayButton()->Button());
    EXPECT_EQ(ui.HitTest(panel->GetCloseButton()->Button()->ScreenRect().Center()),
              panel->GetCloseButton()->Button());
}

TEST_F(ShippedShelfPanel, HoldingTheButtonPaysAsMoneyComesInThenTheWaitBegins) {
    p.SetBalance(200);
    p.EnterZone();
    Unlocker* u = p.UnlockerOf("a");
    p.PressPay();
    p.Frames(1);
    EXPECT_FLOAT_EQ(u->PaidAmount(), 200);
    for (int sale = 0; sale < 3; ++sale) {
        p.Money()->AddMoney(150, {}, /*showNotification=*/false, /*earned=*/true);
        p.Frames(1);
    }
    EXPECT_FLOAT_EQ(u->PaidAmount(), 500) << "paid off while held";
    EXPECT_FLOAT_EQ(p.Money()->CollectedMoney(), 150);
    p.ReleasePay();
    p.Frames(5);
    EXPECT_EQ(u->StateCache(), State::LockedByTime);
    EXPECT_EQ(p.MainText(), "Speed up");
    EXPECT_FALSE(p.w.Logged("Show Ad")) << "the release after the payment starts no ad";
}

TEST_F(ShippedShelfPanel, TheCloseAndInfoButtonsSwapTheFaces) {
    p.EnterZone();
    ShelfInfoPanel* panel = p.Panel();
    ASSERT_TRUE(panel->Expanded());
    p.Click(panel->GetCloseButton()->Button());
    EXPECT_FALSE(panel->Expanded());
    EXPECT_TRUE(panel->InfoPanel()->activeSelf());
    // Collapsing changed which face is active, so the layout is refreshed before visibility is
    // asked.
    p.w.engine.ui().Layout();
    EXPECT_TRUE(panel->InfoButton()->VisibleOnScreen());
    EXPECT_FALSE(panel->GetPayButton()->Button()->VisibleOnScreen());
    p.Click(panel->InfoButton());
    EXPECT_TRUE(panel->Expanded());
    EXPECT_FALSE(panel->InfoPanel()->activeSelf());
}

// The shipped store itself: the player walks up to a shelf that is still for sale, the panel
// names it and its price, and holding the pay button (the scripted pointer, as a finger) pays.
TEST(ShippedStoreShelfPanel, AtALockedShelfOfTheStoreThePanelShowsAndHoldingPays) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("shopvale-store-panel-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    test::WriteSaveWithAgeAnswered(dir);
    Options options;
    options.headless = true;
    options.saveDir = dir.string();
    options.timeServerHost = "127.0.0.1";
    options.timeServerPort = 1;
    auto session = std::make_unique<GameSession>(options);
    std::string error;
    ASSERT_TRUE(session->Start(&error)) << error;
    sv::Engine& engine = session->engine();
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) engine.Step(0.02f);
    };
    frames(10);

    // The nearest shelf still locked by money whose zone is in the store now.
    Player* player = engine.scene().FindObjectOfType<Player>();
    ASSERT_NE(player, nullptr);
    std::vector<ShelfInfo*> infos;
    engine.scene().FindObjectsOfType(infos);
    ShelfInfo* target = nullptr;
    for (ShelfInfo* info : infos) {
        if (!info->isActiveAndEnabled() || !info->Unlocker() || !info->Trigger()) continue;
        if (info->Unlocker()->StateCache() != State::LockedByMoney) continue;
        if (!info->Trigger()->isActiveAndEnabled()) continue;
        const auto d = [&](ShelfInfo* i) {
            return sv::Vector3::Distance(i->Trigger()->transform()->position(),
                                         player->transform()->position());
        };
        if (!target || d(info) < d(target)) target = info;
    }
    ASSERT_NE(target, nullptr) << "the shipped store has no shelf for sale in reach";
    Unlocker* unlocker = target->Unlocker();
    ShelfInfoPanel* panel = ShelfInfoPanel::I();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->Enabled());

    sv::Vector3 at = target->Trigger()->transform()->position();
    at.y = player->transform()->position().y;
    player->transform()->SetPosition(at);
    frames(5);
    ASSERT_TRUE(panel->Enabled()) << "standing at the shelf shows its panel";
    EXPECT_EQ(panel->GetShelfInfo(), target);
    ASSERT_TRUE(panel->Expanded());
    frames(2);
    EXPECT_FALSE(panel->ShelfNameText()->text().empty());
    const float price = unlocker->NeedToPay();
    ASSERT_GT(price, 1);
    engine.ui().Layout();
    sv::UiButton* pay = panel->GetPayButton()->Button();
    ASSERT_TRUE(pay->VisibleOnScreen());
    EXPECT_EQ(engine.ui().HitTest(pay->ScreenRect().Center()), pay) << "nothing covers the button";

    PlayerManager* money = PlayerManager::I();
    money->RemoveMoney(money->CollectedMoney(), {}, false);
    money->AddMoney(price / 2, {}, /*showNotification=*/false, /*earned=*/false);
    engine.ui().PointerDown(pay->ScreenRect().Center());
    frames(2);
    EXPECT_NEAR(unlocker->NeedToPay(), price - price / 2, 0.01f);
    // More than the rest comes in while held.
    money->AddMoney(price, {}, /*showNotification=*/false, /*earned=*/false);
    frames(2);
    engine.ui().PointerUp(pay->ScreenRect().Center());
    frames(3);
    EXPECT_TRUE(unlocker->FullPaid());
    EXPECT_NEAR(money->CollectedMoney(), price / 2, 0.01f) << "only the price was taken";

    session.reset();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace shopvale::paneltest

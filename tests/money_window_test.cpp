// A bill paid at the cashbox, as the player sees it in the real window (under Xvfb in CI): the
// shoppers' store (tests/fixtures/shopper_store.json) with a camera over its self-service
// cashbox, the game's notification template and a few boxes to see by. A shopper takes products,
// queues and pays; the amount floats up over the cashbox in green with the coin, rises over the
// next frames and is gone after a second and a half. Where the label must be comes from the
// screen UI's layout of the drawn frame; the pixels from the window's screenshot.
// Without a display the test skips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "characters/visitor_manager.h"
#include "checkout/cashbox.h"
#include "ui/money_notification.h"
#include "economy/player_manager.h"
#include "platform/format.h"
#include "platform/random.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_text.h"
#include "products/collectible.h"
#include "products/collectible_so.h"
#include "products/shelf.h"
#include "window_fixture.h"

namespace shopvale::test {
namespace {

namespace fs = std::filesystem;

constexpr float kDt = 1.0f / 60.0f;

// The notification template as the shipped store has it, a camera looking at the cashbox (which
// stands at (7, 0, 3)) from the shop floor, a light, and boxes for the floor, the shelves and the
// counter.
std::string CheckoutInTheWindow() {
    const std::string objects =
        "[" + BoxObject("FloorView", "[0, -0.5, 0]", "[24, 1, 20]", "w.floor") + "," +
        BoxObject("CounterView", "[7, 0.5, 3]", "[1, 1, 2]", "w.counter") + "," +
        BoxObject("AppleShelfView", "[-4, 0.4, 5]", "[1.2, 0.8, 0.8]", "w.wood") + "," +
        BoxObject("ColaShelfView", "[0, 0.4, 5]", "[1.2, 0.8, 0.8]", "w.wood") + R"(,
        { "name": "Main Camera", "position": [7, 8, -7], "rotation": [40, 0, 0],
          "components": [ { "type": "Camera", "fields": { "fieldOfView": 60 } } ] },
        { "name": "Sun", "rotation": [50, -30, 0], "components": [ { "type": "DirectionalLight" } ] } ])";
    const std::string prefabs = R"([
        { "id": "prefab.moneyNotification", "object": { "name": "MoneyNotification", "components": [
            { "type": "MoneyNotification" },
            { "type": "UiText", "fields": { "space": "World", "size": [240, 64], "fontSize": 46 } },
            { "type": "MoneyNotificationLabel" } ] } } ])";
    const std::string fields = R"({ "money": {
        "_notification": "prefab.moneyNotification", "_notificationParent": "managers" } })";
    return SceneWith(FixtureText("shopper_store.json"), objects, prefabs, fields);
}

class MoneyWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sv::Window::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
        sv::Random::SetSource(&seeded);
        dir = fs::temp_directory_path() / ("shopvale-money-window-" + std::to_string(getpid()));
        std::string error;
        for (const char* file : {"data/products.json", "data/skins.json"}) {
            const std::string json = ReadText(engine.AssetPath(file));
            ASSERT_FALSE(json.empty()) << file;
            ASSERT_TRUE(engine.assets().LoadJson(json, file, &error)) << error;
        }
        ASSERT_TRUE(engine.assets().LoadJson(kWindowAssets, "window_assets.json", &error)) << error;
        ASSERT_TRUE(engine.LoadSceneJson(CheckoutInTheWindow(), "money_window.json", &error))
            << error;
        ASSERT_TRUE(window.Open(engine));
    }
    void TearDown() override {
        window.Close();
        sv::Random::SetSource(nullptr);
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }

    void Stock(const char* shelfName) {
        auto* shelf = engine.scene().Find(shelfName)->GetComponent<Shelf>();
        ASSERT_NE(shelf, nullptr) << shelfName;
        CollectibleSO* so = shelf->MainCollectible();
        for (int i = 0; i < 10; ++i) {
            Collectible* item =
                so->Spawn(shelf->transform()->position(), sv::Quaternion::identity());
            ASSERT_NE(shelf->AddCollectible(item, /*force=*/true, /*playSound=*/false,
                                            /*ignoreLimits=*/true),
                      nullptr);
        }
        shelf->UpdateCollectiblesPosition(true);
    }

    // The shown notifications' texts (pooled objects that are active).
    std::vector<sv::UiText*> ShownTexts() {
        std::vector<sv::UiText*> texts;
        std::vector<MoneyNotification*> labels;
        engine.scene().Find("Managers")->GetComponentsInChildren(labels);
        for (MoneyNotification* n : labels)
            if (sv::UiText* t = n->GetComponent<sv::UiText>()) texts.push_back(t);
        return texts;
    }

    sv::SeededRandomSource seeded{2024};
    sv::Engine engine;
    WindowDriver window;
    fs::path dir;
};

TEST_F(MoneyWindow, APaidBillFloatsUpOverTheCashboxAndGoes) {
    Stock("AppleShelf");
    Stock("ColaShelf");
    window.Frame(kDt);
    auto* money = engine.scene().FindObjectOfType<PlayerManager>();
    auto* visitors = engine.scene().FindObjectOfType<VisitorManager>();
    auto* cashbox = engine.scene().FindObjectOfType<Cashbox>();
    ASSERT_TRUE(money && visitors && cashbox);
    const float balance = money->CollectedMoney();

    // One shopper walks in, shops and pays; the frames until the payment need not be drawn.
    visitors->SetInactiveFactor(0);
    visitors->SetBotsCount(1);
    float bill = 0;
    sv::Vector3 paidAt{};
    money->MoneyNotificationRequested.AddListener([&](float amount, sv::Vector3 at) {
        bill = amount;
        paidAt = at;
    });
    for (int i = 0; i < 120 * 60 && bill == 0; ++i) {
        engine.Step(kDt);
        if (visitors->BotsCount() >= 1) visitors->SetBotsCount(0);
    }
    ASSERT_GT(bill, 0) << "no shopper paid within two minutes";
    EXPECT_LT(sv::Vector3::Distance(paidAt, cashbox->transform()->position()), 0.01f);
    const std::string expected = sv::FormatN0(bill) + MoneyNotification::kCoinTag;

    const sv::Camera* camera = sv::Camera::main();
    ASSERT_NE(camera, nullptr);
    const sv::Vector3 counter = camera->WorldToScreenPoint(cashbox->transform()->position() +
                                                           sv::Vector3{0, 1, 0});  // its top

    // Drawn at 0.25 s (growing), 0.6 s and 0.95 s (fully shown), then 1.6 s (back in the pool).
    struct Moment {
        int frame;
        const char* shot;
    };
    const Moment moments[] = {
        {15, "bill-0.25s.png"}, {36, "bill-0.60s.png"}, {57, "bill-0.95s.png"}};
    int drawn = 0;
    std::vector<sv::UiRect> rects;
    for (const Moment& m : moments) {
        window.Frames(m.frame - drawn, kDt);
        drawn = m.frame;
        SCOPED_TRACE(m.shot);
        const std::vector<sv::UiText*> texts = ShownTexts();
        ASSERT_EQ(texts.size(), 1u);
        sv::UiText* text = texts[0];
        EXPECT_EQ(text->text(), expected);
        ASSERT_TRUE(text->VisibleOnScreen());
        const sv::UiRect r = text->ScreenRect();
        rects.push_back(r);
        const Picture pic = window.Shot(dir, m.shot);
        ASSERT_TRUE(pic.Loaded());
        // Green digits and the gold coin inside the label's rect.
        EXPECT_GT(pic.Count(r, Green), 60) << "no green amount";
        EXPECT_GT(pic.Count(r, CoinYellow), 20) << "no coin";
        // Over the counter: centred on it across, its bottom above the counter's top.
        EXPECT_NEAR(r.Center().x, counter.x, r.width * 0.25f);
        EXPECT_LT(r.y + r.height, counter.y);
    }
    // It rises on screen from shot to shot, and has grown to full size by the second.
    EXPECT_LT(rects[1].Center().y, rects[0].Center().y - 5);
    EXPECT_LT(rects[2].Center().y, rects[1].Center().y - 5);
    EXPECT_GT(rects[1].height, rects[0].height);

    // Gone: hidden after one second, back in the pool at 1.5 s; nothing green where it was.
    window.Frames(96 - drawn, kDt);
    EXPECT_TRUE(ShownTexts().empty());
    const Picture after = window.Shot(dir, "bill-1.60s.png");
    ASSERT_TRUE(after.Loaded());
    for (const sv::UiRect& r : rects) EXPECT_EQ(after.Count(r, Green), 0);
    EXPECT_FLOAT_EQ(money->CollectedMoney(), balance + bill);
}

}  // namespace
}  // namespace shopvale::test

// Floating money notifications (text and colour of an amount, the show / rise / hide / return
// timeline, reuse from the pool), the bank that turns items into balance, and the language pick.
#include "ui/money_notification.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "economy/bank.h"
#include "platform/localization.h"
#include "platform/prefab.h"
#include "store_fixture.h"
#include "store_world.h"

namespace shopvale::test {
namespace {

// Tests what a player sees of money by changing the balance through the fixture's shared `money`
// object, advancing the engine in 0.01 s steps with Run, and reading the result off labels, the
// pool or a recorded text. NotificationTest installs a label template built in code and finds the
// live labels under its own canvas. BankTest feeds items to a bank whose counter writes into a
// marker that keeps each text. Pool counts are compared with a count taken just before the action.
// The fixture's balance starts at 80, which the expected sums build on.
constexpr float kDt = 0.01f;

class NotificationTest : public StoreTest {
protected:
    // The template and its canvas are handed to `money` here, so each test of this fixture can
    // cause a label with a single AddMoney or RemoveMoney call.
    NotificationTest() {
        canvas = scene().CreateGameObject("HoverCanvas")->transform();
        // The scene takes ownership of the prefab through the unique_ptr; the fixture keeps only
        // the raw pointer that comes back.
        prefab = scene().AddPrefab(std::make_unique<sv::CodePrefab>(
            "MoneyNotification", [](sv::Scene& s, sv::Transform* parent) {
                // The new object must go under the parent passed in, because Shown searches only
                // below the canvas.
                sv::GameObject* go = s.CreateGameObject("MoneyNotification", parent);
                go->AddComponent<MoneyNotification>();
                return go;
            }));
        money->SetNotification(prefab, canvas);
    }

    // The live notifications under the canvas.
    std::vector<MoneyNotification*> Shown() {
        // Built afresh on each call. A label that has gone back to the pool is no longer found,
        // which the checks for an empty result depend on.
        std::vector<MoneyNotification*> out;
        canvas->gameObject()->GetComponentsInChildren(out);
        return out;
    }

    sv::Transform* canvas = nullptr;
    sv::Prefab* prefab = nullptr;
};

// Text and colour are derived separately: the text from the rounded amount, the colour from the
// sign of the unrounded one. So -0.4 reads "0" without a minus but is still red, while an exact 0
// is green.
TEST_F(NotificationTest, AnAmountReadsAsWholeMoneyWithTheCoinInItsColour) {
    struct Case {
        float value;
        const char* text;
        bool positive;
    };
    const Case cases[] = {
        {-25, "-25<sprite=0>", false},   {12.6f, "13<sprite=0>", true},
        {2500, "2,500<sprite=0>", true}, {0, "0<sprite=0>", true},
        {-0.4f, "0<sprite=0>", false},   {1234567, "1,234,567<sprite=0>", true},
    };
    // One label takes all the values in turn, so a text or colour left over from the case before
    // would fail the next one.
    auto* label = scene().CreateGameObject("Label")->AddComponent<MoneyNotification>();
    for (const Case& c : cases) {
        label->SetValue(c.value);
        EXPECT_EQ(label->Text(), c.text) << c.value;
        const sv::Color expected = c.positive ? sv::Color{0, 1, 0, 1} : sv::Color{1, 0, 0, 1};
        EXPECT_EQ(label->TextColor(), expected) << c.value;
    }
}

TEST_F(NotificationTest, AGainShowsRisesHidesAndGoesBackToThePool) {
    const size_t takenBefore = engine.pool().TakenCount();
    money->AddMoney(10, {1, 0, 2}, /*showNotification=*/true, /*earned=*/true);
    std::vector<MoneyNotification*> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    MoneyNotification* label = shown[0];
    sv::Transform* t = label->transform();
    EXPECT_EQ(engine.pool().TakenCount(), takenBefore + 1);
    EXPECT_EQ(label->Text(), "10<sprite=0>");
    EXPECT_EQ(t->position(), (sv::Vector3{1, 1.5f, 2})) << "1.5 above the place";
    EXPECT_TRUE(label->IsActivated());
    EXPECT_EQ(t->localScale(), sv::Vector3::zero()) << "starts hidden and grows";

    Run(0.33 + 2 * kDt, kDt);
    EXPECT_NEAR(t->localScale().x, 0.014f, 1e-6f) << "full size after the 0.33 s show";
    const float heightAtShow = t->position().y;
    EXPECT_GT(heightAtShow, 1.5f) << "rising";

    Run(1.0 - 0.33, kDt);  // one second after it appeared
    EXPECT_FALSE(label->IsActivated()) << "hiding";
    EXPECT_GT(t->position().y, heightAtShow);
    Run(0.4, kDt);  // 1.4 s: the hide (0.33 s) is over
    EXPECT_FALSE(label->gameObject()->activeSelf());
    EXPECT_NEAR(t->localScale().x, 0, 1e-6f);
    EXPECT_EQ(engine.pool().TakenCount(), takenBefore + 1) << "still out until 1.5 s";
    Run(0.11, kDt);
    EXPECT_EQ(engine.pool().TakenCount(), takenBefore) << "back in the pool at 1.5 s";
    EXPECT_FALSE(label->Rising()) << "a parked label stops rising";
}

TEST_F(NotificationTest, WhichChangesShowANotification) {
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"gain shown",
         [&] { money->AddMoney(7, {}, /*showNotification=*/true, /*earned=*/true); },
         {"7<sprite=0>"}},
        {"gain silent",
         [&] { money->AddMoney(7, {}, /*showNotification=*/false, /*earned=*/true); },
         {}},
        {"zero gain",
         [&] { money->AddMoney(0, {}, /*showNotification=*/true, /*earned=*/true); },
         {}},
        {"spending shown",
         [&] { EXPECT_TRUE(money->RemoveMoney(25, {}, true)); },
         {"-25<sprite=0>"}},
        {"refused spending", [&] { EXPECT_FALSE(money->RemoveMoney(1e6f, {}, true)); }, {}},
        {"spending silent", [&] { EXPECT_TRUE(money->RemoveMoney(5, {}, false)); }, {}},
    };
    for (const Case& c : cases) {
        Run(2, kDt);  // everything earlier is back in the pool
        ASSERT_TRUE(Shown().empty()) << c.name;
        c.act();
        std::vector<std::string> texts;
        for (MoneyNotification* n : Shown()) texts.emplace_back(n->Text());
        EXPECT_EQ(texts, c.texts) << c.name;
    }
}

TEST_F(NotificationTest, AReusedLabelStartsAgainFromItsNewPlace) {
    money->AddMoney(1, {0, 0, 0}, /*showNotification=*/true, /*earned=*/true);
    MoneyNotification* first = Shown().at(0);
    Run(1.6, kDt);
    ASSERT_TRUE(Shown().empty());
    money->AddMoney(2, {5, 10, 5}, /*showNotification=*/true, /*earned=*/true);
    ASSERT_EQ(Shown().size(), 1u);
    MoneyNotification* second = Shown()[0];
    EXPECT_EQ(second, first) << "the pool hands the same label out again";
    EXPECT_EQ(second->Text(), "2<sprite=0>");
    EXPECT_EQ(second->transform()->localScale(), sv::Vector3::zero());
    Run(0.5, kDt);
    EXPECT_GT(second->transform()->position().y, 11.5f);
    EXPECT_LT(second->transform()->position().y, 11.5f + MoneyNotification::kRiseHeight);
    EXPECT_FLOAT_EQ(second->transform()->position().x, 5) << "the old rise does not pull it back";
}

TEST_F(NotificationTest, WithoutATemplateAmountsAreStillAnnounced) {
    money->SetNotification(nullptr);
    std::vector<float> heard;
    money->MoneyNotificationRequested.AddListener(
        [&](float v, sv::Vector3) { heard.push_back(v); });
    money->AddMoney(3, {}, /*showNotification=*/true, /*earned=*/true);
    EXPECT_EQ(heard, std::vector<float>{3});
    EXPECT_TRUE(Shown().empty());
}

// ---------------------------------------------------------------------------------------------
// Bank
// ---------------------------------------------------------------------------------------------

class TextMarker : public testing::RecordingMarker {
public:
    // Keeps the whole sequence of texts, so a test can check the values the counter passed through
    // and not only the last one.
    void SetText(std::string_view text) override { texts.emplace_back(text); }
    std::vector<std::string> texts;
};

class BankTest : public StoreTest {
protected:
    // Builds a bank at (3, 0, 0) that writes its counter to `marker`. The offset is a parameter
    // because one test computes item heights from it.
    Bank* MakeBank(sv::Vector3 offset = {0, 0.5f, 0}) {
        sv::GameObject* go = scene().CreateGameObject("Bank");
        // The object stays inactive while its fields are set, so the bank first becomes active
        // with its offset, its accepted goods and its marker in place.
        go->SetActive(false);
        go->transform()->SetPosition({3, 0, 0});
        auto* bank = go->AddComponent<Bank>();
        testing::SetField(bank, "_acceptedAll", true);
        testing::SetField(bank, "_offsetPoint", offset);
        bank->SetCollectorGUI(&marker);
        go->SetActive(true);
        return bank;
    }
    TextMarker marker;
};

TEST_F(BankTest, AnItemPaysItsPriceAtOnceAndLeavesASecondLater) {
    Bank* bank = MakeBank();
    EXPECT_EQ(bank->Limit(), std::numeric_limits<int32_t>::max());
    ASSERT_EQ(registry->Banks().size(), 1u);
    EXPECT_EQ(registry->Banks()[0], bank);

    const size_t takenBefore = engine.pool().TakenCount();
    Collectible* item = Spawn(melon);  // price 8
    ASSERT_EQ(
        bank->AddCollectible(item, /*force=*/false, /*playSound=*/false, /*ignoreLimits=*/false),
        item);
    EXPECT_FLOAT_EQ(money->CollectedMoney(), 88);
    EXPECT_FLOAT_EQ(money->EarnedMoney(), 8) << "counts as earned";
    Run(0.9, kDt);
    EXPECT_EQ(bank->Count(), 1);
    Run(0.15, kDt);
    EXPECT_EQ(bank->Count(), 0);
    EXPECT_EQ(engine.pool().TakenCount(), takenBefore) << "returned to the pool";
}

TEST_F(BankTest, TheLabelCountsUpTowardTheNewBalance) {
    Bank* bank = MakeBank();
    engine.Step(kDt);
    ASSERT_FALSE(marker.texts.empty());
    EXPECT_EQ(marker.texts.back(), "80");
    EXPECT_EQ(bank->DisplayValue(), 80);
    for (int i = 0; i < 5; ++i)  // +40
        bank->AddCollectible(Spawn(melon), /*force=*/true, /*playSound=*/false,
                             /*ignoreLimits=*/true);
    Run(3, kDt);
    EXPECT_EQ(marker.texts.back(), "120");
    // On the way it showed values in between, each once.
    ASSERT_GE(marker.texts.size(), 4u);
    for (size_t i = 1; i < marker.texts.size(); ++i) {
        EXPECT_LT(std::stoi(marker.texts[i - 1]), std::stoi(marker.texts[i]));
    }
    money->AddMoney(0.9f, {}, /*showNotification=*/false, /*earned=*/false);
    Run(2, kDt);
    EXPECT_EQ(bank->DisplayValue(), 120) << "120.9 shows as 120";
}

TEST_F(BankTest, ItemsAfterTheFirstShareOnePlace) {
    const sv::Vector3 offset{0, 0.5f, 0};
    Bank* bank = MakeBank(offset);
    std::vector<Collectible*> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(Spawn(apple, {3, 0, 0}));
        bank->AddCollectible(items.back(), /*force=*/true, /*playSound=*/false,
                             /*ignoreLimits=*/true);
    }
    Run(0.7, kDt);  // the glide settles well before the items leave
    // Newest first: index 0 aims at the offset, every other item at twice the offset.
    EXPECT_NEAR(items[2]->transform()->localPosition().y, offset.y, 0.02f);
    EXPECT_NEAR(items[1]->transform()->localPosition().y, 2 * offset.y, 0.02f);
    EXPECT_NEAR(items[0]->transform()->localPosition().y, 2 * offset.y, 0.02f);
}

// ---------------------------------------------------------------------------------------------
// Displayed balance
// ---------------------------------------------------------------------------------------------

TEST_F(StoreTest, TheDisplayedBalanceLandsExactlyOnTheBalance) {
    struct Case {
        float balance;
        float gain;
    };
    // A glide that only ever approaches would stall a float step short and show a coin less.
    const Case cases[] = {{80, 40}, {80, 0.5f}, {9999999, 1}, {16777000, 200}, {80, 1e9f}};
    for (const Case& c : cases) {
        money->RestoreMoney(c.balance, 0);
        money->InitializeStartup();  // a loaded balance is shown at once
        ASSERT_EQ(money->CollectedMoneyVisualValue(), c.balance);
        money->AddMoney(c.gain, {}, /*showNotification=*/false, /*earned=*/false);
        Run(6, kDt);
        EXPECT_EQ(money->CollectedMoneyVisualValue(), money->CollectedMoney()) << c.balance << " + " << c.gain;
    }
}

// ---------------------------------------------------------------------------------------------
// Language
// ---------------------------------------------------------------------------------------------

TEST_F(StoreTest, TheLanguageIsTheFirstLocaleWhoseNameContainsTheText) {
    sv::Localization& localization = engine.localization();
    ASSERT_GE(localization.AvailableLocales().size(), 2u) << "the game ships English and German";
    struct Case {
        const char* language;
        const char* selected;
    };
    // Each case starts from English.
    const Case cases[] = {
        {"German", "de"}, {"(de)", "de"}, {"german", "en"}, {"Klingon", "en"}, {"", "en"}};
    for (const Case& c : cases) {
        // Starting from English makes a missed match visible: "german" ends on "en" because the
        // comparison respects case, while "(de)" matches since the text may sit anywhere in the
        // name.
        ASSERT_TRUE(localization.SetSelectedLocale("en"));
        money->SetLanguage(c.language);
        ASSERT_NE(localization.SelectedLocale(), nullptr);
        EXPECT_EQ(localization.SelectedLocale()->code, c.selected) << c.language;
    }
}

}  // namespace
}  // namespace shopvale::test

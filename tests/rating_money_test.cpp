// The store rating and its bar, and the player's balance.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "store_fixture.h"

namespace shopvale::test {
namespace {

using E = RatingEffector;

class RatingTest : public StoreTest {};

// The rows pin the rating to sqrt(shelf) * thieves * trash, each factor clamped to 0..1 and the
// result never below 0.15. For {0.81, 0.5, 0.5} that is 0.9 * 0.25 = 0.225; for {1, 1.5, -2} it is
// 1 * 1 * 0, lifted to 0.15.
TEST_F(RatingTest, RatingFormulaTable) {
    struct Case {
        float shelf, thieves, trash;
        float rating;
    };
    const Case cases[] = {
        {1, 1, 1, 1.0f},
        {0.25f, 1, 1, 0.5f},
        {0.5f, 1, 1, std::sqrt(0.5f)},
        {0, 1, 1, 0.15f},
        {0, 0.3f, 0.2f, 0.15f},
        {1, 0.8f, 0.5f, 0.4f},
        {1.2f, 1, 1, 1.0f},         // a record shelf level clamps to 1
        {1, 1.5f, -2, 0.15f},       // out of range both ways
        {0.81f, 0.5f, 0.5f, 0.225f},
        {1, 0.1f, 1, 0.15f},        // floor
    };
    for (const Case& c : cases) {
        // The same rating object serves all rows, so each row sets all three factors and nothing
        // leaks in from the row before.
        rating->SetEffectorValue(E::ShelfFillEffector, c.shelf);
        rating->SetEffectorValue(E::ThievesEffector, c.thieves);
        rating->SetEffectorValue(E::TrashEffector, c.trash);
        EXPECT_NEAR(rating->Rating(), c.rating, 1e-5f) << c.shelf << " " << c.thieves << " " << c.trash;
        // The bar's target follows the rating at once, with no engine step in between; only its
        // visual value glides.
        EXPECT_FLOAT_EQ(slider->SliderValue(), rating->Rating());
        EXPECT_GE(rating->ShelvesFillEffector(), 0);
        EXPECT_LE(rating->ShelvesFillEffector(), 1);
    }
}

TEST_F(RatingTest, EveryChangeAnnouncesTheRating) {
    std::vector<float> seen;
    // Listeners receive the resulting rating, not the factor that was set: a shelf level of 0.25
    // arrives as 0.5.
    rating->EffectorValueChanged.AddListener([&](float r) { seen.push_back(r); });
    rating->SetEffectorValue(E::ShelfFillEffector, 0.25f);
    // The event still fires for an unknown factor, repeating the unchanged 0.5, which is why three
    // calls give three entries.
    rating->SetEffectorValue(static_cast<E>(7), 0.0f);  // names no factor: stores nothing
    rating->SetEffectorValue(E::TrashEffector, std::numeric_limits<float>::quiet_NaN());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen[0], 0.5f);
    EXPECT_FLOAT_EQ(seen[1], 0.5f);
    EXPECT_FLOAT_EQ(seen[2], 0.15f) << "not-a-number counts as 0";
    // The stored factor must be 0 too. A kept not-a-number would fail this comparison, since it
    // equals nothing.
    EXPECT_EQ(rating->TrashEffector(), 0.0f);
}

TEST_F(RatingTest, WithoutABarTheRatingKeepsItsValue) {
    rating->SetEffectorValue(E::ShelfFillEffector, 0.25f);
    // With no bar attached the factor is still stored, but the rating is not worked out again: it
    // stays at 0.5 although a full shelf would give 1.
    rating->SetSlider(nullptr);
    rating->SetEffectorValue(E::ShelfFillEffector, 1.0f);
    EXPECT_FLOAT_EQ(rating->ShelvesFillEffector(), 1.0f);
    EXPECT_FLOAT_EQ(rating->Rating(), 0.5f);
}

TEST_F(RatingTest, TheBarGlidesAboutATenthOfTheWayPerSecond) {
    // Red to green makes the colour readable as a number: green equals the visual value and red is
    // one minus it.
    slider->Gradient() = {{0, sv::Color(1, 0, 0)}, {1, sv::Color(0, 1, 0)}};
    rating->SetEffectorValue(E::ShelfFillEffector, 0.25f);  // rating 0.5
    for (int i = 0; i < 60; ++i) engine.Step(1.0f / 60);
    // The bar starts at 1 and each step closes 0.1 * dt of the distance left to 0.5. Sixty steps
    // leave about 0.905 of it, so the bar stands near 0.952.
    const float expected = 0.5f + 0.5f * std::pow(1 - 0.1f / 60, 60.0f);
    EXPECT_NEAR(slider->VisualValue(), expected, 1e-4f);
    EXPECT_NEAR((1 - slider->VisualValue()) / 0.5f, 0.095f, 0.005f) << "share of the distance closed";
    const sv::Color c = slider->Color();
    EXPECT_NEAR(c.r, 1 - slider->VisualValue(), 1e-5f);
    EXPECT_NEAR(c.g, slider->VisualValue(), 1e-5f);

    slider->ValueChangeCheck(0.9f);
    EXPECT_FLOAT_EQ(slider->SliderValue(), 0.9f);
}

TEST(GradientTest, ColourBetweenStops) {
    const std::vector<GradientColorKey> keys = {
        {0.5f, sv::Color(1, 1, 0)}, {0, sv::Color(1, 0, 0)}, {1, sv::Color(0, 1, 0)}};  // any order
    struct Case {
        float t;
        sv::Color expected;
    };
    // Outside 0..1 the nearest end colour holds. Between stops the channels blend linearly: 0.25
    // is halfway from red to yellow, so green is 0.5, and 0.75 is halfway from yellow to green, so
    // red is 0.5.
    const Case cases[] = {
        {-1, {1, 0, 0}}, {0, {1, 0, 0}}, {0.25f, {1, 0.5f, 0}}, {0.5f, {1, 1, 0}}, {0.75f, {0.5f, 1, 0}}, {2, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        const sv::Color got = EvaluateGradient(keys, c.t);
        EXPECT_NEAR(got.r, c.expected.r, 1e-5f) << c.t;
        EXPECT_NEAR(got.g, c.expected.g, 1e-5f) << c.t;
        EXPECT_NEAR(got.b, c.expected.b, 1e-5f) << c.t;
    }
    EXPECT_EQ(EvaluateGradient({}, 0.3f), sv::Color::white());
}

// ---------------------------------------------------------------------------------------------
// Money
// ---------------------------------------------------------------------------------------------

class MoneyTest : public StoreTest {
protected:
    MoneyTest() {
        // Records the announced amounts and ignores the position. The table tests clear the list
        // after each reset, so a row sees only its own.
        money->MoneyNotificationRequested.AddListener([this](float v, sv::Vector3) { shown.push_back(v); });
    }
    std::vector<float> shown;
};

TEST_F(MoneyTest, ANewGameStartsWithEightyAndTheMinimumAdReward) {
    EXPECT_FLOAT_EQ(money->CollectedMoney(), 80);
    EXPECT_FLOAT_EQ(money->EarnedMoney(), 0);
    EXPECT_FLOAT_EQ(money->CollectedMoneyVisualValue(), 80) << "shown from the first frame";
    // Two percent of no earnings is 0, so the minimum applies.
    EXPECT_FLOAT_EQ(money->AdRewardMoney(), 30);
}

TEST_F(MoneyTest, AdRewardIsTwoPercentOfEarningsButAtLeastThirty) {
    struct Case {
        float earned;
        float reward;
    };
    // 1500 is the turning point, where two percent is exactly 30. Below it 1000 would give 20 and
    // is lifted to 30; above it 2500 gives 50.
    for (const Case& c : {Case{1000, 30}, Case{1500, 30}, Case{10000, 200}, Case{2500, 50}}) {
        money->RestoreMoney(80, c.earned);
        EXPECT_FLOAT_EQ(money->AdRewardMoney(), c.reward) << c.earned;
    }
}

TEST_F(MoneyTest, GainsTable) {
    struct Case {
        float value;
        bool notify;
        bool earned;
        float balanceAfter;
        float earnedAfter;
        bool shown;
    };
    const Case cases[] = {
        {12.6f, true, true, 92.6f, 12.6f, true},
        {30, false, false, 110, 0, false},   // an ad money pack: not earnings
        {0, true, true, 80, 0, false},
        {-5, true, true, 80, 0, false},
        {std::numeric_limits<float>::quiet_NaN(), true, true, 80, 0, false},
        {std::numeric_limits<float>::infinity(), true, true, 80, 0, false},
    };
    for (const Case& c : cases) {
        money->RestoreMoney(80, 0);
        shown.clear();
        money->AddMoney(c.value, {}, c.notify, c.earned);
        EXPECT_FLOAT_EQ(money->CollectedMoney(), c.balanceAfter) << c.value;
        EXPECT_FLOAT_EQ(money->EarnedMoney(), c.earnedAfter) << c.value;
        EXPECT_EQ(shown.size(), c.shown ? 1u : 0u) << c.value;
        if (c.shown && !shown.empty()) {
            EXPECT_FLOAT_EQ(shown[0], c.value);
        }
    }
}

TEST_F(MoneyTest, SpendingsTable) {
    struct Case {
        float balance;
        float value;
        bool notify;
        bool taken;
        float balanceAfter;
    };
    const Case cases[] = {
        {80, 80, false, true, 0},
        {80, 80.5f, false, false, 80},
        {80, 25, true, true, 55},
        {80, 0, true, false, 80},
        {80, -1, true, false, 80},
        {0, 1, false, false, 0},
    };
    for (const Case& c : cases) {
        money->RestoreMoney(c.balance, 0);
        shown.clear();
        EXPECT_EQ(money->RemoveMoney(c.value, {}, c.notify), c.taken) << c.value;
        EXPECT_FLOAT_EQ(money->CollectedMoney(), c.balanceAfter) << c.value;
        EXPECT_EQ(shown.size(), (c.taken && c.notify) ? 1u : 0u);
        if (!shown.empty()) {
            EXPECT_FLOAT_EQ(shown[0], -c.value) << "a spending shows negative";
        }
    }
}

TEST_F(MoneyTest, TheDisplayedBalanceFollowsTheBalance) {
    money->AddMoney(100, {}, /*showNotification=*/false, /*earned=*/true);
    engine.Step(0.1f);
    EXPECT_NEAR(money->CollectedMoneyVisualValue(), 80 + 100 * 0.5f, 1e-3f);
    Run(3.0);
    EXPECT_NEAR(money->CollectedMoneyVisualValue(), 180, 1e-2f);
}

}  // namespace
}  // namespace shopvale::test

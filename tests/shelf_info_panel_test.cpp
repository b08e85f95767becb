// The shelf panel in a store scene: opening and closing by walking into and out of a shelf's zone,
// the localised names, paying by taps and by holding the button (amounts and pace), the speed-up
// ad (watched and dismissed) with its analytics event, swapping an unlocked shelf's product, and
// the expanded and collapsed faces remembered per shelf.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "panel_fixture.h"
#include "platform/localization.h"
#include "ui/close_button.h"

namespace shopvale::paneltest {
namespace {

using State = UnlockerStateCache;

// The current time in ticks. A shelf that is fully paid with this as its unlock time has its whole
// wait still ahead, which puts it in the LockedByTime state.
int64_t PaidNowTicks() {
    return TicksOf(DefaultNow());
}

// --- Opening and closing ------------------------------------------------------------------------

TEST(ShelfPanelZone, OpensInTheZoneShowsTheNamesAndClosesOutside) {
    PanelWorld p;
    p.Load(PanelShelfJson({.product = "p.apple"}));
    ShelfInfoPanel* panel = p.Panel();
    ASSERT_NE(panel, nullptr);
    // The panel exists from the load on but stays disabled until the player enters a zone.
    EXPECT_FALSE(panel->Enabled()) << "off at start";

    p.EnterZone();
    ASSERT_TRUE(panel->Enabled());
    // The panel must hold the very info object of shelf "a", since later checks compare by pointer
    // to tell shelves apart.
    EXPECT_EQ(panel->GetShelfInfo(), p.InfoOf("a"));
    EXPECT_TRUE(panel->Expanded());
    EXPECT_EQ(panel->ShelfNameText()->text(), "Fruit and vegetable stand");
    EXPECT_EQ(panel->ShelfDescriptionText()->text(),
              "Fresh fruit and vegetables for the shoppers.");
    EXPECT_EQ(panel->ShelfCollectibleNameText()->text(), "Apple");
    EXPECT_EQ(panel->ShelfPriceToPayText()->text(), "500<sprite=0>");
    EXPECT_EQ(p.DescriptionText(), "Tap to pay");

    p.WalkTo(PanelWorld::kAway);
    EXPECT_FALSE(panel->Enabled());
    // Leaving has to clear the shelf as well as hide the panel; otherwise the panel would keep
    // pointing at a shelf the player has left.
    EXPECT_EQ(panel->GetShelfInfo(), nullptr);
}

TEST(ShelfPanelZone, TheNamesFollowTheLanguage) {
    PanelWorld p;
    p.Load(PanelShelfJson({.product = "p.apple"}));
    // The language changes before the panel is opened, so the texts must be looked up for the
    // current locale and not kept from the load.
    ASSERT_TRUE(p.w.engine.localization().SetSelectedLocale("de"));
    p.EnterZone();
    EXPECT_EQ(p.Panel()->ShelfNameText()->text(), "Obst- und Gemüsestand");
    EXPECT_EQ(p.DescriptionText(), "Tippen zum Bezahlen");
}

// With overlapping zones the player enters B before leaving A, so the exit from A arrives when the
// panel already belongs to B. Closing on that exit would hide the panel in front of the shelf the
// player stands at.
TEST(ShelfPanelZone, LeavingShelfAWhileThePanelShowsShelfBLeavesItAlone) {
    PanelWorld p;
    // The zones overlap between x = 0.5 and x = 1.5.
    p.Load(PanelShelfJson({.id = "a", .x = 0}) + "," +
           PanelShelfJson({.id = "b", .shelfSO = "s.drinks", .x = 2}));
    ShelfInfoPanel* panel = p.Panel();
    p.WalkTo({-1, 1, 0});
    EXPECT_EQ(panel->GetShelfInfo(), p.InfoOf("a"));
    // x = 1 lies in both zones. The zone entered last wins, although the player has not left A.
    p.WalkTo({1, 1, 0});  // into B as well
    EXPECT_EQ(panel->GetShelfInfo(), p.InfoOf("b"));
    EXPECT_EQ(panel->ShelfNameText()->text(), "Drinks shelf");
    p.WalkTo({3, 1, 0});  // out of A only
    EXPECT_TRUE(panel->Enabled());
    EXPECT_EQ(panel->GetShelfInfo(), p.InfoOf("b"));
    // This exit is from the shelf shown, so it does close the panel.
    p.WalkTo(PanelWorld::kAway);
    EXPECT_FALSE(panel->Enabled());
    EXPECT_EQ(panel->GetShelfInfo(), nullptr);
}

// Shelf A is paid and waits for time, so its button offers the ad, while B still wants money.
// Moving from one to the other must rewrite both button texts.
TEST(ShelfPanelZone, TheButtonTextBelongsToTheShelfShown) {
    PanelWorld p;
    p.Load(PanelShelfJson({.id = "a", .paid = 500, .unlockedAtTicks = PaidNowTicks(), .x = 0}) +
           "," + PanelShelfJson({.id = "b", .shelfSO = "s.drinks", .x = 6}));
    p.EnterZone(0);
    EXPECT_EQ(p.MainText(), "Speed up");
    p.EnterZone(6);  // out of A, into B
    EXPECT_EQ(p.Panel()->GetShelfInfo(), p.InfoOf("b"));
    EXPECT_EQ(p.MainText(), "Pay") << "not the other shelf's offer";
    EXPECT_EQ(p.DescriptionText(), "Tap to pay");
}

// --- Paying --------------------------------------------------------------------------------------

struct TapCase {
    const char* name;
    float balance;
    int taps;
    // The amount paid after all the taps, not per tap.
    float paid;
    const char* label;  // the price label afterwards
    State state;
    // Whether the button can be pressed before the first tap; with no money it cannot.
    bool interactableBefore;
};

class ShelfPanelTap : public ::testing::TestWithParam<TapCase> {};

TEST_P(ShelfPanelTap, OneTapPaysWhatTheBalanceAllows) {
    const TapCase& c = GetParam();
    PanelWorld p;
    p.Load(PanelShelfJson({}));
    p.SetBalance(c.balance);
    p.EnterZone();
    EXPECT_EQ(p.Panel()->GetPayButton()->Button()->interactable(), c.interactableBefore);
    for (int i = 0; i < c.taps; ++i) p.TapPay();
    p.Frames(3);
    Unlocker* u = p.UnlockerOf("a");
    EXPECT_FLOAT_EQ(u->PaidAmount(), c.paid);
    EXPECT_FLOAT_EQ(p.Money()->CollectedMoney(), c.balance - c.paid);
    EXPECT_EQ(u->StateCache(), c.state);
    if (c.state == State::LockedByMoney) {
        EXPECT_EQ(p.Panel()->ShelfPriceToPayText()->text(), c.label);
    }
    EXPECT_EQ(p.Panel()->CurrentState(), c.state) << "the panel follows the unlocker";
}

// The label shows what is still owed in whole money: 500 - 120 gives 380, and after paying 0.5 the
// remaining 499.5 still reads 500.
INSTANTIATE_TEST_SUITE_P(
    Shelf, ShelfPanelTap,
    ::testing::Values(TapCase{"partial", 120, 1, 120, "380<sprite=0>", State::LockedByMoney, true},
                      TapCase{"exact", 500, 1, 500, "", State::LockedByTime, true},
                      TapCase{"more_than_the_price", 800, 1, 500, "", State::LockedByTime, true},
                      TapCase{"no_money", 0, 2, 0, "500<sprite=0>", State::LockedByMoney, false},
                      TapCase{"thousands", 0.5f, 1, 0.5f, "500<sprite=0>", State::LockedByMoney,
                              true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShelfPanelHold, HoldingPaysEveryFrameAsMoneyComesIn) {
    PanelWorld p;
    p.Load(PanelShelfJson({}));
    p.SetBalance(100);
    p.EnterZone();
    Unlocker* u = p.UnlockerOf("a");
    p.PressPay();
    std::vector<float> paid;
    for (int frame = 0; frame < 6; ++frame) {
        p.Frames(1);
        paid.push_back(u->PaidAmount());
        // A sale comes in.
        p.Money()->AddMoney(40, {}, /*showNotification=*/false, /*earned=*/true);
    }
    EXPECT_EQ(paid, (std::vector<float>{100, 140, 180, 220, 260, 300}));
    EXPECT_FLOAT_EQ(p.Money()->CollectedMoney(), 40) << "the last sale is paid on the next frame";
    p.ReleasePay();  // letting go over the button is a tap as well: it pays the last sale
    p.Frames(3);
    EXPECT_FLOAT_EQ(u->PaidAmount(), 340);
    p.Money()->AddMoney(40, {}, /*showNotification=*/false, /*earned=*/true);
    p.Frames(3);
    EXPECT_FLOAT_EQ(u->PaidAmount(), 340) << "nothing more once released";
    EXPECT_EQ(p.Panel()->ShelfPriceToPayText()->text(), "160<sprite=0>");
}

// The same button pays and later offers the ad. A finger still down when the price is met must not
// carry over into the ad, so the press that paid is used up until it is released.
TEST(ShelfPanelHold, HoldingThroughTheEndOfThePaymentStartsNoAd) {
    PanelWorld p;
    p.Load(PanelShelfJson({}));
    p.SetBalance(800);
    p.EnterZone();
    Unlocker* u = p.UnlockerOf("a");
    // An ad has to be ready, or the check that none was shown would pass for the wrong reason.
    ASSERT_TRUE(p.Ads()->RewardedAvailable());
    p.PressPay();
    p.Frames(1);
    EXPECT_FLOAT_EQ(u->PaidAmount(), 500) << "the first frame pays the price";
    EXPECT_FLOAT_EQ(p.Money()->CollectedMoney(), 300);
    // Keeps the button held well into the new state, where each held frame could wrongly ask for
    // an ad.
    p.Frames(10);
    EXPECT_EQ(u->StateCache(), State::LockedByTime);
    EXPECT_EQ(p.Panel()->CurrentState(), State::LockedByTime);
    EXPECT_EQ(p.Panel()->PreviousState(), State::LockedByMoney) << "held: not re-synchronised";
    p.ReleasePay();  // the release's click must not start an ad either
    p.Frames(5);
    EXPECT_FALSE(p.w.Logged("Show Ad"));
    EXPECT_FALSE(p.Panel()->WatchingVideo());
    EXPECT_EQ(p.MainText(), "Speed up");
    EXPECT_EQ(p.DescriptionText(), "Watch an ad: -30% time");

    // A fresh press counts as the player's own choice, which shows the earlier ones were ignored
    // because of the hold and not because ads were blocked.
    p.TapPay();  // the next tap does
    EXPECT_TRUE(p.w.Logged("Show Ad"));
    EXPECT_TRUE(p.Panel()->WatchingVideo());
    EXPECT_FLOAT_EQ(p.Money()->CollectedMoney(), 300) << "the ad costs nothing";
}

// --- Speed-up ad ---------------------------------------------------------------------------------

struct AdCase {
    const char* name;
    // The shelf's price and wait: "p.500x600" costs 500 and then waits 600 seconds.
    const char* definition;
    bool watched;    // false: closed early
    int subtracted;  // seconds taken off the wait (a second less once real time has run on)
    bool event;      // "Shelf Upgrade Ad" is sent
    State stateAfter;
};

class ShelfPanelAd : public ::testing::TestWithParam<AdCase> {};

// Two listeners of the test are placed around the panel's own one to measure the wait on both
// sides of it. Their order of adding is essential, as is the tap between them.
TEST_P(ShelfPanelAd, AWatchedAdShortensTheWaitAndADismissedOneChangesNothing) {
    const AdCase& c = GetParam();
    PanelWorld p;
    p.Load(PanelShelfJson(
        {.definition = c.definition, .paid = 500, .unlockedAtTicks = PaidNowTicks()}));
    p.EnterZone();
    ShelfInfoPanel* panel = p.Panel();
    Unlocker* u = p.UnlockerOf("a");
    ASSERT_EQ(panel->CurrentState(), State::LockedByTime);
    ASSERT_TRUE(p.Ads()->RewardedAvailable());
    // The time left just before and just after the panel's reward listener (listeners run in the
    // order they were added): the wait runs in real time while the ad plays.
    double before = -1, after = -1;
    // Added before the tap, so it reads the time left before the panel has taken anything off.
    p.Ads()->onAdRewardedEvent.AddListener(
        [&](AdEventArgs) { before = unlocktest::Seconds(u->TimeLeft()); });

    // This tap makes the panel add its own reward listener, which therefore sits between the two
    // of the test.
    p.TapPay();
    // Added after the panel's listener, so it sees the shortened wait.
    p.Ads()->onAdRewardedEvent.AddListener(
        [&](AdEventArgs) { after = unlocktest::Seconds(u->TimeLeft()); });
    p.Frames(3);
    sv::FullScreenAd* ad = p.w.engine.ads().showingAd();
    ASSERT_NE(ad, nullptr) << "the rewarded ad is on screen";
    EXPECT_TRUE(panel->WatchingVideo());
    // The ad button is still there while the ad runs. Without a guard this would log a second
    // "Show Ad" and reward twice.
    p.TapPay();  // pressing again while the ad runs does nothing
    EXPECT_EQ(p.w.LoggedCount("Show Ad"), 1);

    // The loop is capped at 80 frames, so a countdown that stalls makes the test fail instead of
    // hanging. The case that closes early skips it and gets no reward.
    if (c.watched) {
        for (int i = 0; i < 80 && ad->remaining() > 0; ++i)
            p.Frames(1);  // to the end of the countdown
        p.Frames(2);
    }
    ad->Close();
    p.Frames(5);
    // The panel has to take its listeners off when the ad ends; one left behind would react to the
    // next ad as well.
    EXPECT_EQ(p.Ads()->onAdRewardedEvent.Count(), 2u) << "only the test's two listeners are left";
    EXPECT_EQ(p.Ads()->onAdShowFailedEvent.Count(), 0u) << "the panel's end listener is gone";
    EXPECT_EQ(p.w.AnalyticsLines("Shelf Upgrade Ad"), c.event ? 1 : 0);
    if (c.event) {
        // The expected value is worked out from the time measured at the reward. The fixed number
        // of the case is only compared within a second, because some of the wait has passed by
        // then.
        EXPECT_EQ(u->AdsTimerSubtractor(), ShelfInfoPanel::SpeedUpSeconds(before));
        EXPECT_NEAR(u->AdsTimerSubtractor(), c.subtracted, 1) << before;
        EXPECT_NEAR(after, before - u->AdsTimerSubtractor(), 1e-6);
        // The event carries just the seconds part of the time left. With 419.9 s left this is 419
        // % 60 = 59, and it is 0 once the wait is over, as when 60 s come off a 30 s wait.
        const int secondsSaved = after > 0 ? int(int64_t(after) % 60) : 0;
        // The doubled brace gives a literal closing brace after the number, so a value of 5 cannot
        // match a line that holds 59.
        EXPECT_EQ(p.w.AnalyticsLines(sv::Format("\"Seconds Saved\":{}}}", secondsSaved)), 1)
            << after;
    } else {
        EXPECT_EQ(u->AdsTimerSubtractor(), 0);
        // The first listener would have overwritten the -1, so this shows the reward event was not
        // raised.
        EXPECT_EQ(before, -1) << "no reward";
    }
    p.Frames(40);  // 0.5 s after the reward
    // The watching flag is cleared with a delay after the ad, so the frames above must run before
    // this holds.
    EXPECT_FALSE(panel->WatchingVideo());
    EXPECT_EQ(u->StateCache(), c.stateAfter);
    EXPECT_EQ(panel->CurrentState(), c.stateAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Shelf, ShelfPanelAd,
    ::testing::Values(
        // 30 % of 10 min is 180 s.
        AdCase{"ten_minutes", "p.500x600", true, 180, true, State::LockedByTime},
        // 30 % of 5000 s is 1500 s.
        AdCase{"long_wait", "p.500x5000", true, 1500, true, State::LockedByTime},
        // 30 % of 2 min is 36 s, so the least: 60 s.
        AdCase{"two_minutes", "p.500x120", true, 60, true, State::LockedByTime},
        // 60 s off a 30 s wait ends it: the shelf unlocks.
        AdCase{"thirty_seconds", "p.500x30", true, 60, true, State::Unlocked},
        AdCase{"closed_early", "p.500x600", false, 0, false, State::LockedByTime}),
    [](const auto& info) { return std::string(info.param.name); });

// 30 % of 203.4 is 61.02 and gives 61, while 201 gives 60.3 and stays at 60. No time left, or less
// than none, still gives the minimum. For 1e12 the result would not fit an int, so it is held at
// INT_MAX.
TEST(ShelfPanelAdSeconds, ThirtyPercentButAtLeastAMinute) {
    struct Case {
        double left;
        int seconds;
    };
    const Case cases[] = {{600, 180}, {120, 60}, {30, 60},    {0, 60},      {-5, 60},
                          {200, 60},  {201, 60}, {203.4, 61}, {3600, 1080}, {1e12, INT_MAX}};
    for (const Case& c : cases)
        EXPECT_EQ(ShelfInfoPanel::SpeedUpSeconds(c.left), c.seconds) << c.left;
}

// No fill: a press asks the network for an ad and leaves the offer open, so the next press tries
// again; once an ad has loaded a press shows it.
TEST(ShelfPanelAd, WithNoAdLoadedEachPressAsksForOneAndTheNextPressTriesAgain) {
    PanelWorld p;
    p.w.engine.ads().Configure([] {
        sv::AdNetworkSettings s;
        s.fillRate = 0;  // no ad ever loads
        return s;
    }());
    p.Load(PanelShelfJson({.paid = 500, .unlockedAtTicks = PaidNowTicks()}));
    p.EnterZone();
    const uint64_t before = p.w.engine.ads().loadsRequested();
    p.TapPay();
    EXPECT_FALSE(p.Panel()->WatchingVideo()) << "nothing to show: not waiting for anything";
    const uint64_t afterFirst = p.w.engine.ads().loadsRequested();
    EXPECT_GT(afterFirst, before) << "asked for one";
    p.Frames(30);  // the load fails
    const uint64_t settled = p.w.engine.ads().loadsRequested();
    p.TapPay();
    EXPECT_GT(p.w.engine.ads().loadsRequested(), settled) << "asked again";
    EXPECT_EQ(p.w.LoggedCount("Show Ad"), 0);
    EXPECT_EQ(p.Ads()->onAdRewardedEvent.Count(), 0u) << "no listener left behind";

    p.w.engine.ads().mutableSettings().fillRate = 1;
    p.TapPay();
    p.Frames(30);  // this one loads
    ASSERT_TRUE(p.Ads()->RewardedAvailable());
    p.TapPay();
    EXPECT_TRUE(p.Panel()->WatchingVideo());
    EXPECT_EQ(p.w.LoggedCount("Show Ad"), 1);
    EXPECT_EQ(p.Ads()->onAdRewardedEvent.Count(), 1u);
}

// --- Product swap --------------------------------------------------------------------------------

struct SwapCase {
    const char* name;
    bool changeable;
    const char* product;  // the shelf's product
    const char* carried;  // "" = nothing
    bool buttonShown;
    // Read only when the button is shown, so the other cases leave it empty.
    const char* buttonText;
    // The product the shelf must hold at the end; without a button nothing is tapped and it stays
    // the same.
    const char* productAfterTap;
};

class ShelfPanelSwap : public ::testing::TestWithParam<SwapCase> {};

// The price was paid two hours ago, so the wait is over and the shelf is already unlocked when the
// player arrives.
TEST_P(ShelfPanelSwap, AnUnlockedChangeableShelfTakesACarriedProduct) {
    const SwapCase& c = GetParam();
    PanelWorld p;
    p.Load(PanelShelfJson({.paid = 500,
                           .unlockedAtTicks = TicksOf(DefaultNow() - std::chrono::hours(2)),
                           .changeable = c.changeable,
                           .product = c.product}));
    // The player picks the product up before entering, so the offer must be right from the moment
    // the panel opens.
    if (*c.carried) p.Carry(c.carried, 2);
    p.EnterZone();
    ShelfInfoPanel* panel = p.Panel();
    ASSERT_EQ(panel->CurrentState(), State::Unlocked);
    EXPECT_EQ(p.PayButtonShown(), c.buttonShown);
    if (c.buttonShown) {
        EXPECT_EQ(p.MainText(), c.buttonText);
        // The swap offer uses the main text alone and hides the line below it.
        EXPECT_EQ(p.DescriptionText(), "(hidden)");
        p.TapPay();
    }
    Shelf* shelf = p.ShelfOf("a");
    ASSERT_NE(shelf->MainCollectible(), nullptr);
    EXPECT_EQ(shelf->MainCollectible()->id(), c.productAfterTap);
    // The name "Melon" is fixed here because one case shows the button. Another such case with a
    // different product would need the name in its row.
    if (c.buttonShown) {
        p.Frames(2);
        EXPECT_EQ(panel->ShelfCollectibleNameText()->text(), "Melon");
        EXPECT_FALSE(p.PayButtonShown()) << "the player carries nothing else that fits";
    }
}

// The button needs a changeable shelf and a carried product that differs from the shelf's own. The
// first case meets both and each of the others breaks one of these conditions.
INSTANTIATE_TEST_SUITE_P(Shelf, ShelfPanelSwap,
                         ::testing::Values(SwapCase{"carries_another", true, "p.apple", "p.melon",
                                                    true, "Replace with Melon", "p.melon"},
                                           SwapCase{"carries_nothing", true, "p.apple", "", false,
                                                    "", "p.apple"},
                                           SwapCase{"carries_the_same", true, "p.apple", "p.apple",
                                                    false, "", "p.apple"},
                                           SwapCase{"not_changeable", false, "p.apple", "p.melon",
                                                    false, "", "p.apple"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Faces ---------------------------------------------------------------------------------------

TEST(ShelfPanelFaces, ACollapsedShelfStaysCollapsedOnTheNextVisit) {
    PanelWorld p;
    p.Load(PanelShelfJson({}));
    p.EnterZone();
    ShelfInfoPanel* panel = p.Panel();
    ASSERT_TRUE(panel->Expanded());
    // InfoPanel is the small collapsed face, so it is active exactly when the panel is not
    // expanded.
    EXPECT_FALSE(panel->InfoPanel()->activeSelf());
    p.Click(panel->GetCloseButton()->Button());
    EXPECT_FALSE(panel->Expanded());
    EXPECT_TRUE(panel->InfoPanel()->activeSelf());
    // The choice is kept on the shelf's unlocker and not on the panel, which is shared between
    // shelves. That is how it outlasts the panel closing.
    EXPECT_FALSE(p.UnlockerOf("a")->ShowInfo());

    p.WalkTo(PanelWorld::kAway);
    p.EnterZone();
    EXPECT_TRUE(panel->Enabled());
    EXPECT_FALSE(panel->Expanded()) << "remembered per shelf";
    p.Click(panel->InfoButton());
    // Opening it again must also be stored, or the next visit would collapse it once more.
    EXPECT_TRUE(panel->Expanded());
    EXPECT_TRUE(p.UnlockerOf("a")->ShowInfo());
}

TEST(ShelfPanelFaces, AnUnlockedShelfCollapsesOnLeavingUnlessItWaitsForAProduct) {
    struct Case {
        bool changeable;
        const char* product;
        bool showInfoAfter;
    };
    const Case cases[] = {{false, "p.apple", false}, {true, "p.apple", false}, {true, "", true}};
    for (const Case& c : cases) {
        // A new world for each case, so no face remembered by an earlier one can decide the
        // result.
        PanelWorld p;
        p.Load(PanelShelfJson({.paid = 500,
                               .unlockedAtTicks = TicksOf(DefaultNow() - std::chrono::hours(2)),
                               .changeable = c.changeable,
                               .product = c.product}));
        p.EnterZone();
        // Each case starts expanded, so a collapsed face afterwards can only come from leaving the
        // zone.
        EXPECT_TRUE(p.Panel()->Expanded());
        p.WalkTo(PanelWorld::kAway);
        // The unlocker is asked directly because the panel is closed by now. A shelf still waiting
        // for a product stays expanded, so the player sees what it needs on the next visit.
        EXPECT_EQ(p.UnlockerOf("a")->ShowInfo(), c.showInfoAfter)
            << c.changeable << " '" << c.product << "'";
    }
}

// A starts collapsed and B expanded. Entering A must load A's stored face and must not write B's
// expanded one over it.
TEST(ShelfPanelFaces, EnteringASecondZoneShowsThatShelfWithItsOwnFace) {
    PanelWorld p;
    p.Load(PanelShelfJson({.paid = 500,
                           .unlockedAtTicks = TicksOf(DefaultNow() - std::chrono::hours(2)),
                           .showInfo = false,
                           .changeable = true,
                           .product = "p.apple"}) +
           "," + PanelShelfJson({.id = "b", .shelfSO = "s.drinks", .x = 2}));
    // x = 3 lies in B alone, so B is shown first.
    p.WalkTo({3, 1, 0});
    EXPECT_TRUE(p.Panel()->Expanded()) << "B shows its expanded face";
    p.WalkTo({1, 1, 0});  // into A while B is still set
    EXPECT_EQ(p.Panel()->GetShelfInfo(), p.InfoOf("a"));
    EXPECT_FALSE(p.Panel()->Expanded()) << "A was collapsed";
    EXPECT_EQ(p.Panel()->ShelfNameText()->text(), "Fruit and vegetable stand");
}

TEST(ShelfPanelFrame, TheShownPriceFollowsPaymentsWithoutAllocating) {
    PanelWorld p;
    p.Load(PanelShelfJson({}));
    p.EnterZone();
    Unlocker* u = p.UnlockerOf("a");
    // Pays through the unlocker and not the button, so the panel has to notice the change by
    // itself: 500 - 123 leaves 377.
    u->Pay(123);
    p.Frames(2);
    EXPECT_EQ(p.Panel()->ShelfPriceToPayText()->text(), "377<sprite=0>");
    // Lets the new price text and anything else made once settle, so the count below covers steady
    // frames alone.
    p.Frames(20);
    // Counting starts when this is constructed, so nothing but the measured frames may stand
    // between it and the check.
    sv::test::AllocationCounter allocations;
    p.Frames(10);
    EXPECT_EQ(allocations.Count(), 0u) << "a store frame with the panel open allocates nothing";
}

}  // namespace
}  // namespace shopvale::paneltest

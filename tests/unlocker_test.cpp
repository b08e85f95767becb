// Unlockers on a real engine: paying the price in instalments from the balance, the four phases
// and their labels, the real-time wait measured against the store's UTC clock (a hand-set device
// clock, and a real Daytime server correcting it), saved payments and payment times that are in
// the future or absurd, the locked look of the meshes, and the events the unlocker raises.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "economy/expansion_parameters.h"
#include "products/shelf.h"
#include "unlock_fixture.h"

namespace shopvale::unlocktest {
namespace {

using namespace std::chrono_literals;

// Gives an empty string when the unlocker or its machine is missing, so a comparison with a state
// name fails with a readable message instead of crashing on a null pointer.
std::string StateOf(Unlocker* u) {
    return u && u->StateMachine() ? u->StateMachine()->stringState() : std::string();
}

// The world is a plain member, and gtest builds a new fixture object for each test, so no scene,
// balance or label count carries over from one test to the next.
class UnlockerTest : public ::testing::Test {
protected:
    // One shelf and its unlocker; the first frame ticks the machine once.
    Unlocker* LoadOne(const UnlockerSetup& unlocker, float balance = 80) {
        // The managers are always part of this scene. A test that needs a scene without them has
        // to call w.Load itself.
        w.Load(ManagersJson() + "," + ShelfJson(unlocker));
        // The balance is set only after the load, so it applies to the player manager of the scene
        // that is now running.
        PlayerManager::I()->RestoreMoney(balance, 0);
        Unlocker* u = w.UnlockerOf(unlocker.id);
        // ASSERT_NE works only in functions returning void, so a missing unlocker is recorded as a
        // failure here and the null still goes back to the caller.
        EXPECT_NE(u, nullptr);
        return u;
    }
    // Shelf objects are named "Shelf_" plus the unlocker's id. The analytics check further down
    // expects the same name.
    Shelf* ShelfOf(const std::string& id) { return w.Component<Shelf>("Shelf_" + id); }
    // Price and Countdown return a label found anywhere in the scene, or null when there is none.
    // They are unambiguous only while at most one unlocker is in the phase that shows that label.
    PriceLabel* Price() { return w.engine.scene().FindObjectOfType<PriceLabel>(); }
    TimerLabel* Countdown() { return w.engine.scene().FindObjectOfType<TimerLabel>(); }

    UnlockWorld w;
};

// --- Instalments ------------------------------------------------------------------------------

struct InstalmentCase {
    const char* name;
    // gtest finds this function by argument-dependent lookup and prints the case name on failure
    // instead of the raw bytes of the struct.
    friend void PrintTo(const InstalmentCase& c, std::ostream* os) { *os << c.name; }
    float price;    // of the definition u.25x5 unless 25
    float balance;  // before the first press
    int presses;    // panel presses, one frame apart
    float paid;     // paid afterwards
    float balanceAfter;
    const char* state;  // after one more frame
};

class UnlockerInstalmentTest : public UnlockerTest,
                               public ::testing::WithParamInterface<InstalmentCase> {};

// Each press takes the smaller of what is due and what the player has. With 100 in the purse and a
// price of 25, the first of five presses takes 25 and the other four take nothing, leaving 75.
TEST_P(UnlockerInstalmentTest, PaysTheSmallestOfPriceDueAndBalance) {
    const InstalmentCase& c = GetParam();
    Unlocker* u = LoadOne({}, c.balance);
    // The first frame moves the machine from its entry state into the money phase, so the presses
    // start from a known state.
    w.Step(1);
    ASSERT_EQ(StateOf(u), "UnlockerLockedByMoney");
    for (int i = 0; i < c.presses; ++i) {
        u->PayFromBalance();
        w.Step(1);
    }
    EXPECT_FLOAT_EQ(u->PaidAmount(), c.paid);
    EXPECT_FLOAT_EQ(PlayerManager::I()->CollectedMoney(), c.balanceAfter);
    // What is due is the price less what was paid: a balance of 10 against 25 leaves 15 due,
    // however often the button is pressed afterwards.
    EXPECT_FLOAT_EQ(u->NeedToPay(), c.price - c.paid);
    // The few frames run here are far shorter than the 5 s wait, so a fully paid unlocker must
    // still be in the time phase and not yet unlocked.
    w.Step(1);
    EXPECT_EQ(StateOf(u), c.state);
}

// The lambda at the end turns each row's name into the test's suffix, so names must be unique and
// made of characters valid in an identifier.
INSTANTIATE_TEST_SUITE_P(
    Balances, UnlockerInstalmentTest,
    ::testing::Values(
        InstalmentCase{"PartialLeavesTheRestDue", 25, 10, 1, 10, 0, "UnlockerLockedByMoney"},
        InstalmentCase{"PartialThenNoMoreMoney", 25, 10, 3, 10, 0, "UnlockerLockedByMoney"},
        InstalmentCase{"ExactBalance", 25, 25, 1, 25, 0, "UnlockerLockedByTime"},
        InstalmentCase{"RicherPlayerPaysOnlyThePrice", 25, 100, 1, 25, 75, "UnlockerLockedByTime"},
        InstalmentCase{"HeldButtonNeverOverpays", 25, 100, 5, 25, 75, "UnlockerLockedByTime"},
        InstalmentCase{"EmptyPurse", 25, 0, 3, 0, 0, "UnlockerLockedByMoney"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnlockerTest, InstalmentsFollowTheMoneyAsItComesIn) {
    Unlocker* u = LoadOne({}, 10);
    w.Step(1);
    EXPECT_FLOAT_EQ(u->PayFromBalance(), 10);
    EXPECT_FLOAT_EQ(u->PayFromBalance(), 0);  // nothing left to pay with
    PlayerManager::I()->AddMoney(7, {}, /*showNotification=*/false, /*earned=*/true);
    EXPECT_FLOAT_EQ(u->PayFromBalance(), 7);
    PlayerManager::I()->AddMoney(50, {}, /*showNotification=*/false, /*earned=*/true);
    EXPECT_FLOAT_EQ(u->PayFromBalance(), 8);
    EXPECT_TRUE(u->FullPaid());
    EXPECT_FLOAT_EQ(PlayerManager::I()->CollectedMoney(), 42);
}

// A single Pay call on an unlocker with nothing paid yet, and the paid sum expected from it.
struct PayCase {
    const char* name;
    friend void PrintTo(const PayCase& c, std::ostream* os) { *os << c.name; }
    float value;
    float paidAfter;
};

class UnlockerPayTest : public UnlockerTest, public ::testing::WithParamInterface<PayCase> {};

// Zero, negative, NaN and infinite values must leave the paid sum at 0. A NaN that got in would
// make every later comparison with the price false.
TEST_P(UnlockerPayTest, OnlyPositiveFiniteAmountsCount) {
    Unlocker* u = LoadOne({});
    u->Pay(GetParam().value);
    EXPECT_FLOAT_EQ(u->PaidAmount(), GetParam().paidAfter);
    // 80 is LoadOne's default balance.
    EXPECT_FLOAT_EQ(PlayerManager::I()->CollectedMoney(), 80);  // Pay never touches the balance
}

// The "Overpay" row expects the full 40 to be kept against a price of 25; Pay does not cut the
// amount down to the price as PayFromBalance does.
INSTANTIATE_TEST_SUITE_P(
    Values, UnlockerPayTest,
    ::testing::Values(PayCase{"Part", 10, 10}, PayCase{"Overpay", 40, 40}, PayCase{"Zero", 0, 0},
                      PayCase{"Negative", -5, 0},
                      PayCase{"NaN", std::numeric_limits<float>::quiet_NaN(), 0},
                      PayCase{"Infinite", std::numeric_limits<float>::infinity(), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnlockerTest, OverpaymentThroughPayCountsAsPaidInFull) {
    Unlocker* u = LoadOne({});
    u->Pay(40);
    // 25 less 40 is -15, so being paid in full has to mean "nothing or less is due" and not
    // "exactly zero is due".
    EXPECT_FLOAT_EQ(u->NeedToPay(), -15);
    EXPECT_TRUE(u->FullPaid());
    // No frame has run since the payment, so the cached phase follows the saved values and is
    // ahead of the machine, which changes state only when ticked.
    EXPECT_EQ(u->StateCache(), UnlockerStateCache::LockedByTime);
}

// --- The money phase, the wait, the unlock ----------------------------------------------------

TEST_F(UnlockerTest, PriceThenRealTimeWaitThenUnlock) {
    Unlocker* u = LoadOne({});
    Shelf* shelf = ShelfOf("a");
    int unlocks = 0;
    // Counted from before the first frame, so a premature or repeated unlock at any point of the
    // test shows up in the total.
    u->OnUnlock.AddListener([&] { ++unlocks; });
    EXPECT_FALSE(shelf->enabled());  // locked as soon as the machine woke

    w.Step(1);
    ASSERT_EQ(StateOf(u), "UnlockerLockedByMoney");
    ASSERT_NE(Price(), nullptr);
    // The label keeps each value it was given, so this also proves that the price was written once
    // and not repeated.
    EXPECT_EQ(Price()->all, std::vector<float>{25});

    u->Pay(10);
    w.Step(1);
    EXPECT_FLOAT_EQ(Price()->Shown(), 15);
    // A part payment leaves the payment time at its minimum value; the wait is measured only from
    // the moment the price is complete.
    EXPECT_EQ(u->UnlockedAt(), DateTimes::kMinValue);

    u->Pay(15);
    w.Step(1);
    ASSERT_EQ(StateOf(u), "UnlockerLockedByTime");
    // Exact equality is possible because the test's device clock is set by hand and does not run
    // on between the frame and this check.
    EXPECT_EQ(u->UnlockedAt(), TimerManager::I()->UtcNow());
    EXPECT_EQ(w.labels.removed, 1);  // the price label went
    w.Step(1);
    ASSERT_NE(Countdown(), nullptr);
    // The countdown cuts fractions off instead of rounding, so just under 5 s already reads as 4.
    EXPECT_EQ(Countdown()->Shown(), "04s");  // 5 s less the frame just counted

    // One frame plus 3.5 s is still short of the 5 s wait. The 1.5 s added below brings the total
    // to 5 s plus that frame, just past the end.
    w.StepSeconds(3.5);
    EXPECT_EQ(StateOf(u), "UnlockerLockedByTime");
    EXPECT_FALSE(shelf->enabled());
    w.StepSeconds(1.5);
    EXPECT_EQ(StateOf(u), "UnlockerUnlocked");
    // Unlocking swaps the two: the shelf is switched on and the unlocker switches itself off.
    EXPECT_TRUE(shelf->enabled());
    EXPECT_FALSE(u->enabled());  // never ticked again
    EXPECT_EQ(unlocks, 1);
    // The price label and the countdown, each removed when its phase ended.
    EXPECT_EQ(w.labels.removed, 2);
    // The quotes are part of the searched text, so only the whole JSON name matches. One line
    // means the event was sent for this purchase and not once per frame.
    EXPECT_EQ(w.AnalyticsLines("\"shelfUpgraded\""), 1);
    EXPECT_EQ(w.AnalyticsLines("\"shelfName\":\"Shelf_a\""), 1);

    // Further frames after the unlock must not raise OnUnlock a second time.
    w.StepSeconds(2);
    EXPECT_EQ(unlocks, 1);
}

// Paid in full before the machine ever ran (or saved in that moment): the wait is not skipped.
TEST_F(UnlockerTest, PaymentBeforeTheFirstTickStillWaits) {
    Unlocker* u = LoadOne({});
    u->Pay(25);
    EXPECT_EQ(u->StateCache(), UnlockerStateCache::LockedByTime);
    w.Step(1);
    // With the price already covered, the first tick goes straight to the time phase and never
    // shows the money phase.
    EXPECT_EQ(StateOf(u), "UnlockerLockedByTime");
    // 4.5 s is still inside the 5 s wait; the extra second below passes its end.
    w.StepSeconds(4.5);
    EXPECT_EQ(StateOf(u), "UnlockerLockedByTime");
    w.StepSeconds(1);
    EXPECT_EQ(StateOf(u), "UnlockerUnlocked");
}

// Even a wait of 0 s passes through the time phase for one tick, because the machine makes one
// transition per tick. The frames are 1 ms long and record the state after each of them.
TEST_F(UnlockerTest, NoWaitingTimeUnlocksOnConsecutiveTicks) {
    Unlocker* u = LoadOne({.definition = "u.25x0"});
    w.Step(1);
    u->Pay(25);
    std::vector<std::string> path;
    for (int i = 0; i < 3; ++i) {
        w.Step(1, 0.001f);
        path.push_back(StateOf(u));
    }
    EXPECT_EQ(path, (std::vector<std::string>{"UnlockerLockedByTime", "UnlockerUnlocked",
                                              "UnlockerUnlocked"}));
}

// The phase a loaded unlocker reaches, and the states it passes, from its saved values.
struct PhaseCase {
    const char* name;
    friend void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }
    const char* definition;
    float paid;
    std::chrono::seconds paidAgo;   // unlockedAt = device now - this (when paid)
    std::vector<std::string> path;  // states after each of three frames
    int stateChanges;               // OnStateChanged during those frames
};

class UnlockerPhaseTest : public UnlockerTest, public ::testing::WithParamInterface<PhaseCase> {};

// The machine must pick the right phase from the saved values alone. The listener is attached
// after the load, so only changes made by the three frames are counted.
TEST_P(UnlockerPhaseTest, LoadedUnlockerResumesInItsPhase) {
    const PhaseCase& c = GetParam();
    // An unpaid unlocker is saved with 0 ticks, which stands for having no payment time.
    const int64_t ticks = c.paid > 0 ? TicksOf(DefaultNow() - c.paidAgo) : 0;
    Unlocker* u = LoadOne({.definition = c.definition, .paid = c.paid, .unlockedAtTicks = ticks});
    // Loading alone leaves the machine in its entry state; the phase is chosen by the first tick.
    EXPECT_EQ(StateOf(u), "UnlockerLocked");
    int changes = 0;
    u->OnStateChanged.AddListener([&] { ++changes; });
    std::vector<std::string> path;
    for (int i = 0; i < 3; ++i) {
        // Three frames of 0.01 s take 0.03 s, too little to finish the 1200 s still left in the
        // "PaidWaiting" row.
        w.Step(1, 0.01f);
        path.push_back(StateOf(u));
    }
    EXPECT_EQ(path, c.path);
    // One change in each row, also when the wait is over: 1801 s have passed of 1800, so the
    // machine jumps from locked to unlocked without stopping in the time phase.
    EXPECT_EQ(changes, c.stateChanges);
    EXPECT_EQ(w.AnalyticsLines("shelfUpgraded"), 0);  // paid in an earlier run
}

INSTANTIATE_TEST_SUITE_P(
    Saves, UnlockerPhaseTest,
    ::testing::Values(
        PhaseCase{"Unpaid",
                  "u.25x5",
                  0,
                  0s,
                  {"UnlockerLockedByMoney", "UnlockerLockedByMoney", "UnlockerLockedByMoney"},
                  1},
        PhaseCase{"PaidWaiting",
                  "u.50x1800",
                  50,
                  600s,
                  {"UnlockerLockedByTime", "UnlockerLockedByTime", "UnlockerLockedByTime"},
                  1},
        PhaseCase{"PaidWaitOver",
                  "u.50x1800",
                  50,
                  1801s,
                  {"UnlockerUnlocked", "UnlockerUnlocked", "UnlockerUnlocked"},
                  1},
        PhaseCase{"OverpaidWaitOver",
                  "u.25x5",
                  30,
                  6s,
                  {"UnlockerUnlocked", "UnlockerUnlocked", "UnlockerUnlocked"},
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

// Of 1800 s, 600 have passed and 1200 are left. After a frame of 0.01 s that is 1199.99 s, which
// the countdown cuts to 19:59. An unlocker that is already paid must never create a price label.
TEST_F(UnlockerTest, LoadedWaitShowsWhatIsLeft) {
    Unlocker* u = LoadOne(
        {.definition = "u.50x1800", .paid = 50, .unlockedAtTicks = TicksOf(DefaultNow() - 10min)});
    w.Step(1, 0.01f);
    EXPECT_NEAR(Seconds(u->TimeLeft()), 20 * 60, 0.1);
    EXPECT_EQ(Countdown()->Shown(), "19:59");
    EXPECT_EQ(w.labels.priceMade, 0);
}

// --- Advertisements ---------------------------------------------------------------------------

TEST_F(UnlockerTest, AdvertisementSecondsShortenTheWaitUntilRestart) {
    const int64_t paidAt = TicksOf(DefaultNow());
    Unlocker* u = LoadOne({.definition = "u.50x3600", .paid = 50, .unlockedAtTicks = paidAt});
    w.Step(1, 0.001f);
    const double before = Seconds(u->TimeLeft());
    u->AdTimerIncrease(600);
    // Zero and negative seconds are ignored. If -100 counted, the reduction would be 500 and the
    // wait would grow again.
    u->AdTimerIncrease(0);
    u->AdTimerIncrease(-100);
    // No frame runs between the two readings, so the difference is the reduction alone and the
    // tolerance can be tiny.
    EXPECT_NEAR(before - Seconds(u->TimeLeft()), 600, 1e-6);

    // A restart: the same saved values, a new run; the reduction is not kept.
    UnlockWorld again;
    again.Load(ManagersJson() + "," +
               ShelfJson({.definition = "u.50x3600", .paid = 50, .unlockedAtTicks = paidAt}));
    again.Step(1, 0.001f);
    Unlocker* restarted = again.UnlockerOf("a");
    EXPECT_EQ(restarted->AdsTimerSubtractor(), 0);
    // The full hour is back, less the one frame of 1 ms.
    EXPECT_NEAR(Seconds(restarted->TimeLeft()), 3600, 0.01);
}

TEST_F(UnlockerTest, AdvertisementsBeyondTheWaitUnlockOnTheNextTick) {
    Unlocker* u =
        LoadOne({.definition = "u.50x1800", .paid = 50, .unlockedAtTicks = TicksOf(DefaultNow())});
    w.Step(1, 0.01f);
    ASSERT_EQ(StateOf(u), "UnlockerLockedByTime");
    // Neither reduction covers the 1800 s wait alone; only their sum of 2000 does, so the calls
    // must add up and not replace each other.
    u->AdTimerIncrease(1000);
    u->AdTimerIncrease(1000);
    w.Step(1, 0.01f);
    EXPECT_EQ(StateOf(u), "UnlockerUnlocked");
}

// The sum has to stop at the largest int. Wrapping round would make it negative, which would
// lengthen the wait instead of ending it.
TEST_F(UnlockerTest, AdvertisementSecondsDoNotWrapAround) {
    Unlocker* u =
        LoadOne({.definition = "u.50x1800", .paid = 50, .unlockedAtTicks = TicksOf(DefaultNow())});
    for (int i = 0; i < 3; ++i) u->AdTimerIncrease(std::numeric_limits<int>::max());
    EXPECT_EQ(u->AdsTimerSubtractor(), std::numeric_limits<int>::max());
    EXPECT_TRUE(u->TimerComplete());
}

// --- Clock safety -----------------------------------------------------------------------------

struct SavedTimeCase {
    const char* name;
    friend void PrintTo(const SavedTimeCase& c, std::ostream* os) { *os << c.name; }
    float paid;
    int64_t ticks;       // the saved unlockedAt
    double waitAtLoad;   // seconds left right after loading
    const char* logged;  // "" when nothing is logged
};

class UnlockerSavedTimeTest : public UnlockerTest,
                              public ::testing::WithParamInterface<SavedTimeCase> {};

TEST_P(UnlockerSavedTimeTest, NeverWaitsLongerThanTheFullTime) {
    const SavedTimeCase& c = GetParam();
    Unlocker* u = LoadOne({.definition = "u.25x5", .paid = c.paid, .unlockedAtTicks = c.ticks});
    w.Step(1, 0.001f);
    ASSERT_EQ(StateOf(u), "UnlockerLockedByTime");
    EXPECT_NEAR(Seconds(u->TimeLeft()), c.waitAtLoad, 0.01);
    EXPECT_LE(Seconds(u->TimeLeft()), 5);
    if (*c.logged) {
        EXPECT_TRUE(w.Logged(c.logged)) << w.log;
    }
    w.StepSeconds(c.waitAtLoad - 0.2);
    EXPECT_EQ(StateOf(u), "UnlockerLockedByTime");
    w.StepSeconds(0.4);
    EXPECT_EQ(StateOf(u), "UnlockerUnlocked");
    EXPECT_EQ(w.LoggedCount("ahead of the clock"), *c.logged == 'a' ? 1 : 0);  // mended once
}

// The largest int64 lies beyond the last representable date, so it must not be converted blindly.
// In the last row, 2 of 5 s have passed and 3 remain.
INSTANTIATE_TEST_SUITE_P(
    Saves, UnlockerSavedTimeTest,
    ::testing::Values(
        SavedTimeCase{"OneHourAhead", 25, TicksOf(DefaultNow() + 1h), 5, "ahead of the clock"},
        SavedTimeCase{"YearNineThousand", 25, DateTimes::ToTicks(DateTimes::kMaxValue), 5,
                      "ahead of the clock"},
        SavedTimeCase{"BeyondTheLastDate", 25, std::numeric_limits<int64_t>::max(), 5,
                      "ahead of the clock"},
        SavedTimeCase{"PaidWithoutAPaymentTime", 25, 0, 5, "no payment time"},
        SavedTimeCase{"NegativeTicks", 25, -12345, 5, "no payment time"},
        SavedTimeCase{"TwoSecondsAgo", 25, TicksOf(DefaultNow() - 2s), 3, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// One unlocker is reused, so each bad value overwrites the previous one. Prepare follows each
// restore, and the checks hold for the state after both calls.
TEST_F(UnlockerTest, DamagedSavedPaymentReadsAsNothingPaid) {
    Unlocker* u = LoadOne({});
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), -40.0f,
                      std::numeric_limits<float>::infinity()}) {
        u->RestoreSaved(true, bad, DateTimes::kMinValue);
        u->Prepare();
        EXPECT_FLOAT_EQ(u->PaidAmount(), 0) << bad;
        EXPECT_FLOAT_EQ(u->NeedToPay(), 25) << bad;
    }
    EXPECT_TRUE(w.Logged("is not an amount"));
}

// The device clock runs an hour ahead; the payment was made by it, then the time server's answer
// puts the store's clock back. The wait must still end 5 s after the answer, not an hour later.
TEST(UnlockerNetworkTimeTest, CorrectionBackwardsDoesNotHoldTheWait) {
    const Clock::time_point server = DefaultNow();  // 2024-01-15 12:00:00
    UnlockWorld w(server + 1h);
    // The server holds its answer back until Release, so the test decides in which frame the
    // correction arrives. The answer says 12:00 while the device clock and the saved payment say
    // 13:00.
    test::DaytimeServer daytime(test::DaytimeServer::Behaviour::Hold,
                                {"\n60324 24-01-15 12:00:00 00 0 0  45.5 UTC(NIST) * \n"});
    // Set before the load, so that the time manager already asks the local server when the scene
    // starts.
    TimerManager::SetServerOverride(TimerManager::ServerAddress{"127.0.0.1", daytime.port()});
    w.Load(
        ManagersJson() + "," +
        ShelfJson({.definition = "u.25x5", .paid = 25, .unlockedAtTicks = TicksOf(server + 1h)}));
    Unlocker* u = w.UnlockerOf("a");
    w.Step(1, 0.01f);
    ASSERT_EQ(StateOf(u), "UnlockerLockedByTime");

    // Five frames run on the wrong clock before the answer is released. The bound of 2000 frames
    // makes a lost answer fail the assertion below instead of hanging the test.
    for (int i = 0; i < 2000 && !TimerManager::I()->NetworkTimeApplied(); ++i) {
        daytime.Poll();
        if (i == 5) daytime.Release();
        w.Step(1, 0.001f);
    }
    ASSERT_TRUE(TimerManager::I()->NetworkTimeApplied()) << w.log;
    // One more frame lets the unlocker notice that its payment time of 13:00 is now an hour ahead
    // of the corrected clock.
    w.Step(1, 0.01f);
    EXPECT_TRUE(w.Logged("ahead of the clock"));
    EXPECT_LE(Seconds(u->TimeLeft()), 5);
    w.StepSeconds(5.2);
    EXPECT_EQ(StateOf(u), "UnlockerUnlocked");
}

// Paid an hour ago with a wait of 5 s, this unlocker would open at once if a clock were available.
// Without one, the time passed reads as 0 and the wait never completes.
TEST_F(UnlockerTest, WithoutATimeManagerTheWaitDoesNotRun) {
    w.Load(ShelfJson(
        {.definition = "u.25x5", .paid = 25, .unlockedAtTicks = TicksOf(DefaultNow() - 1h)}));
    Unlocker* u = w.UnlockerOf("a");
    EXPECT_EQ(Seconds(u->TimePassedAfterPurchase()), 0);
    EXPECT_FALSE(u->TimerComplete());
    // Ticked directly, without frames, to show that repeated ticks alone do not finish the wait.
    for (int i = 0; i < 10; ++i) u->Tick();
    EXPECT_EQ(StateOf(u), "UnlockerLockedByTime");
}

// --- Look, events, references -----------------------------------------------------------------

TEST_F(UnlockerTest, LockedMeshesShowTheLockedMaterialAndGetTheirOwnBack) {
    Unlocker* u = LoadOne({.definition = "u.25x0"});
    auto* top = w.Component<sv::MeshRenderer>("shelf.a.top");
    auto* legs = w.Component<sv::MeshRenderer>("shelf.a.legs");
    sv::Material* locked = w.Material("t.locked");
    // The materials are already swapped after the load, before any frame has run.
    EXPECT_EQ(top->material(), locked);
    EXPECT_EQ(legs->material(), locked);
    EXPECT_EQ(u->BackedUpMaterials(),
              (std::vector<sv::Material*>{w.Material("t.wood"), w.Material("t.metal")}));

    // A second backup taken now would store the locked material as the original, and the meshes
    // would keep the locked look after the unlock.
    u->Unlock(false);  // locking again keeps the real materials as the originals
    EXPECT_EQ(u->BackedUpMaterials(),
              (std::vector<sv::Material*>{w.Material("t.wood"), w.Material("t.metal")}));

    w.Step(1);
    u->Pay(25);
    // With no waiting time, one frame enters the time phase and the next unlocks; the third is
    // spare.
    w.Step(3, 0.01f);
    ASSERT_EQ(StateOf(u), "UnlockerUnlocked");
    EXPECT_EQ(top->material(), w.Material("t.wood"));
    EXPECT_EQ(legs->material(), w.Material("t.metal"));
    EXPECT_TRUE(u->BackedUpMaterials().empty());
}

// Loading happens before the listeners are attached, so entering the first locked state is not
// counted.
TEST_F(UnlockerTest, EventsOnTheFreshPath) {
    Unlocker* u = LoadOne({});
    int unlocks = 0, changes = 0;
    u->OnUnlock.AddListener([&] { ++unlocks; });
    u->OnStateChanged.AddListener([&] { ++changes; });
    w.Step(1);  // Locked -> LockedByMoney
    u->Pay(25);
    w.Step(1);  // -> LockedByTime
    EXPECT_EQ(changes, 2);
    w.StepSeconds(6);  // -> Unlocked
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(unlocks, 1);
    // Each label is created once when its phase begins, not once per frame.
    EXPECT_EQ(w.labels.priceMade, 1);
    EXPECT_EQ(w.labels.timerMade, 1);
    EXPECT_EQ(w.labels.removed, 2);
}

TEST_F(UnlockerTest, LabelsHangFromTheLockedObject) {
    Unlocker* u = LoadOne({.position = {3, 0, -2}});
    Shelf* shelf = ShelfOf("a");
    // The casts give the shelf's address as seen through each interface, which can differ from the
    // address of the shelf object itself.
    EXPECT_EQ(u->Unlockable(), static_cast<IUnlockable*>(shelf));
    EXPECT_EQ(u->Hoverable(), static_cast<IHoverable*>(shelf));
    EXPECT_EQ(u->HoverAbove(), shelf->HoverAbove());
    EXPECT_EQ(u->UIOffset(), shelf->UIOffset());
    EXPECT_EQ(u->GetTransform(), u->transform());
}

// Both ToggleShowInfo and SetShowInfo return the value now in force, not the previous one.
TEST_F(UnlockerTest, ShowInfoFlag) {
    Unlocker* u = LoadOne({.showInfo = false});
    EXPECT_FALSE(u->ShowInfo());
    EXPECT_TRUE(u->ToggleShowInfo());
    EXPECT_FALSE(u->SetShowInfo(false));
    EXPECT_FALSE(u->ShowInfo());
}

TEST_F(UnlockerTest, NothingToUnlockRemovesTheUnlocker) {
    // This object carries the unlocker and its machine but no shelf or other component to unlock.
    w.Load(ManagersJson() + R"(,
      { "id": "lonely", "name": "Lonely", "components": [
          { "type": "Unlocker", "fields": { "_unlockerSO": "u.25x5" } }, { "type": "UnlockerStateMachine" } ] })");
    w.Step(2);
    // The whole object goes, not just the unlocker component.
    EXPECT_EQ(w.engine.scene().Find("Lonely"), nullptr);
    EXPECT_TRUE(w.Logged("has nothing to unlock"));
}

TEST_F(UnlockerTest, DisabledUnlockerStandsStill) {
    Unlocker* u = LoadOne({.definition = "u.25x0"});
    w.Step(1);
    u->SetEnabled(false);
    // The payment is still accepted while the unlocker is disabled; only the machine stands still.
    // The two frames after enabling it take it through the time phase to the unlock.
    u->Pay(25);
    w.Step(5);
    EXPECT_EQ(StateOf(u), "UnlockerLockedByMoney");
    u->SetEnabled(true);
    w.Step(2, 0.01f);
    EXPECT_EQ(StateOf(u), "UnlockerUnlocked");
}

// Waiting unlockers and their countdowns cost no allocation per frame.
TEST_F(UnlockerTest, SteadyFramesAllocateNothing) {
    // Recording shown texts would itself allocate in the counted frames, so it is switched off;
    // the check at the end uses the length of the last text instead.
    w.labels.keep = false;
    w.Load(ManagersJson() + "," +
           ShelfJson({.id = "a",
                      .definition = "u.50x3600",
                      .paid = 50,
                      .unlockedAtTicks = TicksOf(DefaultNow())}) +
           "," + ShelfJson({.id = "b", .definition = "u.50x3600", .position = {4, 0, 0}}));
    w.StepSeconds(4);  // past the start-up work and the first navigation rebuild
    ASSERT_EQ(StateOf(w.UnlockerOf("a")), "UnlockerLockedByTime");
    ASSERT_EQ(StateOf(w.UnlockerOf("b")), "UnlockerLockedByMoney");
    // Counting starts here, after the state checks above, because the strings they build may
    // allocate themselves.
    sv::test::AllocationCounter allocations;
    // 100 frames of 0.02 s cover 2 s, so the countdown text changes while allocations are being
    // counted.
    w.Step(100, 0.02f);
    EXPECT_EQ(allocations.Count(), 0u);
    EXPECT_EQ(Countdown()->lastLength, 5u);  // "59:56": the countdown was written
}

// The shipped definitions load on their own and are payable, dearer with each tier.
TEST(UnlockerContentTest, ShippedDefinitionsAreSound) {
    sv::Engine engine;
    std::string error;
    const std::string text = savetest::ReadText(engine.AssetPath("data/unlockers.json"));
    ASSERT_FALSE(text.empty());
    ASSERT_TRUE(engine.assets().LoadJson(text, "unlockers.json", &error)) << error;
    std::vector<UnlockerSO*> all;
    engine.assets().All(all);
    ASSERT_GE(all.size(), 3u);
    float previous = 0;
    for (UnlockerSO* so : all) {
        EXPECT_GT(so->UnlockPrice(), 0) << so->id();
        EXPECT_GE(so->TimerSeconds(), 0) << so->id();
        // rfind with position 0 matches only at the start of the id. Prices must rise strictly in
        // the order in which All returns the tiers; other definitions are left out of that
        // comparison.
        if (so->id().rfind("unlocker.tier", 0) == 0) {
            EXPECT_GT(so->UnlockPrice(), previous) << so->id();
            previous = so->UnlockPrice();
        }
    }
    EXPECT_NE(engine.assets().Get<ExpansionParameters>("expansion.parameters"), nullptr);
}

// --- Saved with the player's progress ---------------------------------------------------------

TEST(UnlockerSaveTest, HalfPaidUnlockerComesBackHalfPaid) {
    UnlockWorld w;
    auto saves = std::make_unique<sv::AutoSave>(w.dir.path());
    w.engine.AddSystem(saves.get());
    const std::string scene = ManagersJson() + "," + ShelfJson({});
    w.Load(scene);
    w.Step(1);
    Unlocker* u = w.UnlockerOf("a");
    u->Pay(10);
    u->SetShowInfo(false);
    ASSERT_TRUE(saves->SaveNow());

    w.Load(scene);  // the next run
    u = w.UnlockerOf("a");
    EXPECT_FLOAT_EQ(u->NeedToPay(), 15);
    EXPECT_FALSE(u->ShowInfo());
    u->Pay(15);
    w.Step(2);
    const DateTime paidAt = u->UnlockedAt();
    u->AdTimerIncrease(3);
    ASSERT_TRUE(saves->SaveNow());

    w.Load(scene);
    u = w.UnlockerOf("a");
    // This world's device clock starts each run at the same moment, so it reads the time already
    // waited (two frames of 0.1 s) as gone: the payment moves back by as much, and no more.
    EXPECT_LE(u->UnlockedAt(), paidAt);
    EXPECT_LT(std::chrono::duration<double>(paidAt - u->UnlockedAt()).count(), 0.25);
    EXPECT_EQ(u->AdsTimerSubtractor(), 0);
    w.engine.RemoveSystem(saves.get());
}

// Bought objects stay bought and waiting time once counted stays counted, whatever the clock
// says at the next start: a phone whose clock stepped back, or a save made by a fast simulation
// whose clock ran ahead.
TEST(UnlockerSaveTest, AClockThatStepsBackNeitherLocksABoughtObjectNorRestartsAWait) {
    UnlockWorld w;
    auto saves = std::make_unique<sv::AutoSave>(w.dir.path());
    w.engine.AddSystem(saves.get());
    UnlockerSetup quick, long_;
    long_.id = "b";
    long_.definition = "u.50x1800";
    long_.position = {4, 0, 0};
    const std::string scene = ManagersJson() + "," + ShelfJson(quick) + "," + ShelfJson(long_);
    w.Load(scene);
    w.Step(1);
    w.UnlockerOf("a")->Pay(25);
    w.UnlockerOf("b")->Pay(50);
    w.Step(600, 1.0f);  // ten minutes: a is unlocked, b has 20 minutes to go
    ASSERT_EQ(StateOf(w.UnlockerOf("a")), "UnlockerUnlocked");
    ASSERT_EQ(StateOf(w.UnlockerOf("b")), "UnlockerLockedByTime");
    ASSERT_TRUE(saves->SaveNow());

    w.clock.Set(DefaultNow() - 24h);  // the next start, with a clock a day behind
    w.Load(scene);
    w.Step(1);
    EXPECT_EQ(StateOf(w.UnlockerOf("a")), "UnlockerUnlocked");
    EXPECT_TRUE(w.UnlockerOf("a")->Unlocked());
    Unlocker* b = w.UnlockerOf("b");
    EXPECT_EQ(StateOf(b), "UnlockerLockedByTime");
    EXPECT_NEAR(Seconds(b->TimeLeft()), 1200, 2) << "the ten minutes waited still count";
    EXPECT_TRUE(w.Logged("already waited still count")) << w.log;
    w.Step(1201, 1.0f);
    EXPECT_EQ(StateOf(b), "UnlockerUnlocked") << "no later than the clock at payment said";
    EXPECT_EQ(saves->restoredFrom(), sv::AutoSave::RestoredFrom::SaveFile);
    EXPECT_FALSE(saves->restoredDamaged());
    w.engine.RemoveSystem(saves.get());
}

// A save of a build that kept neither fact loads as before: the payment and its moment.
TEST(UnlockerSaveTest, ASaveWithoutTheWaitFactsStillLoads) {
    UnlockWorld w;
    auto saves = std::make_unique<sv::AutoSave>(w.dir.path());
    w.engine.AddSystem(saves.get());
    UnlockerSetup shelf;
    shelf.definition = "u.50x1800";
    const std::string scene = ManagersJson() + "," + ShelfJson(shelf);
    savetest::WriteText(
        w.dir.path() + "/SaveFile.es3",
        R"({"format":"shopvale-save","version":2,"keys":{"AutoSave":{"unlocker.a":{"Unlocker":{
            "_showInfo":{"type":"bool","value":false},"_paidAmount":{"type":"float","value":50},
            "unlockedAt":{"type":"struct","value":{"m_ticks":)" +
            std::to_string(TicksOf(DefaultNow() - 10min)) + "}}}}}}}");
    w.Load(scene);
    w.Step(1);
    Unlocker* u = w.UnlockerOf("a");
    EXPECT_EQ(StateOf(u), "UnlockerLockedByTime");
    EXPECT_NEAR(Seconds(u->TimeLeft()), 1200, 1);
    EXPECT_FALSE(u->ShowInfo());
    EXPECT_FALSE(saves->restoredDamaged()) << w.log;
    w.engine.RemoveSystem(saves.get());
}

}  // namespace
}  // namespace shopvale::unlocktest

// Shoppers in a small store on a real navigation mesh: the twenty transitions of their machine
// as a table of situations, queue patience (the served shopper keeps it, the others lose it at
// 60 % while the checkout serves and at full speed while it does not), the shopper target from
// the shelves' best-ever stock, the rating and the thieves, a whole purchase from the street to
// the till and back out, and twenty shoppers walking without a heap allocation per frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "checkout/cashbox_state_machine.h"
#include "shopper_fixture.h"
#include "store_world.h"
#include "case_names.h"
#include "ui/timer_ui.h"

namespace shopvale::test {
namespace {

// --- The transitions -------------------------------------------------------------------------

enum class S {
    Idle,
    Enter,
    GetShelf,
    MoveToShelf,
    TakeFromShelf,
    GoToCheckoutZone,
    MoveToCashbox,
    Queued,
    TakeBack,
    GoToShopExit,
    Leave,
    BackToEntrance
};

// The table below is built before any shopper exists, so its rows name states by enumerator, and
// this function finds the matching state object in the machine of the shopper under test.
IState* StateOf(const VisitorStateMachine& m, S s) {
    switch (s) {
        case S::Idle:
            return m.Idle();
        case S::Enter:
            return m.Enter();
        case S::GetShelf:
            return m.GetShelf();
        case S::MoveToShelf:
            return m.MoveToShelf();
        case S::TakeFromShelf:
            return m.TakeFromShelf();
        case S::GoToCheckoutZone:
            return m.GoToCheckoutZone();
        case S::MoveToCashbox:
            return m.MoveToCashbox();
        case S::Queued:
            return m.Queued();
        case S::TakeBack:
            return m.TakeBack();
        case S::GoToShopExit:
            return m.GoToShopExit();
        case S::Leave:
            return m.Leave();
        case S::BackToEntrance:
            return m.BackToEntrance();
    }
    // The switch has no default, so a compiler can warn about a state that was added to the enum
    // but not here. This line covers values outside the enum.
    return nullptr;
}

// Declared ahead to break a cycle: the setup functions take this fixture, the table rows hold
// setup functions, and the fixture is parameterised by the rows.
class ShopperTransitions;
using Setup = std::function<void(ShopperTransitions&, Visitor&)>;

// One row is one tick of the machine: the state it starts in, the situation around it and the
// state it must be in afterwards.
struct TransitionCase {
    const char* name;
    S from;
    // For what entering the state already needs, such as a shelf to walk to or items in hands.
    // Either setup may be null.
    Setup before;  // before the state is entered
    // For what entering the state would overwrite, such as a position relative to the destination
    // it has just chosen.
    Setup after;   // once it is entered, right before the tick
    S to;
};

class ShopperTransitions : public ShopperStore,
                           public ::testing::WithParamInterface<TransitionCase> {
public:
    // Puts the shopper on its destination without walking. The destination belongs to the current
    // state, so this makes sense only after that state was entered.
    void Arrive(Visitor& v) { v.transform()->SetPosition(v.Dest()); }
    // Places the shopper d units beside its destination along x, to test arrival distances from
    // just inside or just outside.
    void Away(Visitor& v, float d) { v.transform()->SetPosition(v.Dest() + sv::Vector3{d, 0, 0}); }
    void EmptyList(Visitor& v) { v.MutableBuyList().clear(); }
    void ListApple(Visitor& v) { v.SetBuyList({apple->Name()}); }
};

// The machine is forced into a state and ticked once by hand. No engine frame runs in between, so
// nothing else can move the shopper or change its situation.
TEST_P(ShopperTransitions, TheSituationLeadsToTheNextState) {
    const TransitionCase& c = GetParam();
    Fill(appleShelf, apple, 5);
    SpawnShoppers(1);
    Visitor& v = *visitors->Bots()[0];
    VisitorStateMachine& m = *MachineOf(v);
    // A known start: nothing in hands or on the list, no shelf, no checkout.
    v.Col()->DeleteAllObjects();
    EmptyList(v);
    v.SetInput(nullptr);
    // Runs before SetState, because the state's entry code already reads the shelf, the hands or
    // the checkout.
    if (c.before) c.before(*this, v);
    m.SetState(StateOf(m, c.from));
    // Rows that need a shopping list must therefore set it in their second setup; one set in the
    // first would be lost here.
    EmptyList(v);  // leaving the entrance drew one
    if (c.after) c.after(*this, v);
    m.Tick();
    EXPECT_EQ(m.CurrentState(), StateOf(m, c.to)) << "now in " << m.stringState();
}

using T = ShopperTransitions;
const TransitionCase kTransitions[] = {
    {"1_IdleActivated", S::Idle, nullptr, [](T&, Visitor& v) { v.SetBotActive(true); }, S::Enter},
    {"1_IdleNotActivated", S::Idle, nullptr, [](T&, Visitor& v) { v.SetBotActive(false); },
     S::Idle},
    {"2_EnterReached", S::Enter, nullptr, [](T& t, Visitor& v) { t.Arrive(v); }, S::GetShelf},
    {"2_EnterStillOnTheWay", S::Enter, nullptr, [](T& t, Visitor& v) { t.Away(v, 2.6f); },
     S::Enter},
    {"3_GetShelfFound", S::GetShelf, nullptr, [](T& t, Visitor& v) { v.SetInput(t.appleShelf); },
     S::MoveToShelf},
    {"4_GetShelfListDoneHandsFull", S::GetShelf, nullptr,
     [](T& t, Visitor& v) { t.Give(v, t.apple, 1); }, S::GoToCheckoutZone},
    {"5_GetShelfNothingAtAll", S::GetShelf, nullptr, nullptr, S::Leave},
    {"5_GetShelfListLeftStaysToSearch", S::GetShelf, nullptr,
     [](T& t, Visitor& v) { v.SetBuyList({t.cola->Name()}); }, S::GetShelf},
    {"6_CheckoutZoneReached", S::GoToCheckoutZone, nullptr,
     [](T& t, Visitor& v) {
         t.Give(v, t.apple, 1);
         t.Arrive(v);
     },
     S::MoveToCashbox},
    {"7_MoveToCashboxHandsEmpty", S::MoveToCashbox, nullptr, [](T& t, Visitor& v) { t.Away(v, 5); },
     S::GoToShopExit},
    {"7_MoveToCashboxNoCashbox", S::MoveToCashbox, [](T& t, Visitor& v) { t.Give(v, t.apple, 1); },
     [](T& t, Visitor& v) {
         t.cashbox->RemoveVisitorFromProjected(&v);
         t.cashbox->OnQueueChanged.RemoveListener(&v, &Visitor::OnQueueChanged);
         v.SetCashbox(nullptr);
     },
     S::GoToShopExit},
    {"8_ShelfReached", S::MoveToShelf, [](T& t, Visitor& v) { v.SetInput(t.appleShelf); },
     [](T& t, Visitor& v) {
         t.ListApple(v);
         v.transform()->SetPosition(t.appleShelf->IntPoint() + sv::Vector3{0.9f, 0, 0});
     },
     S::TakeFromShelf},
    {"8_ShelfNotYetReached", S::MoveToShelf, [](T& t, Visitor& v) { v.SetInput(t.appleShelf); },
     [](T& t, Visitor& v) {
         t.ListApple(v);
         v.transform()->SetPosition(t.appleShelf->IntPoint() + sv::Vector3{1.1f, 0, 0});
     },
     S::MoveToShelf},
    {"9_ShelfForgotten", S::MoveToShelf, [](T& t, Visitor& v) { v.SetInput(t.appleShelf); },
     [](T&, Visitor& v) { v.SetInput(nullptr); }, S::GetShelf},
    {"10_TakenMoreToBuy", S::TakeFromShelf, nullptr, [](T& t, Visitor& v) { t.ListApple(v); },
     S::GetShelf},
    {"11_TakenListDone", S::TakeFromShelf, nullptr, [](T& t, Visitor& v) { t.Give(v, t.apple, 2); },
     S::GoToCheckoutZone},
    {"12_NothingTakenListDone", S::TakeFromShelf, nullptr, nullptr, S::BackToEntrance},
    {"12_StillTaking", S::TakeFromShelf, nullptr,
     [](T& t, Visitor& v) {
         t.ListApple(v);
         v.SetInput(t.appleShelf);
     },
     S::TakeFromShelf},
    {"13_BackAtTheEntrance", S::BackToEntrance, nullptr, [](T& t, Visitor& v) { t.Arrive(v); },
     S::Leave},
    {"14_QueuePlaceReached", S::MoveToCashbox, [](T& t, Visitor& v) { t.Give(v, t.apple, 1); },
     [](T& t, Visitor& v) { t.Away(v, 1.4f); }, S::Queued},
    {"14_QueuePlaceNotReached", S::MoveToCashbox, [](T& t, Visitor& v) { t.Give(v, t.apple, 1); },
     [](T& t, Visitor& v) { t.Away(v, 1.6f); }, S::MoveToCashbox},
    {"15_GaveUpHoldingItems", S::Queued,
     [](T& t, Visitor& v) {
         t.Give(v, t.apple, 2);
         v.SetCashbox(t.cashbox);
     },
     [](T&, Visitor& v) { v.SetCollectedObjects(0); }, S::GoToShopExit},
    {"16_GaveUpEmptyHanded", S::Queued, [](T& t, Visitor& v) { v.SetCashbox(t.cashbox); }, nullptr,
     S::GoToShopExit},
    {"17_EverythingOnTheBelt", S::Queued,
     [](T& t, Visitor& v) {
         t.Give(v, t.apple, 2);
         v.SetCashbox(t.cashbox);
     },
     [](T& t, Visitor& v) {
         while (t.cashbox->Input()->MoveFrom(v.Col(), /*force=*/true, /*playSound=*/false,
                                             /*ignoreLimits=*/false)) {
         }
     },
     S::TakeBack},
    {"18_AllTakenBack", S::TakeBack,
     [](T& t, Visitor& v) {
         t.Give(v, t.apple, 2);
         v.SetCashbox(t.cashbox);
     },
     [](T&, Visitor& v) { v.SetCollectedObjects(2); }, S::GoToShopExit},
    {"18_ItemsStillOnTheOutput", S::TakeBack,
     [](T& t, Visitor& v) {
         t.Give(v, t.apple, 1);
         v.SetCashbox(t.cashbox);
     },
     [](T& t, Visitor& v) {
         v.SetCollectedObjects(2);
         Collectible* item = t.cola->Spawn(t.cashbox->Output()->transform()->position(),
                                           sv::Quaternion::identity());
         t.cashbox->Output()->AddCollectible(item, /*force=*/true, /*playSound=*/false,
                                             /*ignoreLimits=*/true);
         v.transform()->SetPosition(v.Dest() + sv::Vector3{3, 0, 0});
     },
     S::TakeBack},
    {"19_ShopExitReached", S::GoToShopExit, nullptr, [](T& t, Visitor& v) { t.Arrive(v); },
     S::Leave},
    {"20_StreetExitReached", S::Leave, nullptr, [](T& t, Visitor& v) { t.Arrive(v); }, S::Idle},
    {"20_StreetExitNotReached", S::Leave, nullptr, [](T& t, Visitor& v) { t.Away(v, 1.6f); },
     S::Leave},
};

INSTANTIATE_TEST_SUITE_P(Table, ShopperTransitions, ::testing::ValuesIn(kTransitions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShopperStore, LeavingTheStoreReturnsTheShopperToThePoolWithItsItemsDeleted) {
    SpawnShoppers(1);
    // With a target of 0, no new shopper is spawned into the counts checked below.
    visitors->SetBotsCount(0);
    Visitor& v = *visitors->Bots()[0];
    VisitorStateMachine& m = *MachineOf(v);
    Give(v, apple, 2);
    // Taken while the shopper and its two items are all out of the pool, so their return lowers
    // the count by 3.
    const size_t takenBefore = engine.pool().TakenCount();
    m.SetState(m.Leave());
    // Entering the leave state already lists the shopper as inactive, although it is still walking
    // in the street.
    EXPECT_EQ(visitors->InactiveBots().size(), 1u);
    EXPECT_EQ(visitors->BotsMaxCount(), 1) << "a leaving shopper is replaced before it is gone";
    v.transform()->SetPosition(v.Dest());
    // Standing at the street exit, one tick ends the visit: items deleted, shopper deactivated and
    // counts updated. The reference v stays usable because the shopper goes back to the pool.
    m.Tick();
    EXPECT_EQ(m.CurrentState(), m.Idle());
    EXPECT_FALSE(v.BotActivated());
    EXPECT_EQ(v.HandsCount(), 0);
    EXPECT_EQ(visitors->BotsCount(), 0);
    EXPECT_TRUE(visitors->InactiveBots().empty());
    EXPECT_FALSE(v.gameObject()->activeInHierarchy());
    EXPECT_EQ(engine.pool().TakenCount(), takenBefore - 3) << "the shopper and its two items";
}

TEST_F(ShopperStore, AShopperWhoTurnsAwayFromTheCheckoutIsNoLongerExpectedThere) {
    SpawnShoppers(1);
    Visitor& v = *visitors->Bots()[0];
    VisitorStateMachine& m = *MachineOf(v);
    m.SetState(m.MoveToCashbox());  // chose the cashbox with nothing in hands
    v.MutableBuyList().clear();     // (leaving the entrance drew a list)
    // Entering the state registered the shopper as expected at the checkout, even with empty
    // hands.
    ASSERT_EQ(cashbox->ProjVisitors().size(), 1u);
    m.Tick();
    ASSERT_EQ(m.CurrentState(), m.GoToShopExit());
    EXPECT_TRUE(cashbox->ProjVisitors().empty());
    const sv::Vector3 exitPoint = v.Dest();
    // Raised by hand. If the shopper were still listening, this would replace its exit point with
    // a place in the queue.
    cashbox->OnQueueChanged.Invoke();
    EXPECT_EQ(v.Dest(), exitPoint) << "a queue change no longer steers it";
}

// --- Queue patience ----------------------------------------------------------------------------

struct PatienceCase {
    const char* name;
    bool manned;      // the checkout serves (self-service) or needs a cashier nobody is at
    int place;        // 0 = being served, 1 = second in the queue
    double timesOut;  // seconds of waiting until it gives up; < 0: never (within 40 s)
};

class QueuePatience : public ShopperStore, public ::testing::WithParamInterface<PatienceCase> {};

// Patience is a budget of weighted seconds. The served shopper uses none of it, those behind use
// 0.6 per second while the checkout serves, and everyone uses it at full speed while it does not.
TEST_P(QueuePatience, WaitingIsWeightedByServiceAndPlace) {
    const PatienceCase& c = GetParam();
    // No cashier exists in this test, so requiring a worker is enough to stop the service.
    testing::SetField(cashbox, "requiresWorker", !c.manned);
    ASSERT_EQ(cashbox->CanServe(), c.manned);
    // A shopper that gives up is not replaced while it leaves, which keeps the queue to these two.
    visitors->SetInactiveFactor(0);
    SpawnShoppers(2);
    // The first one handled in the loop below becomes the head of the queue.
    Visitor* queue[2] = {visitors->Bots()[0], visitors->Bots()[1]};
    for (Visitor* v : queue) {
        Give(*v, apple, 2);
        // The served one keeps its items in hands, so it stays at the head of the queue.
        v->Col()->SetCanGive(false);
        v->MutableBuyList().clear();
        VisitorStateMachine& m = *MachineOf(*v);
        // The states are entered in their natural order so that their own entry code picks the
        // checkout and the queue place, as in a real visit.
        m.SetState(m.GoToCheckoutZone());
        m.SetState(m.MoveToCashbox());
        ASSERT_EQ(v->GetCashbox(), cashbox);
        // Moving the shopper to its place and ticking once replaces the walk. No frame runs inside
        // the loop, so both shoppers start waiting at the same moment.
        v->transform()->SetPosition(v->Dest());
        m.Tick();
        ASSERT_EQ(m.CurrentState(), m.Queued());
        EXPECT_NE(v->Timer(), nullptr) << "the patience circle shows while queued";
        EXPECT_EQ(v->CollectedObjects(), 2);
    }
    ASSERT_EQ(cashbox->VisitorsQueue().size(), 2u);
    ASSERT_EQ(cashbox->VisitorsQueue()[0], queue[0]);

    Visitor& v = *queue[c.place];
    VisitorStateMachine& m = *MachineOf(v);
    const double start = sv::Time::time();
    // 40 s is well above the longest expected wait of about 23.3 s, so a shopper still queued by
    // then counts as never giving up.
    const bool gaveUp = RunUntil([&] { return m.CurrentState() != m.Queued(); }, 40);
    if (c.timesOut < 0) {
        EXPECT_FALSE(gaveUp) << "left for " << m.stringState();
        // The waiting time itself must stay at 0, which proves that it does not run at all rather
        // than just slowly.
        EXPECT_FLOAT_EQ(m.Queued()->TimeInQueue(), 0);
        return;
    }
    ASSERT_TRUE(gaveUp);
    // Time advances in whole frames, so the moment of giving up can only be met to within a few of
    // them.
    EXPECT_NEAR(sv::Time::time() - start, c.timesOut, 3 * kDt);
    EXPECT_EQ(m.CurrentState(), m.GoToShopExit());
    EXPECT_EQ(v.CollectedObjects(), 0);
    EXPECT_EQ(v.Timer(), nullptr);
    EXPECT_EQ(std::count(cashbox->VisitorsQueue().begin(), cashbox->VisitorsQueue().end(), &v), 0);
}

// The patience is 14 s. At a weight of 0.6 it lasts 14 / 0.6, about 23.3 s; at full weight it
// lasts 14 s, for the head of the queue as well as for the second.
INSTANTIATE_TEST_SUITE_P(Table, QueuePatience,
                         ::testing::Values(PatienceCase{"ServedNeverGivesUp", true, 0, -1},
                                           PatienceCase{"SecondInAServedQueue", true, 1,
                                                        14.0 / 0.6},
                                           PatienceCase{"HeadOfAnUnmannedQueue", false, 0, 14.0},
                                           PatienceCase{"SecondInAnUnmannedQueue", false, 1, 14.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShopperStore, AServedShopperWhoGivesUpLeavesItsItemsOnTheFloor) {
    testing::SetField(cashbox, "requiresWorker", true);
    SpawnShoppers(1);
    Visitor& v = *visitors->Bots()[0];
    VisitorStateMachine& m = *MachineOf(v);
    Give(v, apple, 1);
    v.MutableBuyList().clear();
    m.SetState(m.GoToCheckoutZone());
    m.SetState(m.MoveToCashbox());
    v.transform()->SetPosition(v.Dest());
    m.Tick();
    ASSERT_EQ(m.CurrentState(), m.Queued());
    // Something of this shopper already lies on the belt when its patience runs out.
    Collectible* onBelt =
        cola->Spawn(cashbox->Input()->transform()->position(), sv::Quaternion::identity());
    cashbox->Input()->AddCollectible(onBelt, /*force=*/true, /*playSound=*/false,
                                     /*ignoreLimits=*/true);
    ASSERT_TRUE(RunUntil([&] { return m.CurrentState() != m.Queued(); }, 15));
    EXPECT_TRUE(cashbox->Input()->IsEmpty());
    EXPECT_TRUE(onBelt->Fallen()) << "dropped to the floor as a dirty item";
}

// --- The shopper target ------------------------------------------------------------------------

class FixedThieves : public IThiefCount {
public:
    // Reports a fixed number of thieves, so the target can be tested without any thief in the
    // store.
    explicit FixedThieves(int n) : n_(n) {}
    int ThievesCount() const override { return n_; }

private:
    int n_;
};

// The target is factor times stock times rating, cut to a whole number, plus the minimum and less
// the thieves, but never below 0. For example, 2 x 10 x 0.75 = 15, plus 1 gives 16.
struct TargetCase {
    float collectiblesFactor;
    int bestStock;
    float rating;
    int minVisitors;
    int thieves;
    int target;
};

TEST_F(ShopperStore, TheTargetFollowsStockRatingMinimumAndThieves) {
    const TargetCase cases[] = {
        {1, 20, 0.5f, 2, 1, 11},                           // 10 + 2 - 1
        {1, 20, 1, 0, 0, 20},     {0.5f, 7, 1, 0, 0, 3},   // 3.5 truncated
        {1, 0, 1, 3, 0, 3},       {1, 1, 0.15f, 0, 2, 0},  // never below zero
        {2, 10, 0.75f, 1, 0, 16},
    };
    for (const TargetCase& c : cases) {
        FixedThieves thieves(c.thieves);
        // The object lives on the stack of this iteration, so it has to be unregistered before the
        // iteration ends, or a dangling pointer would stay behind.
        IThiefCount::SetCurrent(&thieves);
        visitors->collectiblesFactor = c.collectiblesFactor;
        visitors->SetMinVisitors(c.minVisitors);
        visitors->SetEffectorsFactor(c.rating);
        // Called last, once the factor, minimum and rating of this row are in place. It takes the
        // stock as given: the row with 7 follows one with 20 and must yield 3.
        visitors->ChangeMaxCount(c.bestStock);
        EXPECT_EQ(visitors->TargetCount(), c.target)
            << c.collectiblesFactor << " x " << c.bestStock << " x " << c.rating << " + "
            << c.minVisitors << " - " << c.thieves;
        IThiefCount::Unregister(&thieves);
    }
}

TEST_F(ShopperStore, StockAndRatingReachTheManagerThroughTheirEvents) {
    visitors->collectiblesFactor = 1;
    Fill(appleShelf, apple, 12);
    EXPECT_EQ(visitors->VisitorsCount(), 12) << "the best-ever shopper-facing stock";
    // The rating has to arrive through its event; the test never hands it to the visitor manager
    // itself.
    EXPECT_FLOAT_EQ(visitors->EffectorsFactor(), rating->Rating());
    rating->SetEffectorValue(RatingEffector::TrashEffector, 0.25f);
    EXPECT_FLOAT_EQ(visitors->EffectorsFactor(), rating->Rating());
    // With a factor of 1 this is the stock of 12 times the rating, cut to a whole number.
    EXPECT_EQ(visitors->TargetCount(), static_cast<int>(12 * rating->Rating()));
    // Taking products off the shelves does not lower the best-ever stock.
    appleShelf->DeleteAllObjects();
    EXPECT_EQ(visitors->VisitorsCount(), 12);
}

// --- One whole purchase ------------------------------------------------------------------------

// With the template's stopping distance and with none at all (the agent then stands on the
// mesh a few centimetres above the floor point it was sent to).
class WholePurchase : public ShopperStore, public ::testing::WithParamInterface<float> {};

TEST_P(WholePurchase, AShopperWalksInTakesItsProductsPaysAndLeaves) {
    Fill(appleShelf, apple, 10);
    Fill(colaShelf, cola, 10);
    visitors->SetInactiveFactor(0);  // one shopper only: no replacement while it leaves
    const float balance = money->CollectedMoney();
    SpawnShoppers(1);
    // The one shopper is already in; a target of 0 keeps the store from bringing in another during
    // the purchase.
    visitors->SetBotsCount(0);
    Visitor* v = visitors->Bots()[0];
    v->Agent()->SetStoppingDistance(GetParam());
    VisitorStateMachine& m = *MachineOf(*v);
    EXPECT_TRUE(v->Skin()->Merged()->gameObject()->activeSelf()) << "dressed at spawn";

    std::vector<std::string> states{m.stringState()};
    float bill = 0;
    int collected = 0;
    const bool done = RunUntil(
        [&] {
            // Checked after each frame and recorded only when the state changed, so the list is
            // the route the shopper took through its machine.
            if (states.back() != m.stringState()) {
                states.push_back(m.stringState());
                // The bill is added up on the way to the checkout, while all products are still in
                // hands. Once in the queue they start moving to the belt.
                if (m.CurrentState() == m.MoveToCashbox()) {
                    collected = v->HandsCount();
                    for (const Collectible* item : v->Col()->Objects())
                        bill += item->ColSO()->Price();
                }
            }
            // The count reaches 0 only when the shopper is back in the pool, so this waits for the
            // whole visit and not just for the payment.
            return visitors->BotsCount() == 0;
        },
        120);
    std::string trail;
    for (const std::string& s : states) trail += s + " ";
    ASSERT_TRUE(done) << "stuck in " << m.stringState() << ": " << trail;
    // Adds the route to the message of each failure below.
    SCOPED_TRACE(trail);

    auto visited = [&](const char* name) {
        return std::find(states.begin(), states.end(), name) != states.end();
    };
    for (const char* name :
         {"VisitorEnterTheMall", "VisitorGetShelf", "VisitorMoveToShelf", "VisitorCollectResources",
          "VisitorGoToCheckboxZone", "VisitorMoveToCashbox", "VisitorServedInQueue",
          "CollectResourcesFromCashbox", "VisitorGoToShopExit", "VisitorLeaveShop"})
        EXPECT_TRUE(visited(name)) << name;
    EXPECT_EQ(states.back(), "IdleState");
    ASSERT_GE(collected, 1);
    EXPECT_LE(collected, 4) << "no more than the hands hold";
    // Both shelves started with 10. If 3 products were taken, 17 must be left, on the shelves as
    // well as in the registry's counter.
    EXPECT_EQ(appleShelf->Count() + colaShelf->Count(), 20 - collected);
    EXPECT_EQ(registry->AvailableCollectiblesCounter(), 20 - collected);
    EXPECT_FLOAT_EQ(money->CollectedMoney(), balance + bill) << "the bill of what it took";
    EXPECT_TRUE(cashbox->VisitorsQueue().empty());
    EXPECT_TRUE(cashbox->ProjVisitors().empty());
    EXPECT_EQ(v->GetCashbox(), nullptr);
    EXPECT_TRUE(cashbox->Input()->IsEmpty() && cashbox->Checker()->IsEmpty() &&
                cashbox->Output()->IsEmpty());
    EXPECT_FALSE(v->gameObject()->activeInHierarchy()) << "back in the pool";
    // The pooled object keeps its last position, so it still shows where the shopper left the
    // scene.
    EXPECT_LT(sv::Vector3::Distance(v->transform()->position(), {8, 0, -8}), 2)
        << "left at the street exit";
}

INSTANTIATE_TEST_SUITE_P(StoppingDistance, WholePurchase, ::testing::Values(0.2f, 0.0f),
                         [](const auto& info) { return shopvale::test::CaseName("Stop", info.param); });

// The shelves are never filled here, so the search finds nothing and the visit must end without
// touching the checkout.
TEST_F(ShopperStore, AShopperWhoFindsNothingLeavesWithoutQueueing) {
    visitors->SetInactiveFactor(0);
    SpawnShoppers(1);
    visitors->SetBotsCount(0);
    Visitor* v = visitors->Bots()[0];
    VisitorStateMachine& m = *MachineOf(*v);
    bool queued = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            // Once true it stays true, so even a short visit to the queue is still known at the
            // end of the run.
            queued =
                queued || m.CurrentState() == m.Queued() || m.CurrentState() == m.MoveToCashbox();
            return visitors->BotsCount() == 0;
        },
        60));
    EXPECT_FALSE(queued);
    EXPECT_TRUE(cashbox->ProjVisitors().empty());
}

// --- Twenty shoppers walking -------------------------------------------------------------------

TEST_F(ShopperStore, TwentyWalkingShoppersAllocateNothingPerFrame) {
    Fill(appleShelf, apple, appleShelf->Limit());
    Fill(colaShelf, cola, colaShelf->Limit());
    visitors->SetSpawnDelay(0.1f);  // one after another, as the game spaces them
    visitors->SetInactiveFactor(0);
    visitors->SetBotsCount(20);
    // Twenty shoppers at 0.1 s apart need about 2 s, within the limit of 3 s.
    ASSERT_TRUE(RunUntil([&] { return visitors->BotsCount() == 20; }, 3));
    visitors->SetBotsCount(0);  // nobody new comes in while they walk
    // As shoppers back from the pool: their hands have carried a full load before.
    for (Visitor* b : visitors->Bots()) {
        // Filling the hands to their limit and emptying them makes any storage they need grow
        // before the counting starts.
        Give(*b, cola, b->Col()->Limit());
        b->Col()->DeleteAllObjects();
    }
    Steps(int(1.0f / kDt));  // past the first frames of path searches and arrivals
    // Everything that may allocate, such as spawning and the first path searches, has to lie
    // before this line.
    sv::test::AllocationCounter allocations;
    const sv::Vector3 before = visitors->Bots()[0]->transform()->position();
    Steps(int(1.5f / kDt));
    EXPECT_EQ(allocations.Count(), 0u);
    // Without this check, shoppers that stood still would pass the allocation test without proving
    // anything.
    EXPECT_GT(sv::Vector3::Distance(visitors->Bots()[0]->transform()->position(), before), 1)
        << "they were walking";
    EXPECT_EQ(visitors->BotsCount(), 20);
}

}  // namespace
}  // namespace shopvale::test

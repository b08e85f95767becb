// Workers in a small store on a real navigation mesh: the fourteen transitions of their machine
// as a table of situations, cashbox duty (the cashier goes first to a cashbox with shoppers, the
// cashbox-only switch keeps it there, the player taking over releases it, its speed sets the
// scanning pace), hired levels (agent speed and hands limit from the level assets), and whole
// tasks: restocking a shelf from the generator, and taking leftovers to another shelf or the
// trash can.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "characters/visitor.h"
#include "staff_fixture.h"

namespace shopvale::test {
namespace {

// --- The transitions -------------------------------------------------------------------------

enum class W { Idle, GetTask, GoToSource, TakeFromSource, GoToShelf, Place, FindPlace, ManCashbox };

IState* StateOf(const WorkerStateMachine& m, W s) {
    switch (s) {
        case W::Idle:
            return m.Idle();
        case W::GetTask:
            return m.GetTask();
        case W::GoToSource:
            return m.GoToSource();
        case W::TakeFromSource:
            return m.TakeFromSource();
        case W::GoToShelf:
            return m.GoToShelf();
        case W::Place:
            return m.Place();
        case W::FindPlace:
            return m.FindPlaceForLeftovers();
        case W::ManCashbox:
            return m.ManTheCashbox();
    }
    return nullptr;
}

class WorkerTransitions;
using Setup = std::function<void(WorkerTransitions&, Worker&)>;

struct TransitionCase {
    const char* name;
    W from;
    Setup before;  // before the state is entered
    Setup after;   // once it is entered, right before the tick
    W to;
};

class WorkerTransitions : public StaffStoreTest,
                          public ::testing::WithParamInterface<TransitionCase> {
public:
    void Task(Worker& w) {
        w.SetInput(generator);
        w.SetOutput(appleShelf);
    }
    void Carry(Worker& w, CollectibleSO* so, int n) { Fill(w.Col(), so, n); }
    void At(Worker& w, sv::Vector3 p) { w.transform()->SetPosition(p); }
    void Serve(Worker& w) {
        cashbox->AssignWorker(&w);
        w.SetCashbox(cashbox);
    }
};

TEST_P(WorkerTransitions, TheSituationLeadsToTheNextState) {
    const TransitionCase& c = GetParam();
    Fill(generator, apple, 3);
    ASSERT_TRUE(Spawn(workers, 1));
    Worker& w = *workers->Bots()[0];
    WorkerStateMachine& m = *MachineOf(w);
    // A known start: nothing carried, no task, no cashbox.
    m.SetState(m.Idle());
    w.Col()->DeleteAllObjects();
    w.SetInput(nullptr);
    w.SetOutput(nullptr);
    w.SetCashbox(nullptr);
    cashbox->AssignWorker(nullptr);
    if (c.before) c.before(*this, w);
    m.SetState(StateOf(m, c.from));
    if (c.after) c.after(*this, w);
    m.Tick();
    EXPECT_EQ(m.CurrentState(), StateOf(m, c.to)) << "now in " << m.stringState();
}

using T = WorkerTransitions;
const TransitionCase kTransitions[] = {
    {"1_IdleCarryingWithAShelf", W::Idle, nullptr,
     [](T& t, Worker& w) {
         t.Carry(w, t.apple, 1);
         w.SetOutput(t.appleShelf);
     },
     W::FindPlace},
    {"2_IdleActivated", W::Idle, nullptr, [](T& t, Worker& w) { t.Serve(w); }, W::GetTask},
    {"2_IdleNotActivated", W::Idle, nullptr,
     [](T& t, Worker& w) {
         t.Serve(w);
         w.SetBotActive(false);
     },
     W::Idle},
    {"3_GetTaskGotACashbox", W::GetTask, nullptr, [](T& t, Worker& w) { t.Serve(w); },
     W::ManCashbox},
    {"4_GetTaskGotATask", W::GetTask, nullptr, [](T& t, Worker& w) { t.Task(w); }, W::GoToSource},
    {"4_GetTaskHalfATaskWaits", W::GetTask, nullptr,
     [](T& t, Worker& w) { w.SetOutput(t.appleShelf); }, W::GetTask},
    {"5_AnyStateNothingLeft", W::GoToShelf, nullptr, nullptr, W::GetTask},
    {"5_AnyStateBeatsIdle", W::Idle, nullptr, [](T& t, Worker& w) { t.Carry(w, t.apple, 1); },
     W::GetTask},
    {"6_SourceEmptied", W::GoToSource, [](T& t, Worker& w) { t.Task(w); },
     [](T& t, Worker& w) { t.generator->DeleteAllObjects(); }, W::GetTask},
    {"7_SourceReached", W::GoToSource, [](T& t, Worker& w) { t.Task(w); },
     [](T& t, Worker& w) {
         t.At(w, t.generator->WorkerIntPoint() + sv::Vector3{1.4f, 0, 0});
     },
     W::TakeFromSource},
    {"7_SourceNotYetReached", W::GoToSource, [](T& t, Worker& w) { t.Task(w); },
     [](T& t, Worker& w) {
         t.At(w, t.generator->WorkerIntPoint() + sv::Vector3{1.6f, 0, 0});
     },
     W::GoToSource},
    {"8_HandsFull", W::TakeFromSource, [](T& t, Worker& w) { t.Task(w); },
     [](T& t, Worker& w) { t.Carry(w, t.apple, w.Col()->Limit()); }, W::GoToShelf},
    {"8_SourceEmpty", W::TakeFromSource, [](T& t, Worker& w) { t.Task(w); },
     [](T& t, Worker& w) { t.generator->DeleteAllObjects(); }, W::GoToShelf},
    {"8_ShelfWillBeFull", W::TakeFromSource, [](T& t, Worker& w) { t.Task(w); },
     [](T& t, Worker& w) { t.Fill(t.appleShelf, t.apple, t.appleShelf->Limit()); }, W::GoToShelf},
    {"8_StillRoomToTake", W::TakeFromSource, [](T& t, Worker& w) { t.Task(w); }, nullptr,
     W::TakeFromSource},
    {"9_ShelfReached", W::GoToShelf, [](T& t, Worker& w) { t.Task(w); },
     [](T& t, Worker& w) {
         t.Carry(w, t.apple, 1);
         t.At(w, t.appleShelf->WorkerIntPoint());
     },
     W::Place},
    {"10_NothingToPlace", W::GoToShelf, [](T& t, Worker& w) { t.Task(w); }, nullptr, W::GetTask},
    {"10_ShelfFilledMeanwhile", W::GoToShelf, [](T& t, Worker& w) { t.Task(w); },
     [](T& t, Worker& w) {
         t.Carry(w, t.apple, 1);
         t.Fill(t.appleShelf, t.apple, t.appleShelf->Limit());
     },
     W::GetTask},
    {"11_ShelfTakesNotWhatIsCarried", W::Place, [](T& t, Worker& w) { t.Task(w); },
     [](T& t, Worker& w) {
         t.Carry(w, t.cola, 1);
         w.SetOutput(t.appleShelf);
     },
     W::FindPlace},
    {"12_AllPlaced", W::Place, [](T& t, Worker& w) { t.Task(w); },
     [](T& t, Worker& w) { w.SetOutput(t.appleShelf); }, W::GetTask},
    {"12_StillPlacing", W::Place, [](T& t, Worker& w) { t.Task(w); },
     [](T& t, Worker& w) {
         t.Carry(w, t.apple, 2);
         w.SetOutput(t.appleShelf);
     },
     W::Place},
    // (the first tick of Find a place sets the output; here the situation sets it)
    {"13_LeftoverPlaceReached", W::FindPlace, [](T& t, Worker& w) { t.Carry(w, t.cola, 1); },
     [](T& t, Worker& w) {
         w.SetOutput(t.colaShelf);
         t.At(w, t.colaShelf->WorkerIntPoint());
     },
     W::Place},
    {"14_QueueEmpty", W::ManCashbox, [](T& t, Worker& w) { t.Serve(w); }, nullptr, W::Idle},
    {"14_CashboxOnlyStays", W::ManCashbox,
     [](T& t, Worker& w) {
         w.SetCashboxOnly(true);
         t.Serve(w);
     },
     nullptr, W::ManCashbox},
};

INSTANTIATE_TEST_SUITE_P(Table, WorkerTransitions, ::testing::ValuesIn(kTransitions),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Cashbox duty ----------------------------------------------------------------------------

class WorkerCashbox : public StaffStoreTest {
public:
    // A shopper on its way to the cashbox (nobody moves it; it only counts as heading there).
    Visitor* Heading() {
        sv::GameObject* go = engine->scene().CreateGameObject("Shopper");
        Visitor* v = go->AddComponent<Visitor>();
        cashbox->AddVisitorToProjected(v);
        return v;
    }
    bool Manning(const Worker& w) {
        return MachineOf(w)->CurrentState() == MachineOf(w)->ManTheCashbox() &&
               cashbox->Worker() == &w;
    }
};

TEST_F(WorkerCashbox, AHiredWorkersFirstTaskIsACashboxWithShoppers) {
    Fill(generator, apple, 6);
    Heading();
    ASSERT_TRUE(Spawn(workers, 1));
    Worker& w = *workers->Bots()[0];
    ASSERT_TRUE(RunUntil([&] { return Manning(w); }, 30));
    // It walks to the cashier's spot and then the counter can serve.
    ASSERT_TRUE(RunUntil([&] { return cashbox->CanServe(); }, 20));
    EXPECT_EQ(w.GetCashbox(), cashbox);
}

TEST_F(WorkerCashbox, CashboxOnlyTakesAnEmptyCashboxAndStaysThere) {
    struct Case {
        bool cashboxOnly;
        bool mans;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.cashboxOnly ? "cashbox-only" : "plain");
        ASSERT_TRUE(Spawn(workers, 1));
        Worker& w = *workers->Bots()[0];
        w.SetCashboxOnly(c.cashboxOnly);
        Steps(int(5 / kDt));
        EXPECT_EQ(Manning(w), c.mans);
        EXPECT_EQ(cashbox->NeedServant(), !c.mans);
        // The switch off again: with no shoppers the worker leaves and the cashbox is free.
        w.SetCashboxOnly(false);
        Steps(3);
        EXPECT_FALSE(Manning(w));
        EXPECT_EQ(cashbox->Worker(), nullptr);
        EXPECT_EQ(w.GetCashbox(), nullptr);
    }
}

TEST_F(WorkerCashbox, ThePlayerTakingOverReleasesTheCashier) {
    ASSERT_TRUE(Spawn(workers, 1));
    Worker& w = *workers->Bots()[0];
    w.SetCashboxOnly(true);
    ASSERT_TRUE(RunUntil([&] { return Manning(w); }, 30));
    cashbox->OnServiceZoneStay(nullptr, Cashbox::kAttendTime);  // the player stands there
    EXPECT_EQ(cashbox->Worker(), nullptr);
    EXPECT_EQ(w.GetCashbox(), nullptr);
    Steps(1);
    EXPECT_EQ(MachineOf(w)->CurrentState(), MachineOf(w)->GetTask());
    // While the player serves the counter needs nobody, so the worker does not come back.
    Steps(int(2 / kDt));
    EXPECT_EQ(cashbox->Worker(), nullptr);
}

TEST_F(WorkerCashbox, ScanningFollowsTheCashiersSpeed) {
    ASSERT_TRUE(Spawn(workers, 1));
    Worker& w = *workers->Bots()[0];
    w.SetCashboxOnly(true);
    ASSERT_TRUE(RunUntil([&] { return Manning(w); }, 30));
    // Level 0 walks 2.5 plus the template's 0.5.
    EXPECT_FLOAT_EQ(w.NavigationSpeed(), 3.0f);
    EXPECT_FLOAT_EQ(cashbox->SpeedUp(), 2.5f / 3.0f);
    w.ApplySpeedLevel(workers->GetSpeedLevelSO(4));
    EXPECT_FLOAT_EQ(cashbox->SpeedUp(), 2.5f / 4.0f);
}

// --- Levels ------------------------------------------------------------------------------------

TEST_F(StaffStoreTest, AWorkerSpawnsWithTheLevelsOfItsRecord) {
    struct Case {
        WorkerStats stats;
        float speed;  // level value + the template's 0.5
        int carry;
    };
    const Case cases[] = {
        {{0, 0, false}, 3.0f, 3},
        {{1, 2, false}, 3.25f, 7},
        {{4, 4, true}, 4.0f, 12},
        {{9, 9, false}, 3.5f, 4},  // past the lists: the template's own values stay
    };
    ASSERT_TRUE(Spawn(workers, 1));
    Worker& w = *workers->Bots()[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stats._speedLevel << "/" << c.stats._capacityLevel);
        w.Agent()->SetSpeed(3.5f);
        w.Col()->SetMaxObjects(4);
        w.SetStats(c.stats);
        EXPECT_FLOAT_EQ(w.Agent()->speed(), c.speed);
        EXPECT_EQ(w.Col()->Limit(), c.carry);
        EXPECT_EQ(w.CashboxOnly(), c.stats._stayOnCashbox);
        w.UpdateStats();
        EXPECT_EQ(workers->GetStats(w.index), w.Stats());
    }
}

TEST_F(StaffStoreTest, HiringPaysOneStepMoreEachTime) {
    money->RemoveMoney(money->CollectedMoney(), {}, false);
    money->AddMoney(900, {}, /*showNotification=*/false, /*earned=*/false);
    struct Step {
        float price;
        bool hired;
    };
    // 100, 200, 300 paid (600 of 900); then 400 is more than what is left.
    for (const Step s : {Step{100, true}, Step{200, true}, Step{300, true}, Step{400, false}}) {
        const int target = workers->TargetCount();
        EXPECT_FLOAT_EQ(workers->Price(), s.price);
        EXPECT_EQ(workers->IncreasePopulation(), s.hired);
        EXPECT_EQ(workers->TargetCount(), target + (s.hired ? 1 : 0));
    }
    EXPECT_FLOAT_EQ(money->CollectedMoney(), 300);
    ASSERT_TRUE(RunUntil([&] { return workers->BotsCount() == 3; }, 3));
    // One record per spawn, each worker on its own record.
    ASSERT_EQ(workers->GetWorkerStats().size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(workers->Bots()[size_t(i)]->index, i);
}

// --- Whole tasks ------------------------------------------------------------------------------

TEST_F(StaffStoreTest, AWorkerRestocksAShelfFromTheGenerator) {
    ASSERT_TRUE(Spawn(workers, 1));
    ASSERT_TRUE(RunUntil([&] { return appleShelf->Count() >= 3; }, 30)) << appleShelf->Count();
    // Nothing announced is left behind, the cola shelf has no source, and the generator
    // keeps producing.
    ASSERT_TRUE(RunUntil([&] { return appleShelf->IsFull(); }, 60)) << appleShelf->Count();
    Steps(int(2 / kDt));
    EXPECT_TRUE(appleShelf->ProjObjects().empty());
    EXPECT_TRUE(appleShelf->AssignedWorkers().empty());
    EXPECT_EQ(colaShelf->Count(), 0);
    EXPECT_EQ(workers->Bots()[0]->Col()->Count(), 0);
}

TEST_F(StaffStoreTest, LeftoversGoToAShelfThatTakesThemElseToTheTrash) {
    struct Case {
        const char* product;
        Collector* (*place)(StaffStoreTest&);
    };
    const Case cases[] = {
        {"product.cola", [](StaffStoreTest& t) -> Collector* { return t.colaShelf; }},
        {"product.cereal",
         [](StaffStoreTest& t) -> Collector* { return t.trash; }},  // no shelf takes it
    };
    ASSERT_TRUE(Spawn(workers, 1));
    Worker& w = *workers->Bots()[0];
    WorkerStateMachine& m = *MachineOf(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        CollectibleSO* so = engine->assets().Get<CollectibleSO>(c.product);
        ASSERT_NE(so, nullptr);
        Collector* place = c.place(*this);
        // Carried to the apple shelf, which does not take it (its product changed, say).
        m.SetState(m.GetTask());
        Fill(w.Col(), so, 2);
        w.SetOutput(appleShelf);
        m.SetState(m.Place());
        bool reached = false;
        ASSERT_TRUE(RunUntil(
            [&] {
                reached = reached || place->Count() == 2;
                return w.Col()->Count() == 0;
            },
            30))
            << m.stringState();
        EXPECT_TRUE(reached);
        EXPECT_EQ(appleShelf->Count(), 0);
    }
    // The trash can deletes what it got a second later.
    Steps(int(1.5f / kDt));
    EXPECT_EQ(trash->Count(), 0);
    EXPECT_EQ(colaShelf->Count(), 2);
}

}  // namespace
}  // namespace shopvale::test

namespace shopvale::test {
namespace {

TEST_F(StaffStoreTest, StaffWaitingForWorkAllocateNothingPerFrame) {
    ASSERT_TRUE(Spawn(workers, 3));
    ASSERT_TRUE(Spawn(guards, 2));
    workers->Bots()[2]->SetCashboxOnly(true);
    // The store settles: the apple shelf restocked to the top, the generator full again and
    // every surplus item put away.
    auto settled = [&] {
        for (Worker* w : workers->Bots())
            if (w->Col()->Count() > 0) return false;
        return appleShelf->IsFull() && generator->IsFull() && trash->IsEmpty();
    };
    ASSERT_TRUE(RunUntil(settled, 120));
    Steps(int(2 / kDt));
    sv::test::AllocationCounter allocations;
    Steps(int(3 / kDt));
    EXPECT_EQ(allocations.Count(), 0u);
    EXPECT_EQ(cashbox->Worker(), workers->Bots()[2]);
}

}  // namespace
}  // namespace shopvale::test

// The registry's "where next?" answers with real containers and cashboxes: the worker's restocking
// task (shelf score and trip order, what counts as full, what a source really holds), where a
// carried item goes, the nearest trash can, the shopping list, the shopper's shelf and the
// shopper's and the cashier's checkout, each with its score and its tie order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "products/level_manager.h"
#include "characters/upgrade_levels.h"
#include "characters/visitor.h"
#include "checkout/cashbox.h"
#include "platform/random.h"
#include "products/basic_collector.h"
#include "products/trash_can.h"
#include "store_fixture.h"
#include "store_world.h"

namespace shopvale::test {
namespace {

using sv::Vector3;
using testing::SetField;

// Shared setup for the registry's queries. The random source is seeded, so tests that count random
// draws give the same result on every run.
class AIQueries : public StoreTest {
protected:
    AIQueries() { sv::Random::SetSource(&seeded); }
    // The random source is set through a static call and points at a member of this fixture, so it
    // is taken out before that member is destroyed.
    ~AIQueries() override { sv::Random::SetSource(nullptr); }

    // Describes a container in a test's terms. By default it takes nothing, holds up to four items
    // and is open to neither workers nor shoppers, so a test sets just what matters to it.
    struct Setup {
        Vector3 at{};
        int limit = 4;
        std::vector<CollectibleName> accepts;
        bool requiredFull = false, workersCanTake = false, visitorsCanTake = false;
        Vector3 workerPoint{};  // local; used when separate
        bool separateWorkerPoint = false;
        Vector3 interactionPoint{};  // local
    };
    // The fields are found by their names as strings, so renaming one in the container class also
    // means changing it here; the compiler will not point it out.
    BasicCollector* Make(const std::string& name, const Setup& s) {
        return MakeContainer<BasicCollector>(name, [&](BasicCollector& c) {
            c.transform()->SetPosition(s.at);
            c.maxObjects = s.limit;
            SetField(&c, "_acceptedCollectibles", s.accepts);
            SetField(&c, "_requiredFull", s.requiredFull);
            SetField(&c, "_workersCanTake", s.workersCanTake);
            SetField(&c, "_visitorsCanTake", s.visitorsCanTake);
            SetField(&c, "_separateWorkerPoint", s.separateWorkerPoint);
            SetField(&c, "_localWorkerInteractionPoint", s.workerPoint);
            SetField(&c, "_localInteractionPoint", s.interactionPoint);
        });
    }
    // A shelf that workers should keep full of apples. With the default limit of 4, two apples
    // make it half full, the 0.5 used in the score examples.
    Setup Shelf(Vector3 at, int limit = 4) {
        Setup s;
        s.at = at;
        s.limit = limit;
        s.accepts = {apple->Name()};
        s.requiredFull = true;
        return s;
    }
    // A place workers fetch from. It is not marked as one to be filled, so it cannot become the
    // target of a restocking task itself.
    Setup Source(Vector3 at, std::vector<CollectibleName> accepts) {
        Setup s;
        s.at = at;
        s.limit = 20;
        s.accepts = std::move(accepts);
        s.workersCanTake = true;
        return s;
    }
    Visitor* Shopper() { return scene().CreateGameObject("Shopper")->AddComponent<Visitor>(); }
    // Queued shoppers stand in line, heading ones are still on their way. They are added
    // separately because the queries must count both.
    Cashbox* MakeCashbox(Vector3 at, bool requiresWorker, int queued, int heading) {
        sv::GameObject* go = scene().CreateGameObject("Cashbox");
        go->transform()->SetPosition(at);
        Cashbox* cb = go->AddComponent<Cashbox>();
        cb->Configure(nullptr, nullptr, nullptr, nullptr, requiresWorker);
        for (int i = 0; i < queued; ++i) cb->AddVisitorToQueue(Shopper());
        for (int i = 0; i < heading; ++i) cb->AddVisitorToProjected(Shopper());
        return cb;
    }

    sv::SeededRandomSource seeded{99};
};

// --- The worker's restocking task ---------------------------------------------------------------

struct TaskCase {
    // The two weights scale distance and assigned workers in the shelf score; the last two fields
    // name the shelf to fill and the source to fetch from.
    const char* name;
    float distanceWeight;
    float workerWeight;
    int workersOnFar;
    const char* output;
    const char* input;
};

class WorkerTask : public AIQueries, public ::testing::WithParamInterface<TaskCase> {};

// The worker stands at the origin. Near shelf (2, 0, 0) half full: score 0.5 + 2 d. Far shelf
// (6, 0, 0) empty: score 0 + 6 d + workers w. Source A (1, 0, 3) is the short trip to the near
// shelf, source B (7, 0, 0) to the far one.
TEST_P(WorkerTask, TheShelfWithTheLowestScoreAndTheShortestTripWin) {
    const TaskCase& c = GetParam();
    BasicCollector* nearShelf = Make("Near", Shelf({2, 0, 0}));
    BasicCollector* farShelf = Make("Far", Shelf({6, 0, 0}));
    BasicCollector* a = Make("A", Source({1, 0, 3}, {apple->Name()}));
    BasicCollector* b = Make("B", Source({7, 0, 0}, {apple->Name()}));
    Fill(nearShelf, apple, 2);
    Fill(a, apple, 3);
    Fill(b, apple, 3);
    // Null entries will do because the score uses just the number of assigned workers. They are
    // cleared at the end so that nothing later meets a null worker.
    for (int i = 0; i < c.workersOnFar; ++i) farShelf->AssignedWorkers().push_back(nullptr);
    registry->AssignerDistanceMultiplier = c.distanceWeight;
    registry->AssignerWorkerMultiplier = c.workerWeight;
    Collector *input = nullptr, *output = nullptr;
    ASSERT_TRUE(registry->GetWorkerTaskCollectors({0, 0, 0}, input, output));
    EXPECT_EQ(output->gameObject()->name(), c.output);
    // To Near, walking by A is about 3.2 + 3.2 = 6.3 and by B 7 + 5 = 12. To Far, A gives about
    // 3.2 + 5.8 = 9.0 and B 7 + 1 = 8. Source A is nearer to the worker both times, so expecting B
    // shows that the leg to the shelf counts.
    EXPECT_EQ(input->gameObject()->name(), c.input);
    farShelf->AssignedWorkers().clear();
}

// Near and Far score 0.5 + 2 = 2.5 against 6 in the first case and 0.5 against 0 in the second.
// One worker on Far then adds 1, which loses to 0.5, or 0.25, which still wins.
INSTANTIATE_TEST_SUITE_P(Scores, WorkerTask,
                         ::testing::Values(TaskCase{"DistanceCounts", 1, 1, 0, "Near", "A"},
                                           TaskCase{"FillAloneEmptyWins", 0, 1, 0, "Far", "B"},
                                           TaskCase{"AWorkerThereWeighsOne", 0, 1, 1, "Near", "A"},
                                           TaskCase{"AWeightedWorker", 0, 0.25f, 1, "Far", "B"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AIQueries, AFullShelfIsNoTaskButOneFilledOnlyByIncomingItemsIs) {
    BasicCollector* nearShelf = Make("Near", Shelf({2, 0, 0}));
    BasicCollector* farShelf = Make("Far", Shelf({6, 0, 0}));
    BasicCollector* a = Make("A", Source({1, 0, 3}, {apple->Name()}));
    Fill(a, apple, 6);
    Collector *input = nullptr, *output = nullptr;

    // Near is the closer shelf, but with 4 of 4 items it is left out before scores are compared,
    // so Far is chosen.
    Fill(nearShelf, apple, 4);  // full by count
    ASSERT_TRUE(registry->GetWorkerTaskCollectors({}, input, output));
    EXPECT_EQ(output, farShelf);

    nearShelf->DeleteAllObjects();
    Fill(nearShelf, apple, 2);
    // Two more on their way: it will be full, but it is not yet (score 1 + 2 < 6).
    nearShelf->MutableProjObjects().assign(a->Objects().begin(), a->Objects().begin() + 2);
    ASSERT_TRUE(registry->GetWorkerTaskCollectors({}, input, output));
    EXPECT_EQ(output, nearShelf);
    nearShelf->MutableProjObjects().clear();
}

TEST_F(AIQueries, OnlyWhatASourceHoldsNowCounts) {
    BasicCollector* shelf = Make("Shelf", Shelf({2, 0, 0}));
    // Accepts apples but holds cola alone. At 1 unit from the worker it would beat the truck at
    // 30, so picking the truck proves that contents decide, not what a container accepts.
    BasicCollector* colaOnly = Make("A", Source({1, 0, 0}, {apple->Name(), cola->Name()}));
    Fill(colaOnly, cola, 2);
    Collector *input = nullptr, *output = nullptr;
    // Apples on their way to the near source do not make it a source of apples.
    std::vector<Collectible*> incoming =
        Fill(Make("Truck", Source({30, 0, 0}, {apple->Name()})), apple, 2);
    colaOnly->MutableProjObjects().assign(incoming.begin(), incoming.end());
    ASSERT_TRUE(registry->GetWorkerTaskCollectors({}, input, output));
    EXPECT_EQ(output, shelf);
    EXPECT_EQ(input->gameObject()->name(), "Truck");
    colaOnly->MutableProjObjects().clear();

    // With the sources emptied there is no task although the shelf still needs apples. Both
    // pointers were set by the call before, so finding them null shows that a failed query resets
    // them.
    for (Collector* c : registry->WorkersCanTake()) c->DeleteAllObjects();
    EXPECT_FALSE(registry->GetWorkerTaskCollectors({}, input, output));
    EXPECT_EQ(input, nullptr);
    EXPECT_EQ(output, nullptr);
}

// --- Where a carried item goes, and the trash ---------------------------------------------------

TEST_F(AIQueries, ACarriedItemGoesToTheNearestShelfWithRoomElseToTheTrash) {
    BasicCollector* nearShelf = Make("Near", Shelf({2, 0, 0}, 2));
    BasicCollector* farShelf = Make("Far", Shelf({6, 0, 0}, 2));
    sv::Transform* worker = scene().CreateGameObject("Worker")->transform();
    Collectible* item = Spawn(apple);
    Collectible* colaItem = Spawn(cola);

    EXPECT_EQ(registry->GetWorkerCollectorFor(item, worker), nearShelf);
    EXPECT_EQ(registry->GetWorkerCollectorFor(colaItem, worker), nullptr)
        << "no shelf and no trash";

    TrashCan* bin = MakeContainer<TrashCan>("Bin", [](TrashCan& t) {
        t.transform()->SetPosition({0, 0, 5});
        SetField(&t, "_acceptedAll", true);
        SetField(&t, "_acceptsFallen", true);
    });
    EXPECT_EQ(registry->GetWorkerCollectorFor(colaItem, worker), bin) << "nothing takes it";
    Fill(nearShelf, apple, 1);
    nearShelf->MutableProjObjects().push_back(Spawn(apple));  // will be full
    EXPECT_EQ(registry->GetWorkerCollectorFor(item, worker), farShelf);
    nearShelf->MutableProjObjects().clear();

    BasicCollector* holder = Make("Holder", Source({0, 0, 0}, {apple->Name()}));
    holder->AddCollectible(item, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/true);
    holder->DropAllItems();
    ASSERT_TRUE(item->Fallen());
    EXPECT_EQ(registry->GetWorkerCollectorFor(item, worker), bin) << "a fallen item is trash";
}

// Distances from the origin are 3 for Close, 10 - 9 = 1 for Reach and 1 for Tie. Close would win
// with 0 if its worker point were used. Reach beats Tie because it was added first.
TEST_F(AIQueries, TheNearestTrashCanIsMeasuredFromItsInteractionPoint) {
    sv::Transform* worker = scene().CreateGameObject("Worker")->transform();
    EXPECT_EQ(registry->GetWorkerTrashCan(worker), nullptr);
    auto bin = [&](const char* name, Vector3 at, Vector3 point, Vector3 workerPoint) {
        return MakeContainer<TrashCan>(name, [&](TrashCan& t) {
            t.transform()->SetPosition(at);
            SetField(&t, "_localInteractionPoint", point);
            SetField(&t, "_separateWorkerPoint", true);
            SetField(&t, "_localWorkerInteractionPoint", workerPoint);
        });
    };
    bin("Close", {3, 0, 0}, {}, {-3, 0, 0});  // worker point at the worker's feet
    TrashCan* reach = bin("Reach", {10, 0, 0}, {-9, 0, 0}, {});  // used from 1 unit away
    bin("Tie", {0, 0, 1}, {}, {});                               // as near as Reach, added later
    EXPECT_EQ(registry->GetWorkerTrashCan(worker), reach);
}

// --- The shopper's list and shelf --------------------------------------------------------------

TEST_F(AIQueries, AShoppingListIsDrawnFromTheKindsShelvesOffer) {
    EXPECT_TRUE(registry->GetVisitorRandomAvailableCollectibles(3).empty())
        << "no shopper-facing shelf";
    Setup s;
    s.visitorsCanTake = true;
    s.accepts = {apple->Name(), cola->Name()};
    Make("Fruit", s);
    s.accepts = {cola->Name(), milk->Name()};
    Make("Drinks", s);
    // Four entries on two shelves give three kinds, since cola counts once. Both shelves are
    // empty, so the list comes from what they accept and not from their stock.
    ASSERT_EQ(registry->AvailableCollectibles().size(), 3u);

    struct Case {
        int count;
        size_t size;
    };
    // Zero and negative counts give an empty list. Five items from three kinds work because a kind
    // may be drawn again.
    for (Case c : {Case{0, 0}, Case{-2, 0}, Case{1, 1}, Case{5, 5}})
        EXPECT_EQ(registry->GetVisitorRandomAvailableCollectibles(c.count).size(), c.size)
            << c.count;

    std::map<CollectibleName, int> drawn;
    bool repeated = false;
    for (int i = 0; i < 600; ++i) {
        const std::vector<CollectibleName> list =
            registry->GetVisitorRandomAvailableCollectibles(5);
        std::set<CollectibleName> distinct(list.begin(), list.end());
        repeated = repeated || distinct.size() < list.size();
        for (CollectibleName n : list) ++drawn[n];
    }
    EXPECT_TRUE(repeated);
    ASSERT_EQ(drawn.size(), 3u);
    // 600 lists of 5 make 3000 draws, about 1000 for each of three kinds. If cola counted once per
    // shelf it would get about 1500 and fail.
    for (auto [name, n] : drawn) EXPECT_NEAR(n, 1000, 120) << static_cast<int>(name);
}

TEST_F(AIQueries, TheShopperGetsANonEmptyShelfOfOneOfItsKindsInRandomOrder) {
    Setup s;
    s.visitorsCanTake = true;
    s.limit = 10;
    s.accepts = {apple->Name()};
    BasicCollector* apples1 = Make("Apples1", s);
    BasicCollector* apples2 = Make("Apples2", s);
    s.accepts = {cola->Name()};
    Make("EmptyCola", s);
    Fill(apples1, apple, 2);
    Fill(apples2, apple, 2);

    EXPECT_EQ(registry->VisitorGetCollectorToCollect({}), nullptr);
    EXPECT_EQ(registry->VisitorGetCollectorToCollect({cola->Name(), cola->Name()}), nullptr)
        << "its shelf is empty";
    EXPECT_EQ(registry->VisitorGetCollectorToCollect({melon->Name()}), nullptr)
        << "nobody sells it";

    std::map<Collector*, int> chosen;
    std::set<Collector*> firstListed;
    for (int i = 0; i < 200; ++i) {
        // Cola is wanted first but its shelf is empty, so the query has to move on to apples
        // instead of giving up.
        Collector* c =
            registry->VisitorGetCollectorToCollect({cola->Name(), apple->Name(), apple->Name()});
        ASSERT_TRUE(c == apples1 || c == apples2);
        ++chosen[c];
        firstListed.insert(registry->VisitorsCanTake().front());
    }
    // Two equal shelves should get about 100 of the 200 picks each. The bound of 60 leaves ample
    // room for chance but fails if the first match is always taken.
    EXPECT_GT(chosen[apples1], 60);
    EXPECT_GT(chosen[apples2], 60);
    // All three shelves came first at some time, the empty one included, so callers must not rely
    // on the order of this list.
    EXPECT_EQ(firstListed.size(), 3u) << "the registry's own order is shuffled";
}

// --- Checkouts -----------------------------------------------------------------------------------

struct Box {
    float distance;  // along x from the shopper at the origin
    bool selfService;
    int queued;
    int heading;
};
struct CashboxCase {
    const char* name;
    std::vector<Box> boxes;
    int expected;  // index, -1 for none
};

class ShopperCashbox : public AIQueries, public ::testing::WithParamInterface<CashboxCase> {};

TEST_P(ShopperCashbox, TheLowestScoreWinsAndTiesKeepStartOrder) {
    const CashboxCase& c = GetParam();
    std::vector<Cashbox*> made;
    for (const Box& b : c.boxes)
        made.push_back(MakeCashbox({b.distance, 0, 0}, !b.selfService, b.queued, b.heading));
    engine.Step(0.01f);  // the counters start and register
    // Counters register in the order they were made, so an index into the case's boxes is also the
    // start order that settles ties.
    ASSERT_EQ(registry->Cashboxes().size(), made.size());
    Cashbox* got = registry->VisitorGetCashbox({0, 0, 0});
    EXPECT_EQ(got, c.expected < 0 ? nullptr : made[size_t(c.expected)]);
}

// The score is distance / 100 plus shoppers queued or heading there, less 4 if the counter is
// serving; the lowest wins. With 2 heading against 1 queued at distance 5 it is -1.95 against
// -2.95. An unattended empty counter and a serving one with four shoppers both reach 0.01, so the
// first is taken.
INSTANTIATE_TEST_SUITE_P(
    Scores, ShopperCashbox,
    ::testing::Values(
        CashboxCase{"None", {}, -1},
        // 300 / 100 + 0 = 3 against 0.01 + 3 - 4 = -0.99
        CashboxCase{"ServingWithThreeBeatsFarAndEmpty", {{300, false, 0, 0}, {1, true, 3, 0}}, 1},
        CashboxCase{"HeadingThereCounts", {{5, true, 0, 2}, {5, true, 1, 0}}, 1},
        CashboxCase{"DistanceBreaksNearTies", {{20, true, 1, 0}, {10, true, 1, 0}}, 1},
        CashboxCase{"ServingIsWorthFourShoppers", {{1, false, 0, 0}, {1, true, 4, 0}}, 0},
        CashboxCase{"TiesKeepStartOrder", {{4, true, 1, 1}, {4, true, 2, 0}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct WorkerCashboxCase {
    const char* name;
    int shoppersAtManned;  // the second counter needs a cashier
    bool playerThere;      // the player attends it
    bool stayOnCashbox;
    int shoppersAtSecondManned;
    int expected;  // index among the three counters, -1 for none
};

class CashierCashbox : public AIQueries, public ::testing::WithParamInterface<WorkerCashboxCase> {};

TEST_P(CashierCashbox, TheFirstCounterThatNeedsACashierAndHasShoppers) {
    const WorkerCashboxCase& c = GetParam();
    Cashbox* boxes[3] = {MakeCashbox({0, 0, 0}, false, 2, 0),  // self-service: never needs one
                         MakeCashbox({5, 0, 0}, true, 0, c.shoppersAtManned),
                         MakeCashbox({9, 0, 0}, true, c.shoppersAtSecondManned, 0)};
    // Stands in for the player being at the counter. It is reported before the one short frame, so
    // the counter still counts as attended when the query runs.
    if (c.playerThere) boxes[1]->OnServiceZoneStay(nullptr, 1.0f);
    engine.Step(0.01f);
    WorkerStats stats;
    stats._stayOnCashbox = c.stayOnCashbox;
    // The query gets no position, so distance cannot play a part: the first suitable counter in
    // start order is taken.
    Cashbox* got = registry->WorkerGetCashbox(stats);
    EXPECT_EQ(got, c.expected < 0 ? nullptr : boxes[c.expected]);
}

// The self-service counter has two shoppers in all six cases and is never the answer. A worker set
// to stay on a cashbox goes to the first manned counter even with nobody there; others skip it
// until a shopper is queued or on the way.
INSTANTIATE_TEST_SUITE_P(
    Cases, CashierCashbox,
    ::testing::Values(WorkerCashboxCase{"NoShoppersNoTask", 0, false, false, 0, -1},
                      WorkerCashboxCase{"CashboxOnlyWorkerGoesAnyway", 0, false, true, 0, 1},
                      WorkerCashboxCase{"ShopperOnItsWay", 1, false, false, 0, 1},
                      WorkerCashboxCase{"SecondCounterWithAQueue", 0, false, false, 2, 2},
                      WorkerCashboxCase{"ThePlayerServesThere", 1, true, false, 0, -1},
                      WorkerCashboxCase{"FirstOfTwoInStartOrder", 1, false, false, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shopvale::test

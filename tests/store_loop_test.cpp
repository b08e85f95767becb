// The product flow of a small store, loaded from tests/fixtures/store_loop.json and run headless
// for simulated minutes: a generator makes apples, a courier carries them to a display shelf and
// to a jam kitchen's raw shelf, a shopper empties the display shelf into the trash, and the jam
// leaves the kitchen's output shelf for the trash as well. Every second the test checks that each
// item is held by exactly one container (and parented under it) and that the pool's taken count
// is exactly the held items plus the shelf places; at the end it drains the store and checks that
// every object the pool ever built is back in it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "products/level_manager.h"
#include "platform/engine.h"
#include "platform/pool.h"
#include "products/basic_collector.h"
#include "products/collectible.h"
#include "products/collectible_so.h"
#include "products/generator_shelf.h"
#include "products/hands_collector.h"
#include "products/shelf.h"
#include "products/transformer.h"
#include "products/trash_can.h"
#include "store_world.h"
#include "test_files.h"

namespace shopvale {
namespace {

template <class T>
T* Component(sv::Scene& scene, const char* objectName) {
    sv::GameObject* go = scene.Find(objectName);
    EXPECT_NE(go, nullptr) << objectName;
    T* c = go ? go->GetComponent<T>() : nullptr;
    EXPECT_NE(c, nullptr) << objectName;
    return c;
}

class StoreLoopTest : public ::testing::Test {
protected:
    static constexpr float kDt = 0.02f;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(engine.assets().LoadJson(testing::kTestProducts, "test_products.json", &error))
            << error;
        const std::string json = test::ReadFixture("store_loop.json");
        ASSERT_FALSE(json.empty()) << "fixture missing";
        ASSERT_TRUE(engine.LoadSceneJson(json, "store_loop.json", &error)) << error;
        sv::Scene& s = engine.scene();
        gen = Component<GeneratorShelf>(s, "AppleCrate");
        courier = Component<HandsCollector>(s, "Courier");
        shelf = Component<Shelf>(s, "FruitShelf");
        shopper = Component<HandsCollector>(s, "Shopper");
        kitchen = Component<Transformer>(s, "JamKitchen");
        raw = Component<Shelf>(s, "RawShelf");
        pot = Component<BasicCollector>(s, "Pot");
        jam = Component<Shelf>(s, "JamShelf");
        bin = Component<TrashCan>(s, "TrashCan");
        ASSERT_TRUE(gen && courier && shelf && shopper && kitchen && raw && pot && jam && bin);
        all = {gen, courier, shelf, shopper, raw, pot, jam, bin};

        // Who adds and who removes is fixed by the layout: only production adds to the generator,
        // only the kitchen adds to the jam shelf, only deletion takes out of the bin and the pot.
        gen->ObjectAdded.AddListener([this](int d) {
            if (d > 0) ++produced;
        });
        jam->ObjectAdded.AddListener([this](int d) {
            if (d > 0) ++transformed;
        });
        bin->ObjectAdded.AddListener([this](int d) {
            if (d < 0) ++binned;
        });
        pot->ObjectAdded.AddListener([this](int d) {
            if (d < 0) ++consumed;
        });
        courier->ObjectAdded.AddListener([this](int d) {
            if (d > 0) ++carried;
        });
        shelf->ObjectAdded.AddListener([this](int d) {
            if (d > 0) ++shelved;
        });
        raw->ObjectAdded.AddListener([this](int d) {
            if (d > 0) ++cooked;
        });
    }

    // What the drop zones and the shopper AI do each step: pull one item where a rule allows it.
    void MoveItems() {
        if (collecting) {
            courier->MoveFrom(gen, /*force=*/false, /*playSound=*/true, /*ignoreLimits=*/false);
            if (courier->IsFull()) collecting = false;
        } else {
            raw->MoveFrom(courier, /*force=*/false, /*playSound=*/true, /*ignoreLimits=*/false);
            shelf->MoveFrom(courier, /*force=*/false, /*playSound=*/true, /*ignoreLimits=*/false);
            if (courier->IsEmpty()) collecting = true;
        }
        shopper->MoveFrom(shelf, /*force=*/false, /*playSound=*/true, /*ignoreLimits=*/false);
        bin->MoveFrom(shopper, /*force=*/false, /*playSound=*/true, /*ignoreLimits=*/false);
        bin->MoveFrom(jam, /*force=*/false, /*playSound=*/true, /*ignoreLimits=*/false);
    }

    int Held() const {
        int n = 0;
        for (const Collector* c : all) n += c->Count();
        return n;
    }

    size_t Places() const {
        return shelf->ShelfPlaces().size() + raw->ShelfPlaces().size() + jam->ShelfPlaces().size();
    }

    ::testing::AssertionResult EveryItemHasOneHome() {
        std::vector<const Collector*> listed(all.begin(), all.end());
        auto result = testing::StoreWorld::NothingLeaks(engine.pool(), listed, Places());
        if (!result) return result;
        for (const Collector* c : all)
            for (const Collectible* item : c->Objects())
                if (!item->transform()->IsChildOf(c->transform()) ||
                    !item->gameObject()->activeInHierarchy())
                    return ::testing::AssertionFailure() << "an item of " << c->gameObject()->name()
                                                         << " is not in its scene subtree";
        return ::testing::AssertionSuccess();
    }

    // Items made = items deleted + items held: nothing appears or vanishes outside the rules.
    ::testing::AssertionResult ItemsAreConserved() const {
        if (produced + transformed == binned + consumed + Held())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "made " << produced << " + " << transformed << ", deleted " << binned << " + "
               << consumed << ", held " << Held();
    }

    // Every object the pool built, in the pool or out of it: built = free + taken, per template.
    ::testing::AssertionResult PoolAccountsForEverything(sv::Prefab* prefab, size_t expectTaken) {
        std::vector<sv::PoolMember*> members;
        engine.scene().FindObjectsOfType(members, true);
        size_t built = 0, taken = 0;
        for (sv::PoolMember* m : members)
            if (m->prefab == prefab) {
                ++built;
                if (m->taken) ++taken;
            }
        if (taken != expectTaken)
            return ::testing::AssertionFailure() << taken << " taken, expected " << expectTaken;
        if (built != engine.pool().FreeCount(prefab) + taken)
            return ::testing::AssertionFailure()
                   << built << " built, " << engine.pool().FreeCount(prefab) << " free, " << taken
                   << " taken";
        return ::testing::AssertionSuccess();
    }

    size_t BuiltCount(sv::Prefab* prefab) {
        std::vector<sv::PoolMember*> members;
        engine.scene().FindObjectsOfType(members, true);
        size_t built = 0;
        for (sv::PoolMember* m : members) built += m->prefab == prefab ? 1 : 0;
        return built;
    }

    sv::Engine engine;
    GeneratorShelf* gen = nullptr;
    HandsCollector* courier = nullptr;
    Shelf* shelf = nullptr;
    HandsCollector* shopper = nullptr;
    Transformer* kitchen = nullptr;
    Shelf* raw = nullptr;
    BasicCollector* pot = nullptr;
    Shelf* jam = nullptr;
    TrashCan* bin = nullptr;
    std::vector<Collector*> all;
    bool collecting = true;
    int produced = 0, transformed = 0, binned = 0, consumed = 0;
    int carried = 0, shelved = 0, cooked = 0;
};

TEST_F(StoreLoopTest, ProductsFlowForMinutesWithoutLeaks) {
    ASSERT_EQ(shelf->Limit(), 6);
    ASSERT_EQ(raw->Limit(), 4);
    ASSERT_EQ(jam->Limit(), 4);
    ASSERT_EQ(LevelManager::I()->All().size(), all.size())
        << "every container registered from the file";

    constexpr int kSeconds = 180;
    constexpr int kFramesPerSecond = 50;
    size_t appleBuiltAtOneMinute = 0, jamBuiltAtOneMinute = 0;
    sv::Prefab* applePrefab = gen->MainCollectible()->Collectible();
    sv::Prefab* jamPrefab = kitchen->TransformedCollectible()->Collectible();
    for (int second = 1; second <= kSeconds; ++second) {
        for (int f = 0; f < kFramesPerSecond; ++f) {
            MoveItems();
            engine.Step(kDt);
        }
        ASSERT_TRUE(EveryItemHasOneHome()) << "at " << second << " s";
        ASSERT_TRUE(ItemsAreConserved()) << "at " << second << " s";
        EXPECT_EQ(LevelManager::I()->AvailableCollectiblesCounter(), shelf->Count())
            << "at " << second << " s";
        if (second == 60) {
            appleBuiltAtOneMinute = BuiltCount(applePrefab);
            jamBuiltAtOneMinute = BuiltCount(jamPrefab);
        }
    }

    // The pace: the courier loads 4 apples (about 0.28 s each), unloads them at the shelves'
    // 0.2 s readiness, and the shopper and the kitchen keep room free. Well over one apple a
    // second gets made, and the kitchen (one jam per second plus two ticks) is kept busy.
    EXPECT_GT(produced, kSeconds);
    EXPECT_GT(carried, kSeconds);
    EXPECT_GT(shelved, kSeconds / 2);
    EXPECT_GT(cooked, kSeconds / 2);
    EXPECT_GT(transformed, kSeconds / 2);
    EXPECT_GT(binned, kSeconds);
    EXPECT_EQ(consumed, transformed) << "one jam for every apple cooked";

    // Items are reused: after the first minute the pool builds nothing more.
    EXPECT_EQ(BuiltCount(applePrefab), appleBuiltAtOneMinute);
    EXPECT_EQ(BuiltCount(jamPrefab), jamBuiltAtOneMinute);

    // Close the store: no more production, everything ends in the trash and back in the pool.
    gen->SetEnabled(false);
    for (int f = 0; f < 30 * kFramesPerSecond; ++f) {
        courier->MoveFrom(gen, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
        for (Collector* from : {static_cast<Collector*>(courier), static_cast<Collector*>(shelf),
                                static_cast<Collector*>(shopper), static_cast<Collector*>(jam)})
            bin->MoveFrom(from, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
        engine.Step(kDt);
    }
    EXPECT_EQ(Held(), 0) << "the kitchen cooked what it had and the bin emptied itself";
    EXPECT_TRUE(ItemsAreConserved());
    EXPECT_TRUE(PoolAccountsForEverything(applePrefab, 0));
    EXPECT_TRUE(PoolAccountsForEverything(jamPrefab, 0));
    EXPECT_EQ(engine.pool().TakenCount(), Places()) << "only the shelf places are still out";
}

}  // namespace
}  // namespace shopvale

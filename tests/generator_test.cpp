// Generator shelves: the production cycle (idle -> producing -> idle) at the supply pace up to the
// limit, the marker's timer, the downward stack, and a generator that is locked, switched off or
// refuses its own item.
#include "products/generator_shelf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "products/hands_collector.h"
#include "products/shelf.h"
#include "store_world.h"

namespace shopvale {
namespace {

using testing::RecordingMarker;
using testing::StoreWorld;

// Runs a generator shelf frame by frame and checks when its items appear, where they end up and
// what its marker is told. MakeGenerator configures the shelf on an inactive object and then
// switches it on; the tests advance the world with Step and compare the results with kWaitFrames
// and kCycleFrames. The shelf's state machine tells idle from producing, and the pool's counts
// show whether a copy was lost. The fixture's machine pointer follows the latest generator made,
// so a test reads the state of one generator at a time.
constexpr float kEps = 1e-4f;

// With 0.02 s frames and the default 0.25 s supply time: the wait lasts 13 frames (0.26 s is the
// first frame time at or past 0.25 s), one tick returns to idle, the next starts the next item.
constexpr int kWaitFrames = 13;
// 13 + 2 = 15, so when the first tick starts a cycle the items appear in frames 14, 29, 44 and so
// on. The running times in the tests are built from this value.
constexpr int kCycleFrames = kWaitFrames + 2;

class GeneratorTest : public ::testing::Test, public StoreWorld {
protected:
    // The object is switched on last, so that the generator and its machine wake with their
    // settings in place. The centre sits 1.5 above the object, at y 1.5 in the world. A null
    // marker leaves the collector GUI unset.
    GeneratorShelf* MakeGenerator(int limit = 12, float supply = 0.25f, ICollectorMarker* marker = nullptr) {
        sv::GameObject* go = Inactive("Generator");
        go->transform()->SetPosition({2, 0, 3});
        sv::GameObject* center = scene().CreateGameObject("Center", go->transform());
        center->transform()->SetLocalPosition({0, 1.5f, 0});
        auto* gen = go->AddComponent<GeneratorShelf>();
        machine = go->AddComponent<GeneratorStateMachine>();
        gen->generatorObjectsLimit = limit;
        gen->SetSupplyTimer(supply);
        gen->SetCenter(center->transform());
        if (marker) gen->SetCollectorGUI(marker);
        EXPECT_TRUE(gen->SetMainCollectible(Product("test.apple"), true));
        go->SetActive(true);
        return gen;
    }

    // Compares the machine's current state by identity with its own state object. The machine
    // pointer starts null, so it has to be set before this is called.
    bool Idle() const { return machine->CurrentState() == machine->Idle(); }
    bool Producing() const { return machine->CurrentState() == machine->Processing(); }

    GeneratorStateMachine* machine = nullptr;
};

TEST_F(GeneratorTest, ACycleMakesItemsAtTheSupplyPaceUpToTheLimitThenIdles) {
    GeneratorShelf* gen = MakeGenerator();
    EXPECT_EQ(gen->Machine(), machine) << "the generator found the machine on its object";
    EXPECT_TRUE(Idle());
    EXPECT_FALSE(gen->IsProcessing());

    std::vector<int> madeAt;  // frame numbers at which the count went up
    int frame = 0;
    int last = 0;
    while (frame < 400) {
        ++frame;
        Step();
        if (frame == 1) {
            EXPECT_TRUE(Producing()) << "the first tick starts a cycle";
            EXPECT_TRUE(gen->IsProcessing());
        }
        if (gen->Count() != last) {
            ASSERT_EQ(gen->Count(), last + 1) << "one item at a time";
            last = gen->Count();
            madeAt.push_back(frame);
        }
    }
    ASSERT_EQ(madeAt.size(), 12u);
    EXPECT_EQ(madeAt[0], 1 + kWaitFrames);
    for (size_t i = 1; i < madeAt.size(); ++i) EXPECT_EQ(madeAt[i] - madeAt[i - 1], kCycleFrames) << "item " << i;

    EXPECT_EQ(gen->Count(), 12);
    EXPECT_TRUE(gen->IsFull());
    EXPECT_TRUE(Idle()) << "full: waiting for room";
    EXPECT_FALSE(gen->IsProcessing());
    EXPECT_TRUE(StoreWorld::NothingLeaks(pool(), {gen}));

    // The player takes one: the next tick starts a cycle and the generator is full again.
    auto* hands = scene().CreateGameObject("Hands")->AddComponent<HandsCollector>();
    testing::SetField(hands, "_acceptedAll", true);
    ASSERT_NE(hands->MoveFrom(gen, /*force=*/false, /*playSound=*/false, /*ignoreLimits=*/false),
              nullptr);
    Step();
    EXPECT_TRUE(Producing());
    Step(kCycleFrames);
    EXPECT_EQ(gen->Count(), 12);
    Step(3 * kCycleFrames);
    EXPECT_EQ(gen->Count(), 12);
    EXPECT_TRUE(StoreWorld::NothingLeaks(pool(), {gen, hands}));
}

// The name becomes part of the test's name, so it must be unique and free of spaces. expectedMade
// leaves out the items put in beforehand: a limit of 12 with 11 held gives 1.
struct LimitCase {
    const char* name;
    int limit;
    int alreadyHeld;
    int expectedMade;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class GeneratorLimit : public GeneratorTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(GeneratorLimit, MakesItemsOnlyUntilTheLimit) {
    const LimitCase& c = GetParam();
    GeneratorShelf* gen = MakeGenerator(c.limit);
    for (int i = 0; i < c.alreadyHeld; ++i)
        ASSERT_NE(gen->AddCollectible(Spawn("test.apple"), /*force=*/true, /*playSound=*/false,
                                      /*ignoreLimits=*/true),
                  nullptr);
    Step((c.limit + 2) * kCycleFrames);
    EXPECT_EQ(gen->Count(), std::max(c.alreadyHeld, c.limit));
    EXPECT_EQ(static_cast<int>(pool().TakenCount()) - c.alreadyHeld, c.expectedMade);
    EXPECT_TRUE(Idle());
}

INSTANTIATE_TEST_SUITE_P(Generator, GeneratorLimit,
                         ::testing::Values(LimitCase{"EmptyDefaultLimit", 12, 0, 12},
                                           LimitCase{"ElevenOfTwelveMakesOneMore", 12, 11, 1},
                                           LimitCase{"FullMakesNone", 12, 12, 0},
                                           LimitCase{"SmallLimit", 3, 0, 3},
                                           LimitCase{"LimitOne", 1, 0, 1},
                                           LimitCase{"LimitZeroMakesNothing", 0, 0, 0}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

TEST_F(GeneratorTest, TheMarkerTimerRisesDuringACycleAndShowsCompleteWhileIdle) {
    RecordingMarker marker;
    GeneratorShelf* gen = MakeGenerator(1, 0.25f, &marker);
    ASSERT_EQ(marker.timerValues, std::vector<float>{1.0f}) << "idle at set-up: a complete timer";

    Step();  // the cycle starts
    ASSERT_EQ(marker.activations, std::vector<bool>{true});
    EXPECT_EQ(marker.redraws, 1);
    // OnEnter shows 1, then the first tick of the same frame shows the elapsed share.
    ASSERT_EQ(marker.timerValues.size(), 3u);
    EXPECT_EQ(marker.timerValues[1], 1.0f);
    EXPECT_NEAR(marker.timerValues[2], 0.02f / 0.25f, kEps);

    Step(kWaitFrames + 1);  // the item is made, then the machine returns to idle
    EXPECT_EQ(gen->Count(), 1);
    ASSERT_TRUE(Idle());
    // Values while producing: rising, ending just above 1; then 1 on leaving and 1 on idling.
    std::vector<float> producing(marker.timerValues.begin() + 2, marker.timerValues.end() - 2);
    // The values from set-up and from entering the state are cut off in front, the two final ones
    // at the back. What remains is one value for each of the frames 1 to 14.
    ASSERT_EQ(producing.size(), static_cast<size_t>(kWaitFrames + 1));
    EXPECT_TRUE(std::is_sorted(producing.begin(), producing.end()));
    EXPECT_GE(producing.back(), 1.0f);
    // The share may overshoot because the wait ends on a whole frame: in steps of 0.02 / 0.25 =
    // 0.08 the fourteenth value is 1.12, below the allowed 1.16.
    EXPECT_LE(producing.back(), 1.0f + 2 * 0.02f / 0.25f);
    EXPECT_EQ(marker.timerValues[marker.timerValues.size() - 2], 1.0f);
    EXPECT_EQ(marker.timerValues.back(), 1.0f);

    const size_t shown = marker.timerValues.size();
    Step(50);
    EXPECT_EQ(marker.timerValues.size(), shown) << "a full, idle generator leaves its marker alone";
}

TEST_F(GeneratorTest, NewItemsAppearBelowTheCentreAndStackDownwardsNewestOnTop) {
    GeneratorShelf* gen = MakeGenerator(4);
    const sv::Vector3 spawn = gen->SpawnPoint();
    EXPECT_NEAR(spawn.y, 0.5f, kEps) << "one unit below the centre";
    int last = 0;
    // Four items need 14 + 3 * 15 = 59 frames, so 75 are enough. The position is read in the very
    // frame the count rises, before the item has moved off to its place in the stack.
    for (int f = 0; f < 5 * kCycleFrames; ++f) {
        Step();
        if (gen->Count() != last) {
            last = gen->Count();
            Collectible* newest = gen->Objects()[0];
            EXPECT_EQ(newest->transform()->parent(), gen->transform());
            const sv::Vector3 at = newest->transform()->position();
            EXPECT_NEAR(at.x, spawn.x, kEps);
            EXPECT_NEAR(at.y, spawn.y, kEps);
            EXPECT_NEAR(at.z, spawn.z, kEps);
        }
    }
    ASSERT_EQ(gen->Count(), 4);
    // Another 0.8 s lets the items settle. Their places are local to the generator: index 0, the
    // newest, lies at height 0 and index 3 lies three product heights below it.
    Step(40);
    const float height = Product("test.apple")->Size().y;
    for (int i = 0; i < 4; ++i) {
        const sv::Vector3 local = gen->Objects()[static_cast<size_t>(i)]->transform()->localPosition();
        EXPECT_NEAR(local.y, -height * static_cast<float>(i), 0.02f) << "index " << i;
        EXPECT_NEAR(local.x, 0, 0.02f);
    }
}

// ---------------------------------------------------------------------------------------------
// Locked, switched off, refusing
// ---------------------------------------------------------------------------------------------

TEST_F(GeneratorTest, ALockedGeneratorIsNotTickedAndMakesNothing) {
    GeneratorShelf* gen = MakeGenerator();
    auto* collider = gen->gameObject()->AddComponent<sv::BoxCollider>();
    gen->SetCollider(collider);
    int requests = 0;
    // Counts the requests made for this generator alone. The lambda captures locals by reference,
    // so the listener is removed before they go out of scope.
    const sv::ListenerId id = DisplayUIRequested().AddListener([&](Collector* c, CollectibleSO*) {
        if (c == gen) ++requests;
    });
    gen->Unlock(false);
    EXPECT_FALSE(collider->enabled());
    Step(200);
    EXPECT_EQ(gen->Count(), 0);
    EXPECT_TRUE(Idle());
    gen->Tick();  // even when something else ticks it, a disabled generator's machine stands still
    EXPECT_TRUE(Idle());
    EXPECT_EQ(requests, 0);

    gen->Unlock(true);
    EXPECT_TRUE(collider->enabled());
    EXPECT_EQ(requests, 1);
    Step(1 + kWaitFrames);
    EXPECT_EQ(gen->Count(), 1);
    DisplayUIRequested().RemoveListener(id);
}

TEST_F(GeneratorTest, AWaitAlreadyRunningWhenLockedStillAddsItsItem) {
    GeneratorShelf* gen = MakeGenerator();
    Step(3);
    ASSERT_TRUE(Producing());
    gen->Unlock(false);
    // Three frames have passed, so 13 more lead to frame 16, past the item's due frame 14. The
    // wait does not depend on the machine's ticks, which is why the item arrives although the
    // machine no longer moves.
    Step(kWaitFrames);
    EXPECT_EQ(gen->Count(), 1) << "the running wait completed";
    EXPECT_FALSE(gen->IsProcessing());
    EXPECT_TRUE(Producing()) << "but the machine stands still until unlocked";
    Step(5 * kCycleFrames);
    EXPECT_EQ(gen->Count(), 1);

    gen->Unlock(true);
    // The first tick after unlocking ends the old cycle by going idle. The next one starts a new
    // cycle, whose item comes 13 frames later.
    Step();
    EXPECT_TRUE(Idle());
    Step(1 + kWaitFrames);
    EXPECT_EQ(gen->Count(), 2);
}

TEST_F(GeneratorTest, SwitchingTheObjectOffMidCycleDoesNotJamProduction) {
    GeneratorShelf* gen = MakeGenerator();
    Step(3);
    ASSERT_TRUE(Producing());
    gen->gameObject()->SetActive(false);
    Step(kWaitFrames);
    EXPECT_EQ(gen->Count(), 1);
    EXPECT_FALSE(gen->IsProcessing());
    gen->gameObject()->SetActive(true);
    // These are 47 frames: one to go idle, one to start and 13 to wait give an item in frame 15,
    // and two more follow in frames 30 and 45.
    Step(3 * kCycleFrames + 2);
    EXPECT_EQ(gen->Count(), 4) << "production carries on where it stopped";
    EXPECT_TRUE(StoreWorld::NothingLeaks(pool(), {gen}));
}

TEST_F(GeneratorTest, AnItemTheGeneratorRefusesGoesBackToThePool) {
    GeneratorShelf* gen = MakeGenerator();
    testing::SetField(gen, "_maxCarriedWeight", 0.5f);  // an apple weighs 1
    // A refused item does not raise the count, so the generator never fills and keeps starting
    // cycles. A copy that was not handed back would show as taken, or lead to a second free one.
    Step(5 * kCycleFrames);
    EXPECT_EQ(gen->Count(), 0);
    EXPECT_EQ(pool().TakenCount(), 0u) << "no item left lying about";
    EXPECT_EQ(pool().FreeCount(Product("test.apple")->Collectible()), 1u) << "one copy, reused every cycle";
}

TEST_F(GeneratorTest, WithoutAProductItStaysIdle) {
    sv::GameObject* go = Inactive("Empty generator");
    auto* gen = go->AddComponent<GeneratorShelf>();
    go->AddComponent<GeneratorStateMachine>();
    go->SetActive(true);
    // MakeGenerator is not used here, so the machine pointer is set by hand before Idle reads it.
    // The values checked below are the defaults of a generator left unconfigured.
    machine = go->GetComponent<GeneratorStateMachine>();
    Step(100);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(gen->Count(), 0);
    EXPECT_EQ(gen->Limit(), 12);
    EXPECT_FLOAT_EQ(gen->SupplyTimer(), 0.25f);
    EXPECT_FLOAT_EQ(gen->PriceFactor(), 1.0f);
}

}  // namespace
}  // namespace shopvale

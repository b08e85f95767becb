// Trash cans: every item is deleted (returned to the pool) one second of game time after its own
// arrival, change events for each add and deletion, the registry's trash list and the layout.
#include "products/trash_can.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <vector>

#include "core/game_manager.h"
#include "products/hands_collector.h"
#include "store_world.h"

namespace shopvale {
namespace {

using testing::StoreWorld;

// Combines the store world with a factory for cans, so each test gets its own world and steps its
// game time by hand with Step.
class TrashCanTest : public ::testing::Test, public StoreWorld {
protected:
    // Builds the can on an inactive object and activates it last, so the fields set here are
    // already in place when the component wakes up. The default offset is plain height; the layout
    // test passes its own.
    TrashCan* MakeCan(sv::Vector3 offset = {0, 0.3f, 0}) {
        sv::GameObject* go = Inactive("Trash");
        auto* can = go->AddComponent<TrashCan>();
        testing::SetField(can, "_acceptedAll", true);
        testing::SetField(can, "_acceptsFallen", true);
        testing::SetField(can, "_offsetPoint", offset);
        go->SetActive(true);
        return can;
    }
};

TEST_F(TrashCanTest, IsAnUnlimitedContainerListedAsATrashCan) {
    TrashCan* can = MakeCan();
    EXPECT_EQ(can->Limit(), std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(can->IsTrashCan());
    ASSERT_EQ(levels->TrashCans().size(), 1u);
    EXPECT_EQ(levels->TrashCans()[0], can);
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(can->AddCollectible(Spawn("test.apple"), /*force=*/true, /*playSound=*/false,
                                      /*ignoreLimits=*/false),
                  nullptr);
    EXPECT_EQ(can->DisplayValue(), 5);
    EXPECT_FALSE(can->IsFull());
}

// Items arrive at different moments within one second; each goes one second after its own
// arrival (within a frame), and the pool gets every one of them back.
struct ArrivalCase {
    const char* name;
    // Must be in ascending order and not empty: the test takes back() as the last arrival to
    // decide how long to run.
    std::vector<int> arrivalFrames;  // frame numbers, 0.02 s apart
};

void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }

class TrashCanArrivals : public TrashCanTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(TrashCanArrivals, EachItemIsDeletedOneSecondAfterItsOwnArrival) {
    TrashCan* can = MakeCan();
    const std::vector<int>& arrivals = GetParam().arrivalFrames;
    sv::Prefab* apple = Product("test.apple")->Collectible();

    std::vector<Collectible*> items(arrivals.size(), nullptr);
    std::vector<double> addedAt(arrivals.size(), 0), deletedAt(arrivals.size(), -1);
    std::vector<std::pair<int, int>> changes;  // (count, display value) per OnObjectsChange
    can->OnObjectsChange.AddListener([&](int count, int display) { changes.emplace_back(count, display); });

    const int lastFrame = arrivals.back() + 60;
    for (int frame = 0; frame <= lastFrame; ++frame) {
        for (size_t i = 0; i < arrivals.size(); ++i) {
            if (arrivals[i] != frame) continue;
            items[i] = Spawn("test.apple", {1, 1, 1});
            ASSERT_NE(can->AddCollectible(items[i], /*force=*/true, /*playSound=*/false,
                                          /*ignoreLimits=*/false),
                      nullptr);
            addedAt[i] = sv::Time::time();
        }
        Step();
        for (size_t i = 0; i < items.size(); ++i) {
            if (!items[i] || deletedAt[i] >= 0) continue;
            const auto& held = can->Objects();
            if (std::find(held.begin(), held.end(), items[i]) == held.end()) deletedAt[i] = sv::Time::time();
        }
    }
    for (size_t i = 0; i < items.size(); ++i) {
        ASSERT_GE(deletedAt[i], 0) << "item " << i << " was never deleted";
        const double held = deletedAt[i] - addedAt[i];
        EXPECT_GE(held, 1.0 - 1e-6) << "item " << i << " went too early";
        EXPECT_LE(held, 1.0 + StoreWorld::kDt + 1e-6) << "item " << i << " stayed too long";
        EXPECT_FALSE(items[i]->gameObject()->activeSelf()) << "item " << i << " is parked in the pool";
    }
    EXPECT_EQ(can->Count(), 0);
    EXPECT_EQ(pool().TakenCount(), 0u);
    // Every object built is back in the free list exactly once (a later arrival may reuse one
    // an earlier deletion freed).
    std::vector<Collectible*> distinct = items;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(pool().FreeCount(apple), distinct.size());
    EXPECT_EQ(changes.size(), 2 * arrivals.size()) << "one change per add and one per deletion";
    for (const auto& [count, display] : changes) EXPECT_EQ(count, display);
    EXPECT_EQ(changes.back(), std::make_pair(0, 0));
}

// In the ten-item case the last arrival, frame 45, comes before the first deletion at about frame
// 50, so all ten are held together. In the last case, frames 49, 50 and 51 surround the moment the
// item from frame 0 goes.
INSTANTIATE_TEST_SUITE_P(
    TrashCan, TrashCanArrivals,
    ::testing::Values(ArrivalCase{"One", {0}}, ArrivalCase{"TenWithinOneSecond", {0, 5, 10, 15, 20, 25, 30, 35, 40, 45}},
                      ArrivalCase{"SeveralInOneFrame", {3, 3, 3}},
                      ArrivalCase{"SpreadOverTwoSeconds", {0, 30, 49, 50, 51, 99}}),
    [](const ::testing::TestParamInfo<ArrivalCase>& info) { return info.param.name; });

TEST_F(TrashCanTest, AnItemThatLeftInTheMeantimeIsNotDeleted) {
    TrashCan* can = MakeCan();
    auto* hands = scene().CreateGameObject("Hands")->AddComponent<HandsCollector>();
    testing::SetField(hands, "_acceptedAll", true);
    Collectible* apple = Spawn("test.apple");
    ASSERT_NE(
        can->AddCollectible(apple, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
        nullptr);
    Step(10);
    ASSERT_EQ(hands->MoveFrom(can, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
              apple);
    Step(100);
    EXPECT_EQ(hands->Count(), 1);
    EXPECT_TRUE(apple->gameObject()->activeSelf());
    EXPECT_EQ(pool().TakenCount(), 1u);
}

TEST_F(TrashCanTest, FallenItemsBroughtByHandsAreDeletedToo) {
    TrashCan* can = MakeCan();
    auto* hands = scene().CreateGameObject("Hands")->AddComponent<HandsCollector>();
    testing::SetField(hands, "_acceptedAll", true);
    testing::SetField(hands, "_acceptsFallen", true);
    Collectible* apple = Spawn("test.apple");
    apple->MakeDirty();
    ASSERT_TRUE(apple->Fallen());
    ASSERT_NE(
        hands->AddCollectible(apple, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
        nullptr);
    Step(20);
    ASSERT_EQ(can->MoveFrom(hands, /*force=*/false, /*playSound=*/true, /*ignoreLimits=*/false),
              apple);
    Step(55);
    EXPECT_EQ(can->Count(), 0);
    EXPECT_EQ(pool().TakenCount(), 0u);
}

TEST_F(TrashCanTest, TheNewestItemFliesToTheOffsetPointTheOthersToTwiceIt) {
    const sv::Vector3 offset{0, 0.3f, 0.1f};
    TrashCan* can = MakeCan(offset);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(can->AddCollectible(Spawn("test.apple", {0, 2, 0}), /*force=*/true,
                                      /*playSound=*/false, /*ignoreLimits=*/false),
                  nullptr);
        Step(2);
    }
    Step(40);  // all three still inside their second
    ASSERT_EQ(can->Count(), 3);
    for (size_t i = 0; i < 3; ++i) {
        const sv::Vector3 target = i == 0 ? offset : offset * 2;
        const sv::Vector3 local = can->Objects()[i]->transform()->localPosition();
        EXPECT_NEAR(local.y, target.y, 0.02f) << "index " << i;
        EXPECT_NEAR(local.z, target.z, 0.02f) << "index " << i;
    }
}

TEST_F(TrashCanTest, WhilePausedASecondLastsAHundredTimesLonger) {
    TrashCan* can = MakeCan();
    Collectible* apple = Spawn("test.apple");
    ASSERT_NE(
        can->AddCollectible(apple, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
        nullptr);
    sv::Time::SetTimeScale(GameManager::kPausedTimeScale);
    Step(60);  // 1.2 s of real time, 0.012 s of game time
    EXPECT_EQ(can->Count(), 1);
    sv::Time::SetTimeScale(1);
    Step(51);
    EXPECT_EQ(can->Count(), 0);
}

}  // namespace
}  // namespace shopvale

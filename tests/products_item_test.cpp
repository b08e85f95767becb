// Product items: the code-built template, the resting rotation and its rules, clean/dirty
// states and the physics switch.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/physics/physics.h"
#include "platform/random.h"
#include "store_fixture.h"

namespace shopvale::test {
namespace {

// Fixture for the item tests. They load a definition or use the store's apple, spawn items from it
// and read back collider, body, material and yaw. The random source is global state, so the
// fixture detaches it after each test.
class ItemTest : public StoreTest {
protected:
    // RestingRotationFollowsTheAxisAndAngleRange installs a pointer to a source on its own stack.
    // TearDown also runs after a failed ASSERT has left the test early, so the dangling pointer is
    // dropped on that path too.
    void TearDown() override { sv::Random::SetSource(nullptr); }
};

// The spawn position is the middle of the item's underside. With a height of 0.22, collider and
// mesh are centred 0.11 above the root, so an item placed at y = 2 occupies 2 to 2.22.
TEST_F(ItemTest, TemplateBuildsTheItemAroundItsBottomCentre) {
    std::string error;
    ASSERT_TRUE(engine.assets().LoadJson(R"({ "assets": [
        { "type": "CollectibleSO", "id": "can", "fields": { "_name": 201, "_size": [0.12, 0.22, 0.12],
          "_mesh": "t.mesh" } } ] })", "can.json", &error)) << error;
    auto* can = engine.assets().Get<CollectibleSO>("can");
    // The comparison is by pointer: a second call must return the template built by the first, not
    // an equal copy.
    EXPECT_EQ(can->Collectible(), can->Collectible()) << "one template per definition";

    Collectible* item = can->Spawn({1, 2, 3}, sv::Quaternion::identity());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ColSO(), can);
    EXPECT_EQ(item->transform()->position(), (sv::Vector3{1, 2, 3}));
    EXPECT_EQ(item->transform()->parent(), nullptr);

    auto* box = item->GetComponent<sv::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(item->ItemCollider(), box);
    EXPECT_EQ(box->size(), (sv::Vector3{0.12f, 0.22f, 0.12f}));
    EXPECT_EQ(box->center(), (sv::Vector3{0, 0.11f, 0}));
    EXPECT_FALSE(box->enabled()) << "a held item has no collision";

    auto* body = item->GetComponent<sv::Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(item->ItemRigidbody(), body);
    // An item starts in the held state, kinematic and without gravity, which matches the disabled
    // collider above. ToggleActiveRigidbody changes all three together.
    EXPECT_TRUE(body->isKinematic());
    EXPECT_FALSE(body->useGravity());

    sv::MeshRenderer* renderer = item->MeshRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_NE(renderer->gameObject(), item->gameObject()) << "the renderer is a child";
    EXPECT_EQ(renderer->transform()->localPosition(), (sv::Vector3{0, 0.11f, 0}));
    EXPECT_EQ(renderer->mesh(), can->Mesh());
    EXPECT_EQ(item->MeshFilter(), can->Mesh());
    EXPECT_EQ(renderer->material(), clean);
    EXPECT_FALSE(item->Fallen());
}

// Yaw in [0, 360).
float Yaw(const Collectible* item) {
    // std::fmod keeps the sign of its first argument, so negative yaws need the extra turn: -90
    // stays -90 and becomes 270, while 450 becomes 90.
    float y = std::fmod(item->YAngle().y, 360.0f);
    return y < 0 ? y + 360.0f : y;
}

// Each case spawns 200 items, splits every yaw into the nearest allowed quarter turn plus an
// offset, then checks both parts: all the quarter turns occur, and the offsets stay inside the
// range while nearly filling it.
TEST_F(ItemTest, RestingRotationFollowsTheAxisAndAngleRange) {
    // A fixed seed makes the draws repeatable, so the checks on coverage and spread below do not
    // pass or fail by chance.
    sv::SeededRandomSource source(20261222);
    sv::Random::SetSource(&source);
    struct Case {
        const char* axis;
        float range;
        std::set<int> quarterTurns;  // the quarter turns (degrees) that may show
    };
    // The angle range is applied around each quarter turn, and also when the axis allows no
    // turning: "No" with 15 gives yaws from -15 to 15 around 0.
    const Case cases[] = {
        {"No", 0, {0}},
        {"No", 15, {0}},
        {"TwoWay", 0, {0, 180}},
        {"TwoWay", 10, {0, 180}},
        {"FourWay", 0, {0, 90, 180, 270}},
        {"FourWay", 5, {0, 90, 180, 270}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.axis << " +-" << c.range);
        // Every case needs its own id (kind0, kind1 and so on), so that Get returns the definition
        // with this case's axis and range.
        const std::string id = "kind" + std::to_string(n++);
        std::string error;
        ASSERT_TRUE(engine.assets().LoadJson(
            "{ \"assets\": [ { \"type\": \"CollectibleSO\", \"id\": \"" + id +
                "\", \"fields\": { \"_name\": 501, \"_size\": [1, 1, 1], \"_axis\": \"" + c.axis +
                "\", \"_yAngleRange\": " + std::to_string(c.range) + " } } ] }",
            id + ".json", &error))
            << error;
        auto* so = engine.assets().Get<CollectibleSO>(id);
        std::set<int> seen;
        float lowest = 1e9f, highest = -1e9f;
        for (int i = 0; i < 200; ++i) {
            Collectible* item = Spawn(so);  // 200 distinct objects: none returned to the pool
            const sv::Vector3 e = item->YAngle();
            EXPECT_EQ(e.x, 0);
            EXPECT_EQ(e.z, 0);
            // Nearest allowed quarter turn, and the offset from it.
            int nearest = -1;
            float offset = 1e9f;
            for (int q : c.quarterTurns) {
                // std::remainder gives the signed distance to the nearest full turn, from -180 to
                // 180. A yaw of 355 is therefore -5 from 0, not 355, and is counted for quarter
                // turn 0 instead of 270, from which it is 85 away.
                float d = std::remainder(Yaw(item) - float(q), 360.0f);
                if (std::fabs(d) < std::fabs(offset)) {
                    offset = d;
                    nearest = q;
                }
            }
            EXPECT_LE(std::fabs(offset), c.range + 1e-3f) << "yaw " << e.y;
            seen.insert(nearest);
            lowest = std::min(lowest, offset);
            highest = std::max(highest, offset);
        }
        EXPECT_EQ(seen, c.quarterTurns) << "every quarter turn shows up";
        // The extremes must pass 80 percent of the range on both sides: for 10, one offset below
        // -8 and one above 8. A range of zero must give exact quarter turns, with no tolerance.
        if (c.range > 0) {
            EXPECT_LT(lowest, -c.range * 0.8f) << "the random turn spans the range";
            EXPECT_GT(highest, c.range * 0.8f);
        } else {
            EXPECT_EQ(lowest, 0);
            EXPECT_EQ(highest, 0);
        }
    }
}

// FourWay with a range of 45 can produce a yaw anywhere on the circle, so a rotation drawn afresh
// on reuse would hardly match the first one 20 times in a row.
TEST_F(ItemTest, RestingRotationIsChosenOnceAndKeptAcrossReuse) {
    std::string error;
    ASSERT_TRUE(engine.assets().LoadJson(R"({ "assets": [ { "type": "CollectibleSO", "id": "spin",
        "fields": { "_name": 501, "_size": [1, 1, 1], "_axis": "FourWay", "_yAngleRange": 45 } } ] })",
                                         "spin.json", &error));
    auto* so = engine.assets().Get<CollectibleSO>("spin");
    Collectible* item = Spawn(so);
    const sv::Vector3 yaw = item->YAngle();
    for (int i = 0; i < 20; ++i) {
        sv::ObjectPool::Get().Return(item->gameObject());
        Collectible* again = Spawn(so);
        // This has to hold before the yaw is compared, because a different object would have a
        // rotation of its own.
        ASSERT_EQ(again, item) << "the pool hands the same object out again";
        EXPECT_EQ(again->YAngle(), yaw);
    }
}

TEST_F(ItemTest, PhysicsSwitchTable) {
    struct Case {
        bool value;
        bool makeDirty;
        bool physicsOn;
        bool turnsDirty;
    };
    // makeDirty counts only when physics is switched on. Switching off with makeDirty set leaves a
    // clean item clean.
    const Case cases[] = {
        {true, true, true, true},
        {true, false, true, false},
        {false, true, false, false},
        {false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << c.makeDirty);
        Collectible* item = Spawn(apple);
        // Items from earlier cases are not returned to the pool, so the dirty one from the first
        // case is still listed. Only the growth within a case is checked.
        const size_t dirtyBefore = catalogue->DirtyCollectibles().size();
        item->ToggleActiveRigidbody(c.value, c.makeDirty);
        EXPECT_EQ(item->ItemCollider()->enabled(), c.physicsOn);
        EXPECT_EQ(item->ItemRigidbody()->isKinematic(), !c.physicsOn);
        EXPECT_EQ(item->ItemRigidbody()->useGravity(), c.physicsOn);
        EXPECT_EQ(item->Fallen(), c.turnsDirty);
        EXPECT_EQ(item->MeshRenderer()->material(), c.turnsDirty ? dirty : clean);
        EXPECT_EQ(catalogue->DirtyCollectibles().size(), dirtyBefore + (c.turnsDirty ? 1 : 0));
    }
}

// A binned item no longer lies in the store: it stops counting against the rating at once, and
// is cleaned when the pool hands it out again.
TEST_F(ItemTest, APickedUpDirtyItemStaysDirtyUntilThePoolHandsItOutAgain) {
    Collectible* item = Spawn(apple);
    item->ToggleActiveRigidbody(/*value=*/true, /*makeDirty=*/true);  // falls
    // Picked up by a trash collector.
    item->ToggleActiveRigidbody(/*value=*/false, /*makeDirty=*/true);
    EXPECT_TRUE(item->Fallen());
    EXPECT_FALSE(item->ItemCollider()->enabled());
    EXPECT_EQ(item->MeshRenderer()->material(), dirty);

    EXPECT_EQ(catalogue->DirtyCollectibles().size(), 1u) << "carried dirty: still counted";
    EXPECT_LT(rating->TrashEffector(), 1.0f);
    sv::ObjectPool::Get().Return(item->gameObject());
    EXPECT_TRUE(catalogue->DirtyCollectibles().empty()) << "returned to the pool: no longer counted";
    EXPECT_FLOAT_EQ(rating->TrashEffector(), 1.0f);
    EXPECT_TRUE(item->Fallen());

    ASSERT_EQ(Spawn(apple), item);
    EXPECT_FALSE(item->Fallen());
    EXPECT_EQ(item->MeshRenderer()->material(), clean);
    EXPECT_TRUE(catalogue->DirtyCollectibles().empty());
    EXPECT_FLOAT_EQ(rating->TrashEffector(), 1.0f);
}

TEST_F(ItemTest, DroppingAnAlreadyDirtyItemListsItAgain) {
    Collectible* item = Spawn(apple);
    item->ToggleActiveRigidbody(/*value=*/true, /*makeDirty=*/true);
    item->ToggleActiveRigidbody(/*value=*/false, /*makeDirty=*/true);
    item->ToggleActiveRigidbody(/*value=*/true, /*makeDirty=*/true);
    EXPECT_EQ(catalogue->DirtyCollectibles(), (std::vector<Collectible*>{item, item}));
}

TEST_F(ItemTest, RefreshSetsTheAnimationWindowFromNow) {
    // Moves the clock away from zero, so that a stored end time of now + 0.75 can be told from a
    // bare duration of 0.75.
    Run(1.0);
    Collectible* item = Spawn(apple);
    item->RefreshPositionsUpdater(0.75f);
    EXPECT_NEAR(item->UpdatePositionsUntil(), sv::Time::time() + 0.75, 1e-6);
}

}  // namespace
}  // namespace shopvale::test

// Physics over Bullet, driven through a real Engine stepped at the fixed rate: bodies falling and
// resting, kinematic switches, drag and forces, trigger and collision callbacks (including
// callbacks that deactivate or destroy what they touch), who pairs with whom, ray casts, scene
// reloads and the steady-state allocation budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/reflect.h"
#include "case_names.h"

namespace {

using sv::BoxCollider;
using sv::CapsuleCollider;
using sv::Collider;
using sv::Collision;
using sv::Component;
using sv::GameObject;
using sv::Quaternion;
using sv::RaycastHit;
using sv::Rigidbody;
using sv::SphereCollider;
using sv::Vector3;

constexpr float kDt = 0.02f;  // one fixed step per frame

// Writes every contact callback it hears as "<what> <other object>".
class ContactRecorder : public Component {
public:
    std::vector<std::string> events;
    // A copy of the latest hit only; a later hit overwrites it.
    Collision lastHit;
    std::function<void(ContactRecorder&, Collider&)> onEnter;  // optional reaction

    // Asks for no per-frame or fixed updates. The contact callbacks arrive all the same.
    uint8_t Ticks() const override { return 0; }
    void OnTriggerEnter(Collider& other) override {
        // The event is written down before the reaction runs, so a reaction that deactivates or
        // destroys this object still leaves its Enter in the log.
        events.push_back("enter " + other.gameObject()->name());
        if (onEnter) onEnter(*this, other);
    }
    void OnTriggerStay(Collider& other) override { events.push_back("stay " + other.gameObject()->name()); }
    void OnTriggerExit(Collider& other) override { events.push_back("exit " + other.gameObject()->name()); }
    void OnCollisionEnter(const Collision& c) override {
        events.push_back("hit " + c.collider->gameObject()->name());
        lastHit = c;
    }
    size_t Count(const std::string& line) const { return size_t(std::count(events.begin(), events.end(), line)); }
    // Hands over the events so far and leaves the log empty, so the next check sees only what
    // happened since.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }
};

// Counts callbacks without allocating (for the allocation test).
class ContactCounter : public Component {
public:
    int enter = 0, stay = 0, exit = 0, hit = 0;
    uint8_t Ticks() const override { return 0; }
    void OnTriggerEnter(Collider&) override { ++enter; }
    void OnTriggerStay(Collider&) override { ++stay; }
    void OnTriggerExit(Collider&) override { ++exit; }
    void OnCollisionEnter(const Collision&) override { ++hit; }
};

// Pushes its body with a constant force every fixed step.
class Pusher : public Component {
public:
    Vector3 force{};
    uint8_t Ticks() const override { return kFixedUpdate; }
    // The force is added anew on every fixed step, which keeps the acceleration constant over the
    // whole run.
    void FixedUpdate() override { GetComponent<Rigidbody>()->AddForce(force); }
};

using Log = std::vector<std::string>;

class PhysicsTest : public ::testing::Test {
protected:
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }

    // The position is a world position even when a parent is given, because it is set after
    // parenting. Without a Rigidbody on the object or above it, the collider is static.
    GameObject* Box(const std::string& name, Vector3 pos, Vector3 size = Vector3::one(), bool trigger = false,
                    sv::Transform* parent = nullptr) {
        GameObject* go = scene().CreateGameObject(name, parent);
        go->transform()->SetPosition(pos);
        auto* c = go->AddComponent<BoxCollider>();
        c->SetSize(size);
        c->SetTrigger(trigger);
        return go;
    }

    // Kinematic and gravity are set after the component is added, so the body takes these changes
    // on an object that may already be active.
    Rigidbody* Body(GameObject* go, bool kinematic = false, bool gravity = true) {
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetKinematic(kinematic);
        rb->SetUseGravity(gravity);
        return rb;
    }

    ContactRecorder* Recorder(GameObject* go) { return go->AddComponent<ContactRecorder>(); }

    sv::Scene& scene() { return engine.scene(); }
    sv::PhysicsWorld& world() { return engine.physics(); }

    // Belongs to the fixture, so each test starts with a fresh scene and physics world.
    sv::Engine engine;
};

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// ---------------------------------------------------------------------------------------------
// Bodies: falling, resting, kinematic switches, drag, forces
// ---------------------------------------------------------------------------------------------

class PhysicsBodyTest : public PhysicsTest {
protected:
    void SetUp() override { floor = Box("floor", {0, -0.5f, 0}, {20, 1, 20}); }  // top face at y = 0
    GameObject* floor = nullptr;
};

TEST_F(PhysicsBodyTest, DroppedBoxFallsAtGravityAndComesToRestOnTheFloor) {
    GameObject* box = Box("box", {0, 2.5f, 0});  // bottom face 2 m above the floor
    Rigidbody* rb = Body(box);

    Steps(10);
    // Bullet integrates velocity first: after n steps the drop is g dt^2 n (n + 1) / 2.
    const float dropped = 9.81f * kDt * kDt * 10 * 11 / 2;
    EXPECT_NEAR(box->transform()->position().y, 2.5f - dropped, 0.005f) << "the transform follows the fall";
    // Ten steps of 0.02 s at 9.81 give 1.962 m/s. The drop by then is 9.81 x 0.0004 x 55 = 0.216
    // m, slightly more than the 0.196 m of the continuous formula, because each step moves with
    // the already increased velocity.
    EXPECT_NEAR(rb->velocity().y, -9.81f * kDt * 10, 0.01f);

    Steps(140);  // three seconds in all
    ExpectNear(box->transform()->position(), {0, 0.5f, 0}, 0.02f, "rests on the floor");
    EXPECT_LT(Quaternion::Angle(box->transform()->rotation(), Quaternion::identity()), 1.0f);
    EXPECT_LT(rb->velocity().Magnitude(), 0.05f);
    Steps(100);
    // Sleep needs a spell of rest, so it is checked two seconds after the box was found lying
    // still.
    EXPECT_TRUE(rb->IsSleeping()) << "a body at rest goes to sleep";
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsBodyTest, LandingCallsCollisionEnterOnceOnBothSides) {
    GameObject* box = Box("box", {0, 1.5f, 0});
    Body(box);
    ContactRecorder* boxLog = Recorder(box);
    ContactRecorder* floorLog = Recorder(floor);
    // Three seconds cover the landing and a long rest. Contact that merely continues must not be
    // reported as another hit, so each log holds a single line.
    Steps(150);
    EXPECT_EQ(boxLog->events, (Log{"hit floor"}));
    EXPECT_EQ(floorLog->events, (Log{"hit box"}));
    ExpectNear(boxLog->lastHit.normal, {0, 1, 0}, 0.01f, "the box is pushed up, away from the floor");
    ExpectNear(floorLog->lastHit.normal, {0, -1, 0}, 0.01f, "the floor is pushed down");
    EXPECT_NEAR(boxLog->lastHit.point.y, 0, 0.05f) << "contact on the floor's top face";
    // Each side is given the other's collider, not its own.
    EXPECT_EQ(boxLog->lastHit.collider, floor->GetComponent<Collider>());
}

struct RestCase {
    const char* name;
    // Called after the transform has been scaled, so the shape is created at its final size.
    std::function<void(GameObject*)> addShape;
    Vector3 scale;
    float restHeight;  // centre height once resting on the floor
};

class PhysicsShapeRestTest : public PhysicsBodyTest, public ::testing::WithParamInterface<RestCase> {};

// Each rest height is the distance from the object's origin to the bottom of its scaled shape. A
// box 0.4 high rests at 0.2. A sphere of radius 0.5 scaled by (1, 3, 1) uses the largest axis and
// rests at 1.5. A box whose centre is raised by 0.5 has its bottom at the origin and so rests at
// 0.
TEST_P(PhysicsShapeRestTest, ShapesRestAtTheirScaledSize) {
    const RestCase& c = GetParam();
    GameObject* go = scene().CreateGameObject("item");
    go->transform()->SetPosition({0, 4, 0});
    go->transform()->SetLocalScale(c.scale);
    c.addShape(go);
    Rigidbody* rb = Body(go);
    rb->SetFreezeRotation(true);  // keep capsules standing
    // Four seconds leave ample time to fall from a height of 4 and settle.
    Steps(200);
    EXPECT_NEAR(go->transform()->position().y, c.restHeight, 0.03f);
    EXPECT_LT(Quaternion::Angle(go->transform()->rotation(), Quaternion::identity()), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsShapes, PhysicsShapeRestTest,
    ::testing::Values(
        RestCase{"box", [](GameObject* g) { g->AddComponent<BoxCollider>(); }, {1, 1, 1}, 0.5f},
        RestCase{"box_scaled", [](GameObject* g) { g->AddComponent<BoxCollider>(); }, {2, 2, 2}, 1.0f},
        RestCase{"flat_box",
                 [](GameObject* g) { g->AddComponent<BoxCollider>()->SetSize({1, 0.4f, 1}); }, {1, 1, 1}, 0.2f},
        RestCase{"box_with_centre",
                 [](GameObject* g) { g->AddComponent<BoxCollider>()->SetCenter({0, 0.5f, 0}); }, {1, 1, 1},
                 0.0f},
        RestCase{"sphere", [](GameObject* g) { g->AddComponent<SphereCollider>(); }, {1, 1, 1}, 0.5f},
        RestCase{"sphere_takes_largest_axis", [](GameObject* g) { g->AddComponent<SphereCollider>(); },
                 {1, 3, 1}, 1.5f},
        RestCase{"capsule",
                 [](GameObject* g) {
                     auto* c = g->AddComponent<CapsuleCollider>();
                     c->SetRadius(0.25f);
                     // The height includes the round ends. A capsule 1 high therefore rests with
                     // its centre at 0.5; adding the radius at both ends would make it 0.75.
                     c->SetHeight(1.0f);
                 },
                 {1, 1, 1}, 0.5f},
        RestCase{"capsule_tall", [](GameObject* g) { g->AddComponent<CapsuleCollider>(); }, {1, 0.5f, 1},
                 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsBodyTest, SwitchingKinematicMidFallStopsItAndItFollowsItsTransform) {
    GameObject* box = Box("item", {0, 5, 0});
    Rigidbody* rb = Body(box);
    Steps(20);
    const Vector3 caught = box->transform()->position();
    // Twenty steps drop the box by 9.81 x 0.0004 x 210 = 0.82 m, to about 4.18. The check makes
    // sure it was really falling when it is caught.
    ASSERT_LT(caught.y, 4.5f);

    rb->SetKinematic(true);  // picked up
    rb->SetUseGravity(false);
    Steps(10);
    ExpectNear(box->transform()->position(), caught, 1e-4f, "stays where it was caught");
    // Turning kinematic also has to drop the fall speed, not merely hide it until the body is
    // released.
    EXPECT_LT(rb->velocity().Magnitude(), 1e-4f);

    // Carried by code: the body follows, and it is there for queries at once.
    for (int i = 1; i <= 10; ++i) {
        box->transform()->SetPosition({0.2f * i, 3, 0});
        Steps(1);
        ExpectNear(box->transform()->position(), {0.2f * i, 3, 0}, 1e-5f, "held");
    }
    RaycastHit hit;
    ASSERT_TRUE(sv::Physics::Raycast({2, 10, 0}, Vector3::down(), 20, &hit));
    EXPECT_EQ(hit.collider->gameObject(), box);
    // The held box is centred at y = 3, so its top face is at 3.5, and a ray from y = 10 reaches
    // it after 6.5.
    EXPECT_NEAR(hit.distance, 6.5f, 0.01f);

    // The carry moved the box 0.2 per step, which is 10 m/s. Since it must land at x = 2, directly
    // below the release point, that motion must not turn into a throw.
    rb->SetKinematic(false);  // dropped again
    rb->SetUseGravity(true);
    Steps(150);
    ExpectNear(box->transform()->position(), {2, 0.5f, 0}, 0.03f, "falls from where it was let go");

    rb->SetKinematic(true);  // and picked up once more
    rb->SetUseGravity(false);
    // The move is made after the switch to kinematic, so it is the transform that places the body
    // from here on.
    box->transform()->SetPosition({-1, 2, 0});
    Steps(20);
    ExpectNear(box->transform()->position(), {-1, 2, 0}, 1e-5f, "held again");
}

// A held product: its collider is off and its body kinematic. Bullet does not carry such a
// body (it could touch nothing); it comes back where its transform is, at rest, as soon as it
// has a collider again or turns dynamic, and then pushes, falls and is hit as before.
TEST_F(PhysicsBodyTest, KinematicBodyWithoutCollidersLeavesBulletUntilItHasOneAgain) {
    const size_t baseline = world().objectCount();  // the floor
    GameObject* item = Box("item", {0, 3, 0}, {0.5f, 0.5f, 0.5f});
    Rigidbody* rb = Body(item, /*kinematic=*/true, /*gravity=*/false);
    Collider* collider = item->GetComponent<BoxCollider>();
    EXPECT_EQ(world().objectCount(), baseline + 1);

    collider->SetEnabled(false);  // picked up
    EXPECT_EQ(world().objectCount(), baseline) << "a kinematic body with nothing to touch";
    for (int i = 1; i <= 20; ++i) {  // carried fast: no speed may carry over from this
        item->transform()->SetPosition({0.25f * i, 3, 0});
        Steps(1);
    }
    EXPECT_EQ(world().objectCount(), baseline);
    RaycastHit hit;
    ASSERT_TRUE(sv::Physics::Raycast({5, 10, 0}, Vector3::down(), 20, &hit));
    EXPECT_EQ(hit.collider->gameObject(), floor) << "nothing to hit above the floor";

    collider->SetEnabled(true);  // laid on a shelf, collider on
    EXPECT_EQ(world().objectCount(), baseline + 1);
    ASSERT_TRUE(sv::Physics::Raycast({5, 10, 0}, Vector3::down(), 20, &hit));
    EXPECT_EQ(hit.collider->gameObject(), item);
    EXPECT_LT(rb->velocity().Magnitude(), 1e-4f) << "back in at rest";

    collider->SetEnabled(false);
    rb->SetKinematic(false);  // dropped: falls even before its collider comes back
    rb->SetUseGravity(true);
    EXPECT_EQ(world().objectCount(), baseline + 1);
    Steps(5);
    EXPECT_LT(item->transform()->position().y, 3.0f) << "a dynamic body falls";
    collider->SetEnabled(true);
    Steps(150);
    ExpectNear(item->transform()->position(), {5, 0.25f, 0}, 0.03f, "lands on the floor below");
    rb->SetKinematic(true);  // picked up again, collider still on: stays in the world
    EXPECT_EQ(world().objectCount(), baseline + 1);
}

TEST_F(PhysicsBodyTest, GravityCanBeSwitchedOffAndOnWhileFalling) {
    GameObject* box = Box("item", {0, 5, 0});
    Rigidbody* rb = Body(box);
    Steps(10);
    rb->SetUseGravity(false);
    // Ten steps of falling give about -1.96 m/s. This must hold while gravity is off and reach
    // about -3.92 after ten more steps with it on. From a height of 5 the box stays in the air
    // throughout, so the floor does not disturb the figures.
    const float speed = rb->velocity().y;
    Steps(10);
    EXPECT_NEAR(rb->velocity().y, speed, 1e-4f) << "no gravity: no more acceleration";
    rb->SetUseGravity(true);
    Steps(10);
    EXPECT_NEAR(rb->velocity().y, speed - 9.81f * kDt * 10, 0.01f);
}

TEST_F(PhysicsBodyTest, KinematicBodySweepingThroughPushesADynamicOne) {
    GameObject* crate = Box("crate", {0, 0.5f, 0});
    Body(crate);
    Steps(30);
    GameObject* paddle = Box("paddle", {-3, 0.5f, 0}, {0.5f, 1, 2});
    Body(paddle, /*kinematic=*/true, /*gravity=*/false);
    for (int i = 0; i < 100; ++i) {  // 1.5 m/s along +x for two seconds
        paddle->transform()->Translate({1.5f * kDt, 0, 0});
        Steps(1);
    }
    EXPECT_GT(crate->transform()->position().x, 0.3f) << "pushed along";
    EXPECT_GT(crate->transform()->position().x, paddle->transform()->position().x) << "kept ahead";
}

struct DragCase {
    float drag;
    float speedAfterOneSecond;  // starting at 1 m/s, no gravity
};

class PhysicsDragTest : public PhysicsTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(PhysicsDragTest, DragSlowsAFreeBody) {
    GameObject* go = Box("puck", {0, 10, 0});
    Rigidbody* rb = Body(go, /*kinematic=*/false, /*gravity=*/false);
    rb->SetDrag(GetParam().drag);
    rb->SetVelocity({1, 0, 0});
    Steps(50);
    EXPECT_NEAR(rb->velocity().x, GetParam().speedAfterOneSecond, 0.01f);
    EXPECT_NEAR(rb->velocity().y, 0, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(PhysicsDrag, PhysicsDragTest,
                         ::testing::Values(DragCase{0, 1.0f}, DragCase{1, 0.3715f}, DragCase{5, 0.0085f}),
    [](const auto& info) { return shopvale::test::CaseName("Drag", info.param.drag); });

TEST_F(PhysicsTest, ForceAcceleratesByMass) {
    GameObject* go = Box("sled", {0, 10, 0});
    Rigidbody* rb = Body(go, /*kinematic=*/false, /*gravity=*/false);
    rb->SetMass(2);
    go->AddComponent<Pusher>()->force = {10, 0, 0};
    Steps(50);
    EXPECT_NEAR(rb->velocity().x, 5.0f, 0.05f) << "10 N on 2 kg for one second";
}

TEST_F(PhysicsTest, VelocitySetBeforeTheBodyIsInTheWorldIsKept) {
    GameObject* holder = scene().CreateGameObject("holder");
    holder->SetActive(false);
    GameObject* go = Box("thrown", {0, 10, 0}, Vector3::one(), false, holder->transform());
    Rigidbody* rb = Body(go, /*kinematic=*/false, /*gravity=*/false);
    rb->SetVelocity({0, 0, 3});
    holder->SetActive(true);
    Steps(50);
    EXPECT_NEAR(go->transform()->position().z, 3, 0.01f);
}

struct FreezeCase {
    bool freeze;
    // Whether the box is expected to end at a clearly different angle from the one it started
    // with.
    bool turns;
};

class PhysicsFreezeTest : public PhysicsBodyTest, public ::testing::WithParamInterface<FreezeCase> {};

TEST_P(PhysicsFreezeTest, FreezeRotationKeepsATiltedBoxFromTurning) {
    GameObject* go = Box("tilted", {0, 2, 0});
    // Tilted by 30 degrees, the box lands on an edge. Left free, it rolls onto a face and turns
    // well past the 10 degree limit; frozen, it stays balanced on the edge.
    const Quaternion tilt = Quaternion::Euler(0, 0, 30);
    go->transform()->SetRotation(tilt);
    Rigidbody* rb = Body(go);
    rb->SetFreezeRotation(GetParam().freeze);
    Steps(100);
    const float turned = Quaternion::Angle(go->transform()->rotation(), tilt);
    if (GetParam().turns)
        EXPECT_GT(turned, 10.0f) << "it tips onto a face";
    else
        EXPECT_LT(turned, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(PhysicsFreeze, PhysicsFreezeTest, ::testing::Values(FreezeCase{true, false}, FreezeCase{false, true}),
    [](const auto& info) { return std::string(info.param.freeze ? "Frozen" : "Free"); });

TEST_F(PhysicsBodyTest, CollidersOnChildObjectsJoinTheBody) {
    GameObject* root = scene().CreateGameObject("cart");
    root->transform()->SetPosition({0, 3, 0});
    Rigidbody* rb = Body(root);
    rb->SetFreezeRotation(true);
    // Left and right are given in world positions, which puts them 1 m to either side of the root
    // at the same height. The body exists before its parts do, so these colliders join a body that
    // is already there.
    GameObject* left = Box("left", {-1, 3, 0}, {1, 1, 1}, false, root->transform());
    GameObject* right = Box("right", {1, 3, 0}, {1, 2, 1}, false, root->transform());
    EXPECT_EQ(left->GetComponent<Collider>()->attachedRigidbody(), rb);
    EXPECT_EQ(right->GetComponent<Collider>()->attachedRigidbody(), rb);
    // A collider with no Rigidbody on it or above it reports none.
    EXPECT_EQ(floor->GetComponent<Collider>()->attachedRigidbody(), nullptr);
    Steps(150);
    // The lowest part (the tall right box, bottom 1 m below the root) rests on the floor.
    EXPECT_NEAR(root->transform()->position().y, 1.0f, 0.03f);
    // The left box hangs with its bottom 0.5 m above the floor. Only the frozen rotation keeps the
    // cart from tipping to that side.
    EXPECT_NEAR(left->transform()->position().y, 1.0f, 0.03f) << "children move with the body";
    EXPECT_NEAR(right->transform()->position().x, 1.0f, 0.01f);
}

TEST_F(PhysicsBodyTest, DisablingTheFloorLetsWhatRestsOnItFall) {
    GameObject* box = Box("box", {0, 0.5f, 0});
    Rigidbody* rb = Body(box);
    Steps(200);
    // The box must be asleep first, because the point is that removing its support wakes it. A
    // sleeping body left alone would stay hanging in the air.
    ASSERT_TRUE(rb->IsSleeping());
    floor->GetComponent<Collider>()->SetEnabled(false);
    // Half a second of free fall is about 1.27 m, which takes the centre from 0.5 to well below 0.
    Steps(25);
    EXPECT_LT(box->transform()->position().y, 0.0f) << "woken and falling";
}

TEST_F(PhysicsBodyTest, DisablingTheRigidbodyLeavesItsCollidersStatic) {
    GameObject* box = Box("box", {0, 3, 0});
    Rigidbody* rb = Body(box);
    Steps(5);
    rb->SetEnabled(false);
    // The collider lets go of the disabled body at once, without waiting for a step.
    EXPECT_EQ(box->GetComponent<Collider>()->attachedRigidbody(), nullptr);
    const float y = box->transform()->position().y;
    Steps(20);
    // Compared exactly: with no body in charge, nothing writes this transform.
    EXPECT_EQ(box->transform()->position().y, y) << "a static collider does not fall";
    rb->SetEnabled(true);
    // Enabling the body again takes the collider back out of the static world, and the box falls
    // the rest of the way.
    Steps(100);
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
}

// ---------------------------------------------------------------------------------------------
// Triggers
// ---------------------------------------------------------------------------------------------

class PhysicsTriggerTest : public PhysicsTest {
protected:
    void SetUp() override {
        zone = Box("zone", {0, 0, 0}, {2, 2, 2}, true);
        zoneLog = Recorder(zone);
        mover = Box("mover", {5, 0, 0});
        Body(mover, /*kinematic=*/true, /*gravity=*/false);
        moverLog = Recorder(mover);
        Steps(1);
    }
    GameObject* zone = nullptr;
    GameObject* mover = nullptr;
    ContactRecorder* zoneLog = nullptr;
    ContactRecorder* moverLog = nullptr;
};

TEST_F(PhysicsTriggerTest, EnterOnceThenStayEachStepThenExitWhenTheOtherLeaves) {
    EXPECT_TRUE(zoneLog->events.empty());
    mover->transform()->SetPosition({0.5f, 0, 0});
    Steps(1);
    EXPECT_EQ(zoneLog->Take(), (Log{"enter mover"})) << "the trigger hears about the other collider";
    EXPECT_EQ(moverLog->Take(), (Log{"enter zone"})) << "the other hears about the trigger";
    // The step that reports Enter sends no Stay. Stays begin with the next one, so three more
    // steps give exactly three.
    Steps(3);
    EXPECT_EQ(zoneLog->Take(), (Log{"stay mover", "stay mover", "stay mover"}));
    EXPECT_EQ(moverLog->Take(), (Log{"stay zone", "stay zone", "stay zone"}));
    mover->transform()->SetPosition({5, 0, 0});
    Steps(1);
    EXPECT_EQ(zoneLog->Take(), (Log{"exit mover"}));
    EXPECT_EQ(moverLog->Take(), (Log{"exit zone"}));
    Steps(3);
    EXPECT_TRUE(zoneLog->events.empty());
    EXPECT_TRUE(moverLog->events.empty());
}

TEST_F(PhysicsTriggerTest, TouchingFacesWithoutOverlapIsNotInside) {
    // Contact would be at 1 + 0.5 = 1.5, so this position leaves a small gap. Any skin the library
    // adds around its shapes must not make the trigger fire early.
    mover->transform()->SetPosition({1.5f + 0.005f, 0, 0});  // 5 mm outside the zone's face
    Steps(2);
    EXPECT_TRUE(zoneLog->events.empty());
    mover->transform()->SetPosition({1.5f - 0.02f, 0, 0});  // 2 cm inside
    Steps(1);
    EXPECT_EQ(zoneLog->Take(), (Log{"enter mover"}));
}

struct LeaveCase {
    const char* name;
    // One way of taking the mover's collider out of the physics world. It runs between steps, not
    // inside a callback.
    std::function<void(sv::Scene&, GameObject* leaver)> leave;
};

class PhysicsTriggerLeaveTest : public PhysicsTriggerTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(PhysicsTriggerLeaveTest, LeavingTheWorldEndsThePairWithOneExit) {
    mover->transform()->SetPosition({0.5f, 0, 0});
    Steps(2);
    ASSERT_EQ(zoneLog->Take(), (Log{"enter mover", "stay mover"}));
    const size_t collidersBefore = world().colliderCount();

    GetParam().leave(scene(), mover);
    // The immediate ways end the pair inside leave itself, while a destroyed object or component
    // lives on through this step.
    Steps(1);  // a destroyed object goes at the end of this frame
    // A mover that is still there during the step may add a Stay before its Exit, so the log is
    // not compared whole. What must hold is one Exit, and that it comes last.
    Log heard = zoneLog->Take();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "exit mover"), 1) << "exactly one Exit";
    EXPECT_EQ(heard.back(), "exit mover");
    // Only the mover's own collider has gone; the zone is still there.
    EXPECT_EQ(world().colliderCount(), collidersBefore - 1);
    EXPECT_EQ(world().pairCount(), 0u);
    Steps(3);
    EXPECT_TRUE(zoneLog->events.empty()) << "nothing after the Exit";
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsLeave, PhysicsTriggerLeaveTest,
    ::testing::Values(
        LeaveCase{"object_deactivated", [](sv::Scene&, GameObject* g) { g->SetActive(false); }},
        LeaveCase{"parent_deactivated",
                  [](sv::Scene& s, GameObject* g) {
                      // Deactivating the parent has to reach the child's collider, though the
                      // child itself was never switched off.
                      GameObject* p = s.CreateGameObject("hand");
                      g->transform()->SetParent(p->transform());
                      p->SetActive(false);
                  }},
        LeaveCase{"object_destroyed", [](sv::Scene& s, GameObject* g) { s.Destroy(g); }},
        LeaveCase{"collider_disabled",
                  [](sv::Scene&, GameObject* g) { g->GetComponent<Collider>()->SetEnabled(false); }},
        LeaveCase{"collider_destroyed", [](sv::Scene& s, GameObject* g) { s.Destroy(g->GetComponent<Collider>()); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTriggerTest, SwitchingTheTriggerFlagEndsThePairAndStartsAFreshOne) {
    mover->transform()->SetPosition({0.5f, 0, 0});
    Steps(1);
    zoneLog->Take();
    moverLog->Take();
    // The old pair ends during this call, as both Exits are read before any step. The new pair is
    // only found by the next step.
    mover->GetComponent<Collider>()->SetTrigger(true);  // a trigger on a body still meets the zone
    EXPECT_EQ(zoneLog->Take(), (Log{"exit mover"}));
    EXPECT_EQ(moverLog->Take(), (Log{"exit zone"}));
    Steps(1);
    EXPECT_EQ(zoneLog->Take(), (Log{"enter mover"}));
    EXPECT_EQ(moverLog->Take(), (Log{"enter zone"}));
}

TEST_F(PhysicsTriggerTest, TheTriggerLeavingEndsThePairForTheOtherSide) {
    mover->transform()->SetPosition({0.5f, 0, 0});
    Steps(1);
    moverLog->Take();
    zoneLog->Take();
    // The Exit goes out during this call. The mover is still active and hears it, whereas the zone
    // has just become inactive and does not.
    zone->SetActive(false);
    EXPECT_EQ(moverLog->Take(), (Log{"exit zone"})) << "delivered as the trigger leaves";
    EXPECT_TRUE(zoneLog->events.empty()) << "an inactive object hears nothing";
    zone->SetActive(true);
    Steps(1);
    EXPECT_EQ(moverLog->Take(), (Log{"enter zone"}));
    EXPECT_EQ(zoneLog->Take(), (Log{"enter mover"}));
}

struct SelfCase {
    const char* name;
    bool destroy;  // destroy the object instead of deactivating it
};

class PhysicsTriggerSelfTest : public PhysicsTriggerTest, public ::testing::WithParamInterface<SelfCase> {};

TEST_P(PhysicsTriggerSelfTest, ObjectThatRemovesItselfOnEnterIsSafe) {
    const bool destroy = GetParam().destroy;
    // The mover's reaction removes its own object while the contact callbacks are still being
    // delivered. The flag is captured by value because the function outlives this statement.
    moverLog->onEnter = [destroy](ContactRecorder& self, Collider&) {
        if (destroy)
            self.scene()->Destroy(self.gameObject());
        else
            self.gameObject()->SetActive(false);
    };
    const size_t collidersBefore = world().colliderCount();
    mover->transform()->SetPosition({0.5f, 0, 0});
    Steps(3);
    // The zone heard either nothing (the mover went first) or Enter then Exit; never half.
    const Log heard = zoneLog->Take();
    EXPECT_EQ(zoneLog->Count("stay mover"), 0u);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "enter mover"),
              std::count(heard.begin(), heard.end(), "exit mover"));
    // The mover has left the world in both cases, by the later steps at the latest when it is
    // destroyed.
    EXPECT_EQ(world().colliderCount(), collidersBefore - 1);
    EXPECT_EQ(world().pairCount(), 0u);
    // When the object was destroyed, moverLog and mover went with it, so they may only be read in
    // the deactivating case. There the log ends with the Enter, since an inactive object is not
    // sent the Exit.
    if (!destroy) {
        EXPECT_EQ(moverLog->Take(), (Log{"enter zone"}));
        EXPECT_FALSE(mover->activeInHierarchy());
    }
}

INSTANTIATE_TEST_SUITE_P(PhysicsSelf, PhysicsTriggerSelfTest,
                         ::testing::Values(SelfCase{"deactivates", false}, SelfCase{"destroys", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTriggerTest, TriggerCallbackDeactivatingTheTriggerIsSafe) {
    // Here it is the trigger that disappears in the middle of delivery. It logs its own Enter and
    // then, being inactive, nothing more.
    zoneLog->onEnter = [](ContactRecorder& self, Collider&) { self.gameObject()->SetActive(false); };
    mover->transform()->SetPosition({0.5f, 0, 0});
    Steps(3);
    EXPECT_EQ(zoneLog->Take(), (Log{"enter mover"}));
    // Depending on who is told first, the mover hears either both Enter and Exit or neither. An
    // Enter without its Exit would leave it believing it is still inside.
    const Log heard = moverLog->Take();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "enter zone"),
              std::count(heard.begin(), heard.end(), "exit zone"));
    EXPECT_EQ(world().pairCount(), 0u);
}

TEST_F(PhysicsTest, FallingBodyPassesThroughATriggerZone) {
    GameObject* zone = Box("zone", {0, 0, 0}, {4, 1, 4}, true);
    ContactRecorder* log = Recorder(zone);
    GameObject* ball = scene().CreateGameObject("ball");
    ball->transform()->SetPosition({0, 3, 0});
    // With radius 0.25 against a zone 1 high, the ball overlaps over 1.5 m of its fall. At around
    // 6 to 8 m/s it covers less than 0.2 m a step, so several steps find it inside and at least
    // one Stay is certain.
    ball->AddComponent<SphereCollider>()->SetRadius(0.25f);
    Body(ball);
    Steps(75);  // 1.5 s: about 11 m down, well through
    ASSERT_FALSE(log->events.empty());
    EXPECT_EQ(log->events.front(), "enter ball");
    EXPECT_EQ(log->events.back(), "exit ball");
    EXPECT_EQ(log->Count("enter ball"), 1u);
    EXPECT_EQ(log->Count("exit ball"), 1u);
    EXPECT_GE(log->Count("stay ball"), 1u);
}

TEST_F(PhysicsTest, TriggerHearsTheColliderPartThatEnteredAndTheBodyObjectHearsToo) {
    GameObject* zone = Box("zone", {3, 0, 0}, {1, 1, 1}, true);
    ContactRecorder* zoneLog = Recorder(zone);
    GameObject* cart = scene().CreateGameObject("cart");
    Body(cart, /*kinematic=*/true, /*gravity=*/false);
    ContactRecorder* cartLog = Recorder(cart);
    GameObject* near = Box("near", {0, 0, 0}, Vector3::one(), false, cart->transform());
    GameObject* far = Box("far", {3, 0, 0}, Vector3::one(), false, cart->transform());
    GameObject* own = Box("own", {0, 0, 0}, {3, 3, 3}, true, cart->transform());  // the cart's own trigger
    ContactRecorder* nearLog = Recorder(near);
    ContactRecorder* farLog = Recorder(far);
    ContactRecorder* ownLog = Recorder(own);
    Steps(1);
    EXPECT_EQ(zoneLog->events, (Log{"enter far"})) << "the part inside, not the body's other part";
    EXPECT_EQ(farLog->events, (Log{"enter zone"}));
    EXPECT_TRUE(nearLog->events.empty());
    EXPECT_TRUE(ownLog->events.empty()) << "a body's trigger does not meet its own parts";
    EXPECT_EQ(cartLog->events, (Log{"enter zone"})) << "the body's object hears its part's contacts";
}

// Exact overlap of a trigger with a body's part: the cases put the shapes where their bounding
// boxes meet but the shapes themselves may not (corners, rotated faces, round caps), a few
// centimetres inside or outside. Zone at the origin: box 2 x 2 x 2, sphere radius 1, or upright
// capsule radius 0.5 and height 2. The part sits on a child of a kinematic body, 0.5 m above the
// body's origin: box 1 x 1 x 1, sphere radius 0.5, or capsule radius 0.3 and height 1.8.
// Against a sphere or a capsule a box's edges and corners are rounded by its 4 cm collision
// margin while its faces stay put: the "Rounded" cases sit a few millimetres either side of the
// rounded edge, all of them where the sharp box would already reach the part.
enum class Shape { Box, Sphere, Capsule };

struct OverlapCase {
    const char* name;
    Shape zone;
    float zoneYaw;  // degrees about Y
    Shape part;
    Vector3 at;     // the part's centre
    Vector3 euler;  // the part's rotation, degrees
    bool inside;
};

class PhysicsTriggerOverlapTest : public PhysicsTest, public ::testing::WithParamInterface<OverlapCase> {
protected:
    void AddShape(GameObject* go, Shape s, bool big, bool trigger) {
        Collider* c = nullptr;
        switch (s) {
            case Shape::Box: {
                auto* box = go->AddComponent<BoxCollider>();
                box->SetSize(big ? Vector3{2, 2, 2} : Vector3::one());
                c = box;
                break;
            }
            case Shape::Sphere: {
                auto* sphere = go->AddComponent<SphereCollider>();
                sphere->SetRadius(big ? 1.0f : 0.5f);
                c = sphere;
                break;
            }
            case Shape::Capsule: {
                auto* capsule = go->AddComponent<CapsuleCollider>();
                capsule->SetRadius(big ? 0.5f : 0.3f);
                capsule->SetHeight(big ? 2.0f : 1.8f);
                c = capsule;
                break;
            }
        }
        c->SetTrigger(trigger);
    }
};

TEST_P(PhysicsTriggerOverlapTest, TriggerHearsAPartOnlyWhenTheShapesShareVolume) {
    const OverlapCase& c = GetParam();
    GameObject* zone = scene().CreateGameObject("zone");
    zone->transform()->SetRotation(Quaternion::Euler(0, c.zoneYaw, 0));
    AddShape(zone, c.zone, /*big=*/true, /*trigger=*/true);
    ContactRecorder* zoneLog = Recorder(zone);
    GameObject* body = scene().CreateGameObject("body");
    body->transform()->SetPosition(c.at - Vector3{0, 0.5f, 0});
    Body(body, /*kinematic=*/true, /*gravity=*/false);
    GameObject* part = scene().CreateGameObject("part", body->transform());
    part->transform()->SetLocalPosition({0, 0.5f, 0});
    part->transform()->SetLocalRotation(Quaternion::Euler(c.euler));
    AddShape(part, c.part, /*big=*/false, /*trigger=*/false);
    Steps(2);
    EXPECT_EQ(zoneLog->events, c.inside ? (Log{"enter part", "stay part"}) : Log{});
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsTriggerOverlap, PhysicsTriggerOverlapTest,
    ::testing::Values(
        OverlapCase{"CapsuleAtTheFace", Shape::Box, 0, Shape::Capsule, {1.25f, 0, 0}, {}, true},
        OverlapCase{"CapsuleOffTheFace", Shape::Box, 0, Shape::Capsule, {1.35f, 0, 0}, {}, false},
        OverlapCase{"CapsuleBesideATurnedFace", Shape::Box, 45, Shape::Capsule, {1.2f, 0, 1.2f}, {}, false},
        OverlapCase{"CapsuleAtATurnedCorner", Shape::Box, 45, Shape::Capsule, {1.6f, 0, 0}, {}, true},
        OverlapCase{"LyingCapsuleOnTop", Shape::Box, 0, Shape::Capsule, {0, 1.25f, 0}, {0, 0, 90}, true},
        OverlapCase{"LyingCapsuleAbove", Shape::Box, 0, Shape::Capsule, {0, 1.35f, 0}, {0, 0, 90}, false},
        OverlapCase{"SphereAtAnEdge", Shape::Box, 0, Shape::Sphere, {1.3f, 1.3f, 0}, {}, true},
        OverlapCase{"SphereOffAnEdge", Shape::Box, 0, Shape::Sphere, {1.4f, 1.4f, 0}, {}, false},
        OverlapCase{"CapsuleJustInsideTheFace", Shape::Box, 0, Shape::Capsule, {1.295f, 0, 0}, {}, true},
        OverlapCase{"CapsuleJustOffTheFace", Shape::Box, 0, Shape::Capsule, {1.305f, 0, 0}, {}, false},
        OverlapCase{"CapsuleJustInsideARoundedEdge", Shape::Box, 0, Shape::Capsule, {1.195f, 0, 1.195f}, {}, true},
        OverlapCase{"CapsuleJustOffARoundedEdge", Shape::Box, 0, Shape::Capsule, {1.205f, 0, 1.205f}, {}, false},
        OverlapCase{"SphereJustInsideARoundedEdge", Shape::Box, 0, Shape::Sphere, {1.335f, 1.335f, 0}, {}, true},
        OverlapCase{"SphereJustOffARoundedEdge", Shape::Box, 0, Shape::Sphere, {1.345f, 1.345f, 0}, {}, false},
        OverlapCase{"SphereJustInsideARoundedCorner", Shape::Box, 0, Shape::Sphere, {1.265f, 1.265f, 1.265f}, {}, true},
        OverlapCase{"SphereJustOffARoundedCorner", Shape::Box, 0, Shape::Sphere, {1.28f, 1.28f, 1.28f}, {}, false},
        OverlapCase{"BoxIntoATurnedFace", Shape::Box, 45, Shape::Box, {1.1f, 0, 1.1f}, {}, true},
        OverlapCase{"BoxBesideATurnedFace", Shape::Box, 45, Shape::Box, {1.3f, 0, 1.3f}, {}, false},
        OverlapCase{"TurnedBoxCornerIn", Shape::Box, 0, Shape::Box, {1.6f, 0, 0}, {0, 45, 0}, true},
        OverlapCase{"TiltedBoxesEdgeToEdgeIn", Shape::Box, 45, Shape::Box, {1.0f, 1.2f, 1.0f}, {45, 0, 0}, true},
        OverlapCase{"TiltedBoxesEdgeToEdgeApart", Shape::Box, 45, Shape::Box, {1.25f, 1.3f, 1.25f}, {45, 0, 0}, false},
        OverlapCase{"CapsuleInASphere", Shape::Sphere, 0, Shape::Capsule, {1.25f, 0, 0}, {}, true},
        OverlapCase{"CapsuleOutOfASphere", Shape::Sphere, 0, Shape::Capsule, {1.35f, 0, 0}, {}, false},
        OverlapCase{"SphereInASphere", Shape::Sphere, 0, Shape::Sphere, {1.4f, 0, 0}, {}, true},
        OverlapCase{"SphereOutOfASphere", Shape::Sphere, 0, Shape::Sphere, {1.6f, 0, 0}, {}, false},
        OverlapCase{"CrossingCapsules", Shape::Capsule, 0, Shape::Capsule, {0, 0, 0.75f}, {0, 0, 90}, true},
        OverlapCase{"CapsulesCrossingApart", Shape::Capsule, 0, Shape::Capsule, {0, 0, 0.85f}, {0, 0, 90}, false},
        OverlapCase{"CapsuleOnACapsuleCap", Shape::Capsule, 0, Shape::Capsule, {0, 1.2f, 0}, {0, 0, 90}, true},
        OverlapCase{"CapsuleOverACapsuleCap", Shape::Capsule, 0, Shape::Capsule, {0, 1.35f, 0}, {0, 0, 90}, false},
        OverlapCase{"BoxOnACapsuleCap", Shape::Capsule, 0, Shape::Box, {0, 1.2f, 0}, {}, true},
        OverlapCase{"BoxOverACapsuleCap", Shape::Capsule, 0, Shape::Box, {0, 1.55f, 0}, {}, false},
        OverlapCase{"BoxAtACapsuleSide", Shape::Capsule, 0, Shape::Box, {0.9f, 0, 0}, {}, true},
        OverlapCase{"BoxOffACapsuleSide", Shape::Capsule, 0, Shape::Box, {1.05f, 0, 0}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Who pairs with whom: two overlapping unit boxes of the given kinds, one step.
enum class Kind { Static, StaticTrigger, Kinematic, KinematicTrigger, Dynamic };

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Static: return "Static";
        case Kind::StaticTrigger: return "StaticTrigger";
        case Kind::Kinematic: return "Kinematic";
        case Kind::KinematicTrigger: return "KinematicTrigger";
        case Kind::Dynamic: return "Dynamic";
    }
    return "Unknown";
}

struct PairCase {
    Kind a, b;
    const char* heard;  // what each side hears about the other: "", "enter" or "hit"
};

class PhysicsPairingTest : public PhysicsTest, public ::testing::WithParamInterface<PairCase> {
protected:
    GameObject* Make(const std::string& name, Kind k, Vector3 at) {
        const bool trigger = k == Kind::StaticTrigger || k == Kind::KinematicTrigger;
        GameObject* go = Box(name, at, Vector3::one(), trigger);
        if (k == Kind::Kinematic || k == Kind::KinematicTrigger)
            Body(go, /*kinematic=*/true, /*gravity=*/false);
        if (k == Kind::Dynamic) Body(go, /*kinematic=*/false, /*gravity=*/false);
        return go;
    }
};

TEST_P(PhysicsPairingTest, OnlyPairsWithABodyMeet) {
    const PairCase& c = GetParam();
    GameObject* a = Make("a", c.a, {0, 0, 0});
    // Centres 0.5 apart leave unit boxes overlapping by half, so any pair that is allowed is found
    // in the first step.
    GameObject* b = Make("b", c.b, {0.5f, 0, 0});
    ContactRecorder* aLog = Recorder(a);
    ContactRecorder* bLog = Recorder(b);
    Steps(1);
    const std::string heard = c.heard;
    // Both sides hear the same kind of event, each naming the other. An empty entry in the table
    // means both logs stay empty.
    EXPECT_EQ(aLog->events, heard.empty() ? Log{} : Log{heard + " b"});
    EXPECT_EQ(bLog->events, heard.empty() ? Log{} : Log{heard + " a"});
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsPairing, PhysicsPairingTest,
    ::testing::Values(PairCase{Kind::Static, Kind::Static, ""},
                      PairCase{Kind::StaticTrigger, Kind::Static, ""},
                      PairCase{Kind::StaticTrigger, Kind::StaticTrigger, ""},
                      PairCase{Kind::Kinematic, Kind::Static, ""},
                      PairCase{Kind::Kinematic, Kind::Kinematic, ""},
                      PairCase{Kind::StaticTrigger, Kind::Kinematic, "enter"},
                      PairCase{Kind::KinematicTrigger, Kind::Static, "enter"},
                      PairCase{Kind::KinematicTrigger, Kind::StaticTrigger, "enter"},
                      PairCase{Kind::KinematicTrigger, Kind::KinematicTrigger, "enter"},
                      PairCase{Kind::StaticTrigger, Kind::Dynamic, "enter"},
                      PairCase{Kind::Static, Kind::Dynamic, "hit"},
                      PairCase{Kind::Kinematic, Kind::Dynamic, "hit"},
                      PairCase{Kind::Dynamic, Kind::Dynamic, "hit"}),
    [](const auto& info) {
        return shopvale::test::CaseName(KindName(info.param.a), KindName(info.param.b));
    });

// ---------------------------------------------------------------------------------------------
// Who hears: the world calls a component only for the contact callbacks its class overrides
// ---------------------------------------------------------------------------------------------

// Registered classes (SV_COMPONENT) that override some of the callbacks, writing what they hear.
class StayListener : public Component {
    SV_COMPONENT(StayListener)
public:
    Log heard;
    uint8_t Ticks() const override { return 0; }
    void OnTriggerStay(Collider& other) override { heard.push_back("stay " + other.gameObject()->name()); }
};

class InheritedStayListener : public StayListener {  // hears through its base
    SV_COMPONENT(InheritedStayListener)
};

class HitListener : public Component {
    SV_COMPONENT(HitListener)
public:
    uint8_t Ticks() const override { return 0; }
    void OnCollisionEnter(const Collision&) override {}
};

class Deaf : public Component {
    SV_COMPONENT(Deaf)
public:
    uint8_t Ticks() const override { return 0; }
};

// Derived from a registered class without registering itself: the world cannot see what it
// overrides, so it hears everything.
class UnregisteredListener : public Deaf {
public:
    Log heard;
    void OnTriggerEnter(Collider& other) override { heard.push_back("enter " + other.gameObject()->name()); }
    void OnTriggerStay(Collider& other) override { heard.push_back("stay " + other.gameObject()->name()); }
    void OnTriggerExit(Collider& other) override { heard.push_back("exit " + other.gameObject()->name()); }
};

struct HeardCase {
    const char* name;
    std::function<Component*(GameObject*)> add;
    uint8_t heard;
};

class PhysicsContactsHeardTest : public PhysicsTest, public ::testing::WithParamInterface<HeardCase> {};

TEST_P(PhysicsContactsHeardTest, AClassHearsTheCallbacksItOverrides) {
    Component* c = GetParam().add(scene().CreateGameObject("holder"));
    EXPECT_EQ(int(c->contactsHeard()), int(GetParam().heard));
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsContactsHeard, PhysicsContactsHeardTest,
    ::testing::Values(
        HeardCase{"Silent", [](GameObject* go) -> Component* { return go->AddComponent<Deaf>(); }, 0},
        HeardCase{"StayOnly", [](GameObject* go) -> Component* { return go->AddComponent<StayListener>(); },
                  Component::kTriggerStay},
        HeardCase{"StayThroughItsBase",
                  [](GameObject* go) -> Component* { return go->AddComponent<InheritedStayListener>(); },
                  Component::kTriggerStay},
        HeardCase{"CollisionOnly", [](GameObject* go) -> Component* { return go->AddComponent<HitListener>(); },
                  Component::kCollisionEnter},
        HeardCase{"UnregisteredSubclass",
                  [](GameObject* go) -> Component* { return go->AddComponent<UnregisteredListener>(); },
                  Component::kAllContacts},
        HeardCase{"Unregistered", [](GameObject* go) -> Component* { return go->AddComponent<ContactRecorder>(); },
                  Component::kAllContacts},
        HeardCase{"Collider", [](GameObject* go) -> Component* { return go->AddComponent<BoxCollider>(); }, 0},
        HeardCase{"Rigidbody", [](GameObject* go) -> Component* { return go->AddComponent<Rigidbody>(); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A zone and a kinematic box, each with a silent component; one listener joins one side. The box
// walks in, stays two steps and walks out.
struct ListenerCase {
    const char* name;
    bool onZone;  // the listener's side: the zone, or the box
    int kind;     // 0 StayListener, 1 InheritedStayListener, 2 UnregisteredListener
    Log heard;
};

class PhysicsListenerTest : public PhysicsTest, public ::testing::WithParamInterface<ListenerCase> {};

TEST_P(PhysicsListenerTest, AListenerOnOneSideHearsWhatItOverrides) {
    const ListenerCase& c = GetParam();
    GameObject* zone = Box("zone", {0, 0, 0}, {2, 2, 2}, true);
    zone->AddComponent<Deaf>();
    GameObject* box = Box("box", {5, 0, 0});
    Body(box, /*kinematic=*/true, /*gravity=*/false);
    box->AddComponent<Deaf>();
    GameObject* side = c.onZone ? zone : box;
    const Log* heard = nullptr;
    switch (c.kind) {
        case 0: heard = &side->AddComponent<StayListener>()->heard; break;
        case 1: heard = &side->AddComponent<InheritedStayListener>()->heard; break;
        default: heard = &side->AddComponent<UnregisteredListener>()->heard; break;
    }
    Steps(1);
    box->transform()->SetPosition({0.5f, 0, 0});
    Steps(3);
    box->transform()->SetPosition({5, 0, 0});
    Steps(2);
    EXPECT_EQ(*heard, c.heard);
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsListener, PhysicsListenerTest,
    ::testing::Values(ListenerCase{"StayOnTheZone", true, 0, {"stay box", "stay box"}},
                      ListenerCase{"StayOnTheBox", false, 0, {"stay zone", "stay zone"}},
                      ListenerCase{"StayThroughItsBaseOnTheBox", false, 1, {"stay zone", "stay zone"}},
                      ListenerCase{"EverythingOnTheZone", true, 2, {"enter box", "stay box", "stay box", "exit box"}},
                      ListenerCase{"EverythingOnTheBox", false, 2, {"enter zone", "stay zone", "stay zone", "exit zone"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A pair nobody hears is still a pair: a listener that joins while the shapes overlap hears it
// stay and end, not begin, wherever it joins: the zone, the box (a part of a body on its parent
// object) or the body's object.
enum class Joins { Zone, Part, BodyObject };

class PhysicsLateListenerTest : public PhysicsTest, public ::testing::WithParamInterface<Joins> {};

TEST_P(PhysicsLateListenerTest, AListenerJoiningAPairNobodyHeardHearsItStayAndEnd) {
    GameObject* zone = Box("zone", {0, 0, 0}, {2, 2, 2}, true);
    zone->AddComponent<Deaf>();
    GameObject* cart = scene().CreateGameObject("cart");
    cart->transform()->SetPosition({0.5f, 0, 0});
    Body(cart, /*kinematic=*/true, /*gravity=*/false);
    cart->AddComponent<Deaf>();
    GameObject* box = Box("box", {0.5f, 0, 0}, Vector3::one(), false, cart->transform());
    box->AddComponent<Deaf>();
    Steps(2);
    GameObject* joins = GetParam() == Joins::Zone ? zone : GetParam() == Joins::Part ? box : cart;
    auto* late = joins->AddComponent<UnregisteredListener>();
    Steps(1);
    cart->transform()->SetPosition({5, 0, 0});
    Steps(1);
    const std::string other = GetParam() == Joins::Zone ? "box" : "zone";
    EXPECT_EQ(late->heard, (Log{"stay " + other, "exit " + other}));
}

INSTANTIATE_TEST_SUITE_P(PhysicsLateListener, PhysicsLateListenerTest,
                         ::testing::Values(Joins::Zone, Joins::Part, Joins::BodyObject),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Joins::Zone: return std::string("Zone");
                                 case Joins::Part: return std::string("Part");
                                 case Joins::BodyObject: return std::string("BodyObject");
                             }
                             return std::string("Unknown");
                         });

// ---------------------------------------------------------------------------------------------
// Ray casts
// ---------------------------------------------------------------------------------------------

class PhysicsRaycastTest : public PhysicsTest {
protected:
    void SetUp() override {
        Box("zone", {2, 0, 0}, {1, 1, 1}, true);  // faces at x = 1.5 and 2.5
        Box("near", {5, 0, 0});                    // faces at x = 4.5 and 5.5
        Box("far", {10, 0, 0}, {1, 4, 4});
        GameObject* ball = scene().CreateGameObject("ball");
        ball->transform()->SetPosition({0, 5, 0});
        ball->AddComponent<SphereCollider>()->SetRadius(1);
        GameObject* crate = scene().CreateGameObject("crate");  // a body with a part below it
        crate->transform()->SetPosition({0, 0, 6});
        Body(crate, /*kinematic=*/true, /*gravity=*/false);
        Box("crate_part", {0, 0, 6}, {2, 2, 2}, false, crate->transform());
    }
};

struct RayCase {
    const char* name;
    Vector3 origin, direction;
    float maxDistance;
    bool hitTriggers;
    // An empty name also decides the expected return value, and for such a case the distance and
    // normal are not looked at.
    const char* expected;  // object hit, or "" for a miss
    float distance;
    Vector3 normal;
};

class PhysicsRaycastTableTest : public PhysicsRaycastTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(PhysicsRaycastTableTest, HitsTheNearestColliderWithinReach) {
    const RayCase& c = GetParam();
    RaycastHit hit;
    const bool any = sv::Physics::Raycast(c.origin, c.direction, c.maxDistance, &hit, c.hitTriggers);
    const std::string expected = c.expected;
    // Asserted so that a wrong miss ends the test here, before the collider of an unfilled hit is
    // used.
    ASSERT_EQ(any, !expected.empty());
    EXPECT_EQ(sv::Physics::Raycast(c.origin, c.direction, c.maxDistance, nullptr, c.hitTriggers), any)
        << "the hit record is optional";
    if (!any) return;
    EXPECT_EQ(hit.collider->gameObject()->name(), expected);
    EXPECT_NEAR(hit.distance, c.distance, 0.01f);
    ExpectNear(hit.normal, c.normal, 0.01f, "normal");
    // The direction is normalised because distance is measured in world units and not in multiples
    // of the direction. A ray along (3, 0, 0) must still report 4.5.
    const Vector3 along = c.origin + c.direction.Normalized() * c.distance;
    ExpectNear(hit.point, along, 0.01f, "point");
}

constexpr float kInf = std::numeric_limits<float>::infinity();

// The near box's face is at 5 - 0.5 = 4.5, so a reach of 4.4 misses it and 4.6 finds it. A ray
// that starts inside the near box ignores that box and meets the far one at 9.5 - 5 = 4.5. Coming
// from x = 20, the far box's other face at 10.5 is 9.5 away. A zero direction or zero reach is
// simply a miss.
INSTANTIATE_TEST_SUITE_P(
    PhysicsRays, PhysicsRaycastTableTest,
    ::testing::Values(
        RayCase{"skips_triggers", {0, 0, 0}, {1, 0, 0}, 100, false, "near", 4.5f, {-1, 0, 0}},
        RayCase{"hits_triggers_when_asked", {0, 0, 0}, {1, 0, 0}, 100, true, "zone", 1.5f, {-1, 0, 0}},
        RayCase{"misses_beyond_reach", {0, 0, 0}, {1, 0, 0}, 4.4f, false, "", 0, {}},
        RayCase{"just_within_reach", {0, 0, 0}, {1, 0, 0}, 4.6f, false, "near", 4.5f, {-1, 0, 0}},
        RayCase{"infinite_reach", {0, 0, 0}, {1, 0, 0}, kInf, false, "near", 4.5f, {-1, 0, 0}},
        RayCase{"direction_not_unit", {0, 0, 0}, {3, 0, 0}, 100, false, "near", 4.5f, {-1, 0, 0}},
        RayCase{"from_the_other_side", {20, 0, 0}, {-1, 0, 0}, 100, false, "far", 9.5f, {1, 0, 0}},
        RayCase{"nothing_that_way", {0, 0, 0}, {-1, 0, 0}, 100, false, "", 0, {}},
        RayCase{"sphere", {0, 0, 0}, {0, 1, 0}, 100, false, "ball", 4, {0, -1, 0}},
        RayCase{"part_of_a_body", {0, 0, 0}, {0, 0, 1}, 100, false, "crate_part", 5, {0, 0, -1}},
        RayCase{"starts_inside_a_collider", {5, 0, 0}, {1, 0, 0}, 100, false, "far", 4.5f, {-1, 0, 0}},
        RayCase{"zero_direction", {0, 0, 0}, {0, 0, 0}, 100, false, "", 0, {}},
        RayCase{"zero_reach", {0, 0, 0}, {1, 0, 0}, 0, false, "", 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsRaycastTest, SeesCollidersAsTheyAreNow) {
    GameObject* near = scene().Find("near");
    // Each change below is followed directly by a cast, so the query itself must pick up moved,
    // resized and scaled colliders instead of relying on the next step. With the centre at 7 and a
    // half width of 0.5 the face is at 6.5.
    near->transform()->SetPosition({7, 0, 0});  // no step in between
    RaycastHit hit;
    ASSERT_TRUE(sv::Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, &hit));
    EXPECT_EQ(hit.collider->gameObject(), near);
    EXPECT_NEAR(hit.distance, 6.5f, 0.01f);

    near->GetComponent<BoxCollider>()->SetSize({3, 1, 1});  // faces now at 5.5
    ASSERT_TRUE(sv::Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, &hit));
    EXPECT_NEAR(hit.distance, 5.5f, 0.01f);

    // Size and scale multiply: 3 x 2 = 6 wide, so the face is 7 - 3 = 4 from the origin.
    near->transform()->SetLocalScale({2, 1, 1});  // 6 m wide: faces at 4
    ASSERT_TRUE(sv::Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, &hit));
    EXPECT_NEAR(hit.distance, 4.0f, 0.01f);

    near->SetActive(false);
    ASSERT_TRUE(sv::Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, &hit));
    EXPECT_EQ(hit.collider->gameObject()->name(), "far") << "an inactive collider is not hit";
}

TEST_F(PhysicsRaycastTest, BoundsFollowScaleAndRotation) {
    GameObject* near = scene().Find("near");
    near->transform()->SetLocalScale({2, 1, 1});
    // The scale acts along the box's own x axis before the turn. The 2 m side ends up along z,
    // giving -1 to 1 there, while x keeps 0.5 on either side of 5.
    near->transform()->SetRotation(Quaternion::Euler(0, 90, 0));  // the long side now along z
    Vector3 mn, mx;
    near->GetComponent<Collider>()->GetBounds(mn, mx);
    ExpectNear(mn, {4.5f, -0.5f, -1}, 1e-4f, "min");
    ExpectNear(mx, {5.5f, 0.5f, 1}, 1e-4f, "max");
}

// ---------------------------------------------------------------------------------------------
// Scenes and the allocation budget
// ---------------------------------------------------------------------------------------------

const char* kStoreScene = R"({"scene": "Drop", "objects": [
    {"id": "floor", "name": "Floor", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20]}}]},
    {"id": "zone", "name": "Zone", "position": [0, 1, 0],
     "components": [{"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 2, 4]}}]},
    {"id": "crate", "name": "Crate", "position": [0, 3, 0],
     "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "fields": {"mass": 2, "drag": 0.1}}],
     "children": [{"id": "lid", "name": "Lid", "position": [0, 0.6, 0],
                   "components": [{"type": "SphereCollider", "fields": {"radius": 0.2}}]}]},
    {"id": "held", "name": "Held", "position": [3, 2, 0],
     "components": [{"type": "CapsuleCollider"},
                    {"type": "Rigidbody", "fields": {"isKinematic": true, "useGravity": false}}]}
]})";

const char* kEmptyScene = R"({"scene": "Empty", "objects": []})";

TEST_F(PhysicsTest, SceneReloadLeavesNoStaleBodies) {
    std::string error;
    ASSERT_TRUE(engine.LoadSceneJson(kEmptyScene, "Empty.json", &error)) << error;
    // The baselines are taken with the empty scene loaded, so they contain whatever an engine
    // holds without content. The same scene is loaded again at the end for a like-for-like
    // comparison.
    const size_t liveBaseline = sv::Object::LiveCount();
    const size_t objectBaseline = world().objectCount();

    // From the second round on, the store scene replaces an earlier copy of itself. Bodies or
    // colliders left over from the old copy would show up in the counts taken right after the
    // load.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(engine.LoadSceneJson(kStoreScene, "Drop.json", &error)) << error;
        // Floor, zone, crate, lid and held. The lid has no body of its own and joins the crate's,
        // which is why five colliders make only four physics objects.
        EXPECT_EQ(world().colliderCount(), 5u) << "round " << round;
        EXPECT_EQ(world().bodyCount(), 2u);
        EXPECT_EQ(world().objectCount(), objectBaseline + 4) << "floor, zone, two bodies";
        Steps(100);
        // Looked up afresh each round, because a load replaces the objects and pointers from the
        // previous round are no longer valid.
        GameObject* crate = engine.scene().Find("Crate");
        ASSERT_NE(crate, nullptr);
        EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.03f) << "the loaded scene simulates";
        // The crate resting on the floor is also inside the zone, so there are live pairs when the
        // next load tears the scene down.
        EXPECT_GT(world().pairCount(), 0u);
    }
    ASSERT_TRUE(engine.LoadSceneJson(kEmptyScene, "Empty.json", &error)) << error;
    EXPECT_EQ(world().colliderCount(), 0u);
    EXPECT_EQ(world().bodyCount(), 0u);
    EXPECT_EQ(world().pairCount(), 0u);
    EXPECT_EQ(world().objectCount(), objectBaseline);
    EXPECT_EQ(sv::Object::LiveCount(), liveBaseline);
    EXPECT_FALSE(sv::Physics::Raycast({0, 10, 0}, Vector3::down(), 100)) << "nothing left to hit";
}

TEST_F(PhysicsTest, ObjectsKeptAcrossALoadKeepTheirColliders) {
    GameObject* keeper = Box("keeper", {0, 0, 0});
    scene().DontDestroyOnLoad(keeper);
    // Placed so that it overlaps the keeper and lies under the ray below. Being a trigger, it
    // would be visible to that ray too, which asks for triggers.
    Box("dropped", {0, 0, 0.4f}, Vector3::one(), true);
    Steps(1);
    std::string error;
    ASSERT_TRUE(engine.LoadSceneJson(kEmptyScene, "Empty.json", &error)) << error;
    // Only the keeper's collider is left. It was not marked static or special in any other way
    // than being kept across the load.
    EXPECT_EQ(world().colliderCount(), 1u);
    RaycastHit hit;
    ASSERT_TRUE(sv::Physics::Raycast({0, 10, 0}, Vector3::down(), 100, &hit, true));
    EXPECT_EQ(hit.collider->gameObject(), keeper);
}

TEST_F(PhysicsTest, SteadyStateStepsAllocateNothing) {
    Box("floor", {0, -0.5f, 0}, {40, 1, 40});
    GameObject* zone = Box("zone", {0, 1, 0}, {6, 2, 6}, true);
    ContactCounter* zoneCount = zone->AddComponent<ContactCounter>();
    for (int i = 0; i < 20; ++i) {
        GameObject* box = Box("box", {float(i % 5) * 1.5f - 3, 0.5f + float(i / 5) * 1.2f, 0});
        Body(box);
        box->AddComponent<ContactCounter>();
    }
    GameObject* held = Box("held", {10, 1, 0});
    Body(held, /*kinematic=*/true, /*gravity=*/false);
    for (int i = 0; i < 300; ++i) {  // everything settles; lists and Bullet's pools grow once
        engine.Step(kDt);
        sv::Physics::Raycast({0, 10, 0}, Vector3::down(), 100);  // the first cast sizes a stack
    }

    const uint64_t library = sv::PhysicsWorld::LibraryAllocations();
    const int stays = zoneCount->stay;
    sv::test::AllocationCounter allocations;
    for (int i = 0; i < 100; ++i) {
        held->transform()->SetPosition({10 + 0.01f * float(i % 10), 1, 0});  // a kinematic follow
        engine.Step(kDt);
        sv::Physics::Raycast({0, 10, 0}, Vector3::down(), 100);
    }
    EXPECT_EQ(allocations.Count(), 0u) << "our side of the step";
    EXPECT_EQ(sv::PhysicsWorld::LibraryAllocations(), library) << "Bullet's side of the step";
    EXPECT_GT(zoneCount->stay, stays) << "the zone kept hearing the boxes inside it";
}

// Characters come and go through the pool (their objects deactivate and activate again) and
// walk through a zone, so Bullet makes and drops proxies, pairs and contact algorithms all the
// time. Once it has seen that, it takes nothing more from the heap, and the zone still hears
// every visit.
TEST_F(PhysicsTest, CharactersComingAndGoingAllocateNothingOnceWarm) {
    Box("floor", {0, -0.5f, 0}, {40, 1, 40});
    GameObject* zone = Box("zone", {0, 1, 0}, {2, 2, 2}, true);
    ContactCounter* zoneCount = zone->AddComponent<ContactCounter>();
    std::vector<GameObject*> walkers;
    for (int i = 0; i < 6; ++i) {
        GameObject* w = scene().CreateGameObject("walker");
        auto* capsule = w->AddComponent<CapsuleCollider>();
        capsule->SetCenter({0, 0.9f, 0});
        capsule->SetRadius(0.3f);
        capsule->SetHeight(1.8f);
        Body(w, /*kinematic=*/true, /*gravity=*/false);
        walkers.push_back(w);
    }
    // Each walker crosses the zone, leaves the world at the far side and comes back at the start.
    auto round = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            for (size_t i = 0; i < walkers.size(); ++i) {
                GameObject* w = walkers[i];
                const int phase = (f + int(i) * 7) % 40;
                if (phase == 0) w->SetActive(false);
                if (phase == 5) {
                    w->transform()->SetPosition({-4, 0, float(i) * 0.2f - 0.5f});
                    w->SetActive(true);
                }
                if (w->activeSelf()) w->transform()->Translate({0.25f, 0, 0});
            }
            engine.Step(kDt);
        }
    };
    round(400);
    const uint64_t library = sv::PhysicsWorld::LibraryAllocations();
    const uint64_t requests = sv::PhysicsWorld::LibraryRequests();
    const int enters = zoneCount->enter;
    sv::test::AllocationCounter allocations;
    round(400);
    EXPECT_EQ(allocations.Count(), 0u) << "our side";
    EXPECT_EQ(sv::PhysicsWorld::LibraryAllocations(), library) << "Bullet's side, from the heap";
    EXPECT_GT(sv::PhysicsWorld::LibraryRequests(), requests) << "Bullet did ask: the pool served it";
    EXPECT_GE(zoneCount->enter - enters, 6 * 400 / 40 - 6) << "every crossing was heard";
}

}  // namespace

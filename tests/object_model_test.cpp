// The component lifecycle: which callbacks run, in which order, and what gates them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace {

using sv::Component;
using sv::GameObject;

// A recording component appends a tagged line to one global log from its lifecycle callbacks, and
// the tests compare that log with the exact order they expect. The fixture clears the log before
// each test and drains it between steps, so each comparison covers only what happened since the
// last drain. Frames, loads and destroys are triggered by hand to separate immediate callbacks
// from deferred ones. Transform, handle and pool tests check the state that those callbacks depend
// on.
std::vector<std::string> g_log;

class Recorder : public Component {
  public:
    // The tag tells several recorders apart in the shared log. The order is reported through
    // ExecutionOrder, where lower values wake first.
    explicit Recorder(std::string tag = "r", int order = 0) : tag_(std::move(tag)), order_(order) {}
    int ExecutionOrder() const override { return order_; }
    void Awake() override { g_log.push_back(tag_ + ".Awake"); }
    void OnEnable() override { g_log.push_back(tag_ + ".OnEnable"); }
    void Start() override { g_log.push_back(tag_ + ".Start"); }
    void FixedUpdate() override { g_log.push_back(tag_ + ".FixedUpdate"); }
    void Update() override { g_log.push_back(tag_ + ".Update"); }
    void LateUpdate() override { g_log.push_back(tag_ + ".LateUpdate"); }
    void OnDisable() override { g_log.push_back(tag_ + ".OnDisable"); }
    void OnDestroy() override { g_log.push_back(tag_ + ".OnDestroy"); }
    void OnTakenFromPool() override { g_log.push_back(tag_ + ".Taken"); }
    void OnReturnedToPool() override { g_log.push_back(tag_ + ".Returned"); }

  private:
    std::string tag_;
    int order_;
};

class LifecycleTest : public ::testing::Test {
  protected:
    // The log is global and outlives each fixture, so entries left by an earlier test would
    // otherwise appear in the first comparison.
    void SetUp() override { g_log.clear(); }
    // Returns the entries so far and empties the log. Calling it without using the result discards
    // setup noise. It is unrelated to the pool's Take, which hands out objects.
    std::vector<std::string> Take() {
        auto out = g_log;
        g_log.clear();
        return out;
    }
    sv::Engine engine;
    // Bound from engine during construction, so it must stay declared after it.
    sv::Scene& scene = engine.scene();
};

using Log = std::vector<std::string>;

TEST_F(LifecycleTest, FullFrameOrderForANewComponent) {
    GameObject* go = scene.CreateGameObject("a");
    go->AddComponent<Recorder>("a");
    // Awake and OnEnable run inside AddComponent, while Start waits for the first frame.
    EXPECT_EQ(Take(), (Log{"a.Awake", "a.OnEnable"}));
    engine.Step(0.02f);  // exactly one fixed step
    EXPECT_EQ(Take(), (Log{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    engine.Step(0.01f);  // no fixed step this frame
    EXPECT_EQ(Take(), (Log{"a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, SceneLoadWakesInExecutionOrderThenSceneOrder) {
    scene.BeginLoad();
    scene.CreateGameObject("x")->AddComponent<Recorder>("late", 5);
    scene.CreateGameObject("y")->AddComponent<Recorder>("first", -100);
    GameObject* z = scene.CreateGameObject("z");
    z->AddComponent<Recorder>("plain1");
    z->AddComponent<Recorder>("plain2");
    EXPECT_TRUE(Take().empty()) << "nothing wakes while loading";
    scene.FinishLoad();
    // Sorted by order value: -100, then the two zeros in creation order, then 5. Each component
    // finishes its Awake and OnEnable pair before the next one wakes.
    EXPECT_EQ(Take(), (Log{"first.Awake", "first.OnEnable", "plain1.Awake", "plain1.OnEnable",
                           "plain2.Awake", "plain2.OnEnable", "late.Awake", "late.OnEnable"}));
}

TEST_F(LifecycleTest, InactiveObjectWakesOnFirstActivation) {
    GameObject* parent = scene.CreateGameObject("p");
    parent->SetActive(false);
    GameObject* child = scene.CreateGameObject("c", parent->transform());
    child->AddComponent<Recorder>("c");
    EXPECT_TRUE(Take().empty());
    // The child was never switched off itself; the inactive parent alone holds back its Awake.
    EXPECT_FALSE(child->activeInHierarchy());
    parent->SetActive(true);
    EXPECT_EQ(Take(), (Log{"c.Awake", "c.OnEnable"}));
    parent->SetActive(false);
    EXPECT_EQ(Take(), (Log{"c.OnDisable"}));
    parent->SetActive(true);
    EXPECT_EQ(Take(), (Log{"c.OnEnable"})) << "Awake runs once";
}

TEST_F(LifecycleTest, DisabledComponentAwakesButDoesNotEnableOrTick) {
    GameObject* go = scene.CreateGameObject("a");
    go->SetActive(false);
    auto* r = go->AddComponent<Recorder>("a");
    // Disabled while the object is still inactive, so activation finds it already off: Awake
    // follows the object's state, OnEnable also needs the component's.
    r->SetEnabled(false);
    go->SetActive(true);
    EXPECT_EQ(Take(), (Log{"a.Awake"}));
    engine.Step(0.02f);
    EXPECT_TRUE(Take().empty());
    r->SetEnabled(true);
    EXPECT_EQ(Take(), (Log{"a.OnEnable"}));
    // Too short for a fixed step, so FixedUpdate is absent. Start was held back through the
    // earlier frame and runs now that the component is enabled.
    engine.Step(0.001f);
    EXPECT_EQ(Take(), (Log{"a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtEndOfFrame) {
    GameObject* go = scene.CreateGameObject("a");
    GameObject* child = scene.CreateGameObject("b", go->transform());
    go->AddComponent<Recorder>("a");
    child->AddComponent<Recorder>("b");
    engine.Step(0.001f);
    Take();
    // A handle can be tested after its object is gone, which the raw pointer cannot.
    sv::Handle<GameObject> handle(go);
    scene.Destroy(go);
    scene.Destroy(go);  // twice is harmless
    EXPECT_TRUE(handle) << "still there until the frame ends";
    EXPECT_TRUE(Take().empty());
    // Runs the end-of-frame destroy pass directly, so no update callbacks mix into the log.
    scene.ProcessDestroys();
    Log log = Take();
    // Disabling goes from parent to child, destruction from child to parent, so the parent's
    // OnDestroy runs after its child's.
    EXPECT_EQ(log, (Log{"a.OnDisable", "b.OnDisable", "b.OnDestroy", "a.OnDestroy"}));
    EXPECT_FALSE(handle);
    EXPECT_EQ(scene.Find("b"), nullptr);
}

TEST_F(LifecycleTest, DestroyedComponentLeavesItsObject) {
    GameObject* go = scene.CreateGameObject("a");
    auto* r = go->AddComponent<Recorder>("a");
    go->AddComponent<Recorder>("keep");
    Take();
    scene.Destroy(r);
    // Both recorders are still attached here, so the lookup has to pass over the first one and
    // return "keep".
    EXPECT_EQ(go->GetComponent<Recorder>()->destroyPending(), false)
        << "a pending component is skipped";
    engine.Step(0.001f);
    Log log = Take();
    // Destruction comes after the frame's updates, so it is the last entry. Only that entry is
    // checked, since "keep" also logs its first frame.
    EXPECT_EQ(log.back(), "a.OnDestroy");
    EXPECT_EQ(go->components().size(), 1u);
    engine.Step(0.001f);
    EXPECT_EQ(Take(), (Log{"keep.Update", "keep.LateUpdate"}));
}

// Lists of components gathered from the scene are kept while the scene's structure version
// stands still: it moves with every component that comes or goes, alone or with its object,
// and stays put for what changes no membership (moving, reparenting, deactivating).
TEST_F(LifecycleTest, StructureVersionMovesWhenComponentsComeOrGo) {
    GameObject* go = scene.CreateGameObject("a");
    GameObject* other = scene.CreateGameObject("b");
    uint64_t v = scene.structureVersion();
    const uint32_t own = go->componentsVersion();
    auto* r = go->AddComponent<Recorder>("a");
    EXPECT_GT(scene.structureVersion(), v) << "a component came";
    EXPECT_NE(go->componentsVersion(), own);
    v = scene.structureVersion();
    go->transform()->SetPosition({1, 2, 3});
    go->transform()->SetParent(other->transform());
    go->SetActive(false);
    go->SetActive(true);
    engine.Step(0.001f);
    EXPECT_EQ(scene.structureVersion(), v) << "nothing came or went";
    scene.Destroy(r);
    engine.Step(0.001f);
    EXPECT_GT(scene.structureVersion(), v) << "a component went";
    v = scene.structureVersion();
    other->AddComponent<Recorder>("b");
    v = scene.structureVersion();
    scene.Destroy(other);  // and its child "a" with it
    engine.Step(0.001f);
    EXPECT_GT(scene.structureVersion(), v) << "objects went";
}

TEST_F(LifecycleTest, ReparentingUnderInactiveParentDisables) {
    GameObject* off = scene.CreateGameObject("off");
    off->SetActive(false);
    GameObject* go = scene.CreateGameObject("a");
    go->AddComponent<Recorder>("a");
    Take();
    // Changing parents re-evaluates the active state at once, without a frame. Moving back to the
    // root brings OnEnable but no second Awake.
    go->transform()->SetParent(off->transform());
    EXPECT_EQ(Take(), (Log{"a.OnDisable"}));
    EXPECT_EQ(scene.roots().size(), 2u);  // the engine's pool root and "off"
    go->transform()->SetParent(nullptr);
    EXPECT_EQ(Take(), (Log{"a.OnEnable"}));
}

TEST(TransformTest, WorldPoseFollowsParents) {
    sv::Engine engine;
    auto* parent = engine.scene().CreateGameObject("p");
    auto* child = engine.scene().CreateGameObject("c", parent->transform());
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetRotation(sv::Quaternion::Euler(0, 90, 0));
    parent->transform()->SetLocalScale({2, 2, 2});
    child->transform()->SetLocalPosition({0, 0, 1});
    // The local offset (0, 0, 1) is scaled by 2 to (0, 0, 2), turned 90 degrees about Y to (2, 0,
    // 0), then moved by 10, giving x = 12 and z = 0.
    sv::Vector3 p = child->transform()->position();
    EXPECT_NEAR(p.x, 12, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);
    // Keeping the world pose while re-parenting.
    child->transform()->SetParent(nullptr, true);
    EXPECT_NEAR(child->transform()->position().x, 12, 1e-4);
    // Keeping the world pose moves the parent's scale of 2 into the child's own local scale.
    EXPECT_NEAR(child->transform()->localScale().x, 2, 1e-4);
    // A cycle is refused.
    child->transform()->SetParent(parent->transform());
    parent->transform()->SetParent(child->transform());
    EXPECT_EQ(parent->transform()->parent(), nullptr);
}

// A grandchild whose pose nobody read between moves up the chain: its world pose still follows
// every move, and its version still moves on past the one last read (renderers and physics
// compare versions to see what moved).
TEST(TransformTest, DeepChildFollowsUnreadMovesOfItsAncestors) {
    sv::Engine engine;
    auto* root = engine.scene().CreateGameObject("root");
    auto* mid = engine.scene().CreateGameObject("mid", root->transform());
    auto* leaf = engine.scene().CreateGameObject("leaf", mid->transform());
    auto* other = engine.scene().CreateGameObject("other");
    other->transform()->SetPosition({0, 5, 0});
    mid->transform()->SetLocalPosition({1, 0, 0});
    leaf->transform()->SetLocalPosition({0, 0, 2});
    sv::Transform* r = root->transform();
    sv::Transform* m = mid->transform();
    struct Case {
        const char* what;
        std::function<void()> moves;  // two or more changes, the leaf unread in between
        sv::Vector3 leafAt;
    };
    const std::vector<Case> cases = {
        {"root moved twice", [&] { r->SetPosition({3, 0, 0}); r->SetPosition({10, 0, 0}); },
         {11, 0, 2}},
        {"root turned after mid moved",
         [&] { m->SetLocalPosition({0, 0, 1}); r->SetRotation(sv::Quaternion::Euler(0, 90, 0)); },
         {10 + 3, 0, 0}},
        {"root scaled, then mid turned",
         [&] {
             r->SetLocalScale({2, 2, 2});
             m->SetLocalRotation(sv::Quaternion::Euler(0, -90, 0));
         },
         {10 + 2 * 1, 0, 2 * 2}},
        {"mid moved under another parent, then that parent moved",
         [&] {
             m->SetParent(other->transform(), false);
             other->transform()->SetPosition({0, 7, 0});
         },
         {-2, 7, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t seen = leaf->transform()->version();
        c.moves();
        EXPECT_NE(leaf->transform()->version(), seen);
        const sv::Vector3 p = leaf->transform()->position();
        EXPECT_NEAR(p.x, c.leafAt.x, 1e-4);
        EXPECT_NEAR(p.y, c.leafAt.y, 1e-4);
        EXPECT_NEAR(p.z, c.leafAt.z, 1e-4);
        // Read and unmoved: the version stays.
        const uint32_t now = leaf->transform()->version();
        EXPECT_EQ(leaf->transform()->version(), now);
    }
}

// The old handle must stay false whether or not the new object lands in the same slot, so the test
// does not depend on reuse.
TEST(HandleTest, StaleAfterDeletionEvenWhenTheSlotIsReused) {
    sv::Engine engine;
    auto* go = engine.scene().CreateGameObject("a");
    sv::Handle<GameObject> h(go);
    engine.scene().Destroy(go);
    engine.scene().ProcessDestroys();
    auto* again = engine.scene().CreateGameObject("b");  // likely reuses the slot
    EXPECT_FALSE(h);
    EXPECT_TRUE(sv::Handle<GameObject>(again));
}

TEST_F(LifecycleTest, PoolNotifiesAndReusesInstances) {
    // The pool calls this factory when it needs a new instance. The recorder is added here, so a
    // repeated Awake would reveal a rebuilt object.
    sv::CodePrefab prefab("item", [](sv::Scene& s, sv::Transform* parent) {
        auto* go = s.CreateGameObject("item", parent);
        go->AddComponent<Recorder>("item");
        return go;
    });
    sv::ObjectPool& pool = engine.pool();
    GameObject* parent = scene.CreateGameObject("shelf");
    GameObject* a = pool.Take(&prefab, parent->transform());
    EXPECT_EQ(Take(), (Log{"item.Awake", "item.OnEnable", "item.Taken"}));
    EXPECT_EQ(a->transform()->parent(), parent->transform());
    pool.Return(a);
    // The pool callback comes before the disable, so a component is still enabled when told it is
    // going back.
    EXPECT_EQ(Take(), (Log{"item.Returned", "item.OnDisable"}));
    pool.Return(a);  // twice: ignored
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(pool.FreeCount(&prefab), 1u);
    // This overload places the object by position and rotation. The log below has no Awake because
    // the instance already woke on its first take.
    GameObject* b = pool.Take(&prefab, {1, 2, 3}, sv::Quaternion::identity());
    EXPECT_EQ(a, b) << "the returned instance is reused";
    EXPECT_EQ(Take(), (Log{"item.OnEnable", "item.Taken"}));
    EXPECT_EQ(b->transform()->position(), (sv::Vector3{1, 2, 3}));
}

TEST_F(LifecycleTest, PoolDelayedReturnIgnoresAnOlderTake) {
    sv::CodePrefab prefab("item", [](sv::Scene& s, sv::Transform* parent) {
        return s.CreateGameObject("item", parent);
    });
    sv::ObjectPool& pool = engine.pool();
    GameObject* a = pool.Take(&prefab, nullptr);
    // Due after 1.0 second. The 30 frames that follow cover only 0.6, so the object is still out
    // when it is returned by hand.
    pool.Return(a, 1.0f);
    for (int i = 0; i < 30; ++i) engine.Step(0.02f);
    EXPECT_TRUE(a->activeSelf());
    pool.Return(a);
    GameObject* again = pool.Take(&prefab, nullptr);  // same instance, new take
    ASSERT_EQ(again, a);
    // Another 0.8 seconds brings the total to 1.4, past the moment the first delayed return was
    // due.
    for (int i = 0; i < 40; ++i) engine.Step(0.02f);
    EXPECT_TRUE(a->activeSelf()) << "the delayed return belonged to the earlier take";
    pool.Return(a, 0.5f);
    // 0.6 seconds passes the 0.5 delay, showing that a delayed return does work when its take is
    // still the current one.
    for (int i = 0; i < 30; ++i) engine.Step(0.02f);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(pool.TakenCount(), 0u);
}

}  // namespace

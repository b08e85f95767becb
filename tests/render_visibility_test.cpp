// Frustum visibility: renderers tested against the main camera each render step, with
// OnBecameVisible / OnBecameInvisible raised once per change on the renderer's object.
// All of it runs on the headless backend.
#include <vector>

#include "render_fixture.h"

namespace sv::test {
namespace {

using Events = std::vector<bool>;

// The constructor makes the camera before a test body runs, so the first Step() already has a view
// to test against. Tests place or change an object, call Step(), then read two things: isVisible()
// for the present state and the recorder's events for the history of changes, true for visible and
// false for invisible.
class RenderVisibility : public RenderTest {
protected:
    RenderVisibility() { camera = MakeCamera(); }

    // A unit cube renderer with a recorder on its object.
    std::pair<MeshRenderer*, VisibilityRecorder*> Watched(Vector3 position,
                                                          Transform* parent = nullptr) {
        // The recorder joins the object before any Step() has run, so it hears the renderer's
        // first change too.
        MeshRenderer* r = MakeRenderer(position, nullptr, nullptr, parent);
        return {r, r->gameObject()->AddComponent<VisibilityRecorder>()};
    }

    Camera* camera = nullptr;
};

TEST_F(RenderVisibility, FiresOnceOnEachChange) {
    // The events list holds changes, not one entry per frame, so its length matters as much as its
    // values: four steps in view still leave a single true.
    auto [r, rec] = Watched({0, 0, 10});
    EXPECT_FALSE(r->isVisible()) << "nothing is visible before the first render step";
    Step();
    EXPECT_EQ(rec->events, (Events{true}));
    EXPECT_TRUE(r->isVisible());
    Step(3);
    EXPECT_EQ(rec->events, (Events{true})) << "staying in view raises nothing more";

    r->transform()->SetPosition({0, 0, -10});  // behind the camera
    Step();
    EXPECT_EQ(rec->events, (Events{true, false}));
    EXPECT_FALSE(r->isVisible());
    // This goes from one invisible place to another. The frustum answer is false both times, so no
    // second false may be added.
    r->transform()->SetPosition({60, 0, 10});  // out of view to the side: still invisible
    Step(2);
    EXPECT_EQ(rec->events, (Events{true, false}));

    r->transform()->SetPosition({0, 0, 10});
    Step();
    EXPECT_EQ(rec->events, (Events{true, false, true}));
}

struct PlacementCase {
    const char* name;
    Vector3 position;
    Vector3 scale;
    bool visible;
};

class RenderVisibilityPlacement : public RenderVisibility,
                                  public ::testing::WithParamInterface<PlacementCase> {};

// Camera at the origin looking down +Z, 60 degrees vertical, 16:9, clip 0.3 .. 1000.
TEST_P(RenderVisibilityPlacement, AnswersTheFrustumTest) {
    const PlacementCase& c = GetParam();
    // The scale is set after the renderer exists but before the first step, so the step has to use
    // the scaled bounds. A renderer that starts out of view gets an empty list, not a false:
    // invisible is the starting state, and entering it is no change.
    auto [r, rec] = Watched(c.position);
    r->transform()->SetLocalScale(c.scale);
    Step();
    EXPECT_EQ(r->isVisible(), c.visible);
    EXPECT_EQ(rec->events, c.visible ? Events{true} : Events{});
}

// The cubes reach half a unit each way, so the box decides and not its centre. RightEdgeStraddling
// spans x 10.1 to 11.1 and crosses the 10.26 m edge, while RightOutside starts at 11.0, beyond
// even the 10.78 m half width at its far face (z = 10.5). ScaledIntoView has the centre of
// AboveOutside, but a height of 4 brings its lower side down to y = 5, under 5.77. AroundTheCamera
// is centred on the eye, in front of the near plane, and counts because it reaches z = 1.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderVisibilityPlacement,
    ::testing::Values(PlacementCase{"InFront", {0, 0, 5}, {1, 1, 1}, true},
                      PlacementCase{"Behind", {0, 0, -5}, {1, 1, 1}, false},
                      PlacementCase{"BeyondFarPlane", {0, 0, 1100}, {1, 1, 1}, false},
                      PlacementCase{"FarButInside", {0, 0, 990}, {1, 1, 1}, true},
                      // Half the horizontal view at 10 m is 10 * tan(30) * 16/9 = 10.26 m.
                      PlacementCase{"LeftOutside", {-11.5, 0, 10}, {1, 1, 1}, false},
                      PlacementCase{"RightEdgeStraddling", {10.6, 0, 10}, {1, 1, 1}, true},
                      PlacementCase{"RightOutside", {11.5, 0, 10}, {1, 1, 1}, false},
                      // Half the vertical view at 10 m is 5.77 m.
                      PlacementCase{"AboveOutside", {0, 7, 10}, {1, 1, 1}, false},
                      PlacementCase{"BelowOutside", {0, -7, 10}, {1, 1, 1}, false},
                      PlacementCase{"ScaledIntoView", {0, 7, 10}, {1, 4, 1}, true},
                      PlacementCase{"AroundTheCamera", {0, 0, 0}, {3, 3, 3}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderVisibility, DisablingAVisibleRendererRaisesInvisibleOnce) {
    auto [r, rec] = Watched({0, 0, 10});
    Step();
    r->SetEnabled(false);
    // Checked before the next step: disabling clears the visible state at once. The event is read
    // only after two steps, which also shows that it is not raised again.
    EXPECT_FALSE(r->isVisible());
    Step(2);
    EXPECT_EQ(rec->events, (Events{true, false}));
    r->SetEnabled(true);
    Step();
    EXPECT_EQ(rec->events, (Events{true, false, true}));
}

TEST_F(RenderVisibility, DeactivatedObjectsHearInvisibleAndComeBack) {
    auto [r, rec] = Watched({0, 0, 10});
    Step();
    // The object is already inactive when the next step runs, yet its recorder must still end up
    // with the false event; otherwise game logic would go on believing it is in view.
    r->gameObject()->SetActive(false);
    Step();
    EXPECT_EQ(rec->events, (Events{true, false}));
    r->gameObject()->SetActive(true);
    Step();
    EXPECT_EQ(rec->events, (Events{true, false, true}));
}

TEST_F(RenderVisibility, WithoutACameraNothingIsVisible) {
    auto [r, rec] = Watched({0, 0, 10});
    Step();
    // An ASSERT, because the later true-to-false change means nothing unless the cube was seen
    // first.
    ASSERT_EQ(rec->events, (Events{true}));
    scene().Destroy(camera->gameObject());
    Step(2);  // destroyed at the end of the first frame; the second step sees no camera
    EXPECT_EQ(render().mainCamera(), nullptr);
    EXPECT_EQ(rec->events, (Events{true, false}));
    EXPECT_FALSE(r->isVisible());

    // The new camera becomes the main one without further setup, and the renderer, which has not
    // moved, reports visible again.
    Camera* again = MakeCamera();
    Step();
    EXPECT_EQ(render().mainCamera(), again);
    EXPECT_EQ(rec->events, (Events{true, false, true}));
}

TEST_F(RenderVisibility, MovingAParentMovesTheChildOutOfView) {
    GameObject* parent = scene().CreateGameObject("Shelf");
    parent->transform()->SetPosition({0, 0, 10});
    // From here on the child's own transform is never touched, so its world bounds can change only
    // through the parent.
    auto [r, rec] = Watched({0, 1, 10}, parent->transform());
    Step();
    ASSERT_EQ(rec->events, (Events{true}));
    parent->transform()->SetPosition({0, 0, -10});  // only the parent changes
    Step();
    EXPECT_EQ(rec->events, (Events{true, false})) << "the child's cached bounds went stale";
}

TEST_F(RenderVisibility, TurningTheCameraAwayHidesWhatItSaw) {
    auto [r, rec] = Watched({0, 0, 10});
    Step();
    // Only the camera changes here. A renderer that has not moved must still be tested again,
    // against the turned frustum.
    camera->transform()->SetEulerAngles({0, 180, 0});
    Step();
    EXPECT_EQ(rec->events, (Events{true, false}));
}

TEST_F(RenderVisibility, EditedMeshBoundsAreUsed) {
    Mesh* mesh = MakeMesh({Part(PrimitiveShape::Box)});
    // At 10 m the view ends at x = 10.26 and this cube starts at 29.5. Moving the part by -30
    // inside the mesh brings it to world x = 0 while the transform stays at 30, so only fresh mesh
    // bounds can make it visible. MarkChanged() comes after the edit, to announce it.
    MeshRenderer* r = MakeRenderer({30, 0, 10}, mesh);  // out of view to the right
    Step();
    EXPECT_FALSE(r->isVisible());
    mesh->parts[0].position = {-30, 0, 0};  // the part now sits in front of the camera
    mesh->MarkChanged();
    Step();
    EXPECT_TRUE(r->isVisible());
}

TEST_F(RenderVisibility, EmptyRenderersAreNeverVisible) {
    Mesh* empty = MakeMesh({});
    auto [r, rec] = Watched({0, 0, 10});
    // The mesh is swapped before the first step, so the default cube is never seen. The two halves
    // cover a mesh without parts and no mesh at all.
    r->SetMesh(empty);
    Step();
    auto [n, nrec] = Watched({0, 0, 10});
    n->SetMesh(nullptr);
    Step();
    EXPECT_TRUE(rec->events.empty());
    EXPECT_TRUE(nrec->events.empty());
}

// A component that disables another renderer when its own object comes into view.
class DisableOnSight : public Component {
public:
    // Both reactions are off by default, and each test switches on just the one it needs.
    MeshRenderer* other = nullptr;
    bool destroySelf = false;
    void OnBecameVisible() override {
        if (other) other->SetEnabled(false);
        if (destroySelf) scene()->Destroy(gameObject());
    }
    uint8_t Ticks() const override { return 0; }
};

TEST_F(RenderVisibility, CallbacksMayDisableOtherRenderers) {
    // This renderer gets a step of its own first, so it is already visible when the trigger
    // appears. Disabling it from the trigger's callback is then a real change, and its false event
    // must arrive before that same Step() returns.
    auto [other, otherRec] = Watched({1, 0, 10});
    Step();
    ASSERT_EQ(otherRec->events, (Events{true}));
    MeshRenderer* trigger = MakeRenderer({0, 0, 10});
    trigger->gameObject()->AddComponent<DisableOnSight>()->other = other;
    Step();
    EXPECT_EQ(otherRec->events, (Events{true, false})) << "delivered in the same step";
    Step();
    EXPECT_EQ(otherRec->events, (Events{true, false}));
}

// Counts into a number that outlives the object.
class SightCounter : public Component {
public:
    // Must be set before the first render step, as the callback writes through it without a check.
    int* seen = nullptr;
    void OnBecameVisible() override { ++*seen; }
    uint8_t Ticks() const override { return 0; }
};

TEST_F(RenderVisibility, CallbacksMayDestroyTheirOwnObject) {
    MeshRenderer* r = MakeRenderer({0, 0, 10});
    // The destroying component is added before the counter, so the counter's callback comes after
    // the Destroy() call. Destruction waits for the end of the frame, which is why the counter
    // still hears the event, and the renderer count is compared only after further steps.
    r->gameObject()->AddComponent<DisableOnSight>()->destroySelf = true;
    int seen = 0;
    r->gameObject()->AddComponent<SightCounter>()->seen = &seen;
    const size_t before = render().rendererCount();
    Step();
    EXPECT_EQ(seen, 1) << "components after the destroying one still hear it";
    Step(2);
    EXPECT_EQ(render().rendererCount(), before - 1);
}

// Enabling and disabling change the count at once, without a step, while a destroyed object leaves
// it only when a frame has run. The count goes 2, 1, 0 and back to 1.
TEST_F(RenderVisibility, RendererCountFollowsEnabling) {
    MeshRenderer* a = MakeRenderer({0, 0, 5});
    MeshRenderer* b = MakeRenderer({0, 0, 6});
    EXPECT_EQ(render().rendererCount(), 2u);
    a->SetEnabled(false);
    EXPECT_EQ(render().rendererCount(), 1u);
    scene().Destroy(b->gameObject());
    Step();
    EXPECT_EQ(render().rendererCount(), 0u);
    a->SetEnabled(true);
    EXPECT_EQ(render().rendererCount(), 1u);
}

}  // namespace
}  // namespace sv::test

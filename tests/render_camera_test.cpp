// Cameras: the camera's own answers (aspect, world to screen, rays), virtual cameras chosen by
// priority and blended by the brain, the state driver, and the game's CameraManager and
// QualityManager on top of them.
#include <cmath>

#include "core/bootstrap_manager.h"
#include "services/camera_manager.h"
#include "services/quality_manager.h"
#include "render_fixture.h"
#include "case_names.h"

namespace sv::test {
namespace {

// Builds cameras in an engine scene, advances it in frames of 1/60 s and compares what the camera
// shows with values worked out by hand. Questions put to a camera are checked at once, while
// changes of priority, target or viewport that the brain or manager must act on are followed by a
// step. The virtual camera tests make their objects in code and use a one second blend; the
// manager tests load a JSON scene whose blend is zero, so a switch shows after one step. Blend
// tests count frames: the first frame after a change still shows the starting view.
constexpr float kEps = 1e-3f;

// The tolerance is absolute and applies to each axis on its own: by default a thousandth of a
// metre for positions, or of a pixel for screen points.
void ExpectNear(Vector3 a, Vector3 b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// --- The camera's answers --------------------------------------------------------------------

class CameraAnswers : public RenderTest {};

// The same camera is asked again after each resize, so an aspect cached at creation would fail.
// 600 by 1200 gives 0.5, and the zero width must leave that value in place.
TEST_F(CameraAnswers, AspectFollowsTheViewport) {
    Camera* c = MakeCamera();
    EXPECT_EQ(c->pixelWidth(), RenderWorld::kDefaultWidth);
    EXPECT_NEAR(c->aspect(), 1280.0f / 720.0f, 1e-6f);
    render().SetViewportSize(600, 1200);
    EXPECT_NEAR(c->aspect(), 0.5f, 1e-6f);
    render().SetViewportSize(0, 100);  // a minimised window keeps the last size
    EXPECT_NEAR(c->aspect(), 0.5f, 1e-6f);
}

TEST_F(CameraAnswers, WorldToScreenPutsPlusXOnTheRightAndUpAtTheTop) {
    Camera* c = MakeCamera({0, 0, 0}, {0, 0, 0}, 90);
    render().SetViewportSize(1000, 1000);
    // A point on the axis lands in the middle of the 1000 pixel square. The third value is the
    // depth in metres, not a normalised one.
    ExpectNear(c->WorldToScreenPoint({0, 0, 10}), {500, 500, 10});
    // At 90 degrees the view edge at 10 m is 10 m off the axis.
    ExpectNear(c->WorldToScreenPoint({10, 0, 10}), {1000, 500, 10});
    // Screen y grows downwards, so a point on the upper view edge has y = 0.
    ExpectNear(c->WorldToScreenPoint({0, 10, 10}), {500, 0, 10});
    EXPECT_LT(c->WorldToScreenPoint({0, 0, -5}).z, 0) << "points behind have negative depth";
}

// A round trip: the target is projected to a pixel and the ray through that pixel must lead back
// to it. The expected direction is measured from the ray's own origin, so the check does not
// depend on where along the line the ray starts.
TEST_F(CameraAnswers, ScreenRaysRunThroughThePixel) {
    Camera* c = MakeCamera({1, 2, 3}, {30, 45, 0});
    const Vector3 target{4, -1, 12};
    const Vector3 screen = c->WorldToScreenPoint(target);
    const Ray ray = c->ScreenPointToRay({screen.x, screen.y});
    const Vector3 toTarget = (target - ray.origin).Normalized();
    ExpectNear(ray.direction, toTarget);
    // (640, 360) is the middle of the default 1280 by 720 viewport, where the ray must match the
    // camera's forward axis.
    ExpectNear(c->ScreenPointToRay({640, 360}).direction, c->transform()->forward());
}

TEST_F(CameraAnswers, LensValuesAreKeptUsable) {
    Camera* c = MakeCamera();
    // The projection uses the tangent of half the angle, which has no finite value at 180 degrees,
    // so the lens has to stop short of it.
    c->SetFieldOfView(500);
    EXPECT_EQ(c->fieldOfView(), 179.0f);
    // Both planes are negative and in the wrong order. Only 0 < near < far is required of the
    // result, not particular distances.
    c->SetClipPlanes(-1, -5);
    EXPECT_GT(c->nearClipPlane(), 0);
    EXPECT_GT(c->farClipPlane(), c->nearClipPlane());
}

// --- Virtual cameras ---------------------------------------------------------------------------

class VirtualCameras : public RenderTest {
protected:
    VirtualCameras() {
        camera = MakeCamera();
        brain = camera->gameObject()->AddComponent<CameraBrain>();
        // One second is 60 steps of kStep; the frame counts in the blend tests rest on this.
        brain->SetDefaultBlend(1.0f);
    }

    // Each virtual camera gets an object of its own, owned by the scene. The order of calls
    // matters: at equal priority the camera made last counts as the most recently activated.
    VirtualCamera* Make(Vector3 position, int priority, float fov = 60) {
        GameObject* go = scene().CreateGameObject("Vcam");
        go->transform()->SetPosition(position);
        auto* v = go->AddComponent<VirtualCamera>();
        v->SetPriority(priority);
        v->SetFieldOfView(fov);
        return v;
    }

    Vector3 CameraAt() const { return camera->transform()->position(); }

    Camera* camera = nullptr;
    CameraBrain* brain = nullptr;
};

TEST_F(VirtualCameras, HighestPriorityIsLiveAndTheFirstOneCutsIn) {
    Make({1, 0, 0}, 10, 40);
    // The winner is made second of three, so picking simply the first or the last one made would
    // fail.
    VirtualCamera* high = Make({2, 0, 0}, 20, 50);
    Make({3, 0, 0}, 15);
    Step();
    EXPECT_EQ(brain->ActiveVirtualCamera(), high);
    EXPECT_FALSE(brain->IsBlending()) << "nothing was shown before: no blend";
    ExpectNear(CameraAt(), {2, 0, 0});
    EXPECT_NEAR(camera->fieldOfView(), 50, 1e-4f);
}

TEST_F(VirtualCameras, TiesGoToTheMostRecentlyActivated) {
    VirtualCamera* a = Make({1, 0, 0}, 10);
    VirtualCamera* b = Make({2, 0, 0}, 10);
    Step();
    EXPECT_EQ(brain->ActiveVirtualCamera(), b);
    // Turning a off and on again renews its activation without touching its priority, which is
    // enough to win the tie against b.
    a->SetEnabled(false);
    a->SetEnabled(true);
    Step();
    EXPECT_EQ(brain->ActiveVirtualCamera(), a);
}

TEST_F(VirtualCameras, DisabledCamerasAreSkipped) {
    VirtualCamera* low = Make({1, 0, 0}, 10);
    VirtualCamera* high = Make({2, 0, 0}, 30);
    // The whole object is switched off here, not just the component, and priority 30 must then
    // lose to 10.
    high->gameObject()->SetActive(false);
    Step();
    EXPECT_EQ(brain->ActiveVirtualCamera(), low);
}

TEST_F(VirtualCameras, ChangesBlendOverTheBlendTime) {
    Make({0, 0, 0}, 10, 40);
    // Priority 5 keeps this camera out of the first frame, so the brain cuts to the one at x = 0
    // and the later raise to 50 is a real change.
    VirtualCamera* next = Make({10, 0, 0}, 5, 80);
    Step();
    ASSERT_NEAR(CameraAt().x, 0, kEps);

    next->SetPriority(50);
    Step();  // the blend starts where the camera was
    EXPECT_TRUE(brain->IsBlending());
    EXPECT_NEAR(CameraAt().x, 0, kEps);
    // Position runs from 0 to 10 and field of view from 40 to 80, so half way is 5 and 60.
    Step(30);  // half of the second: the ease-in-out curve is at exactly half way
    EXPECT_NEAR(CameraAt().x, 5, 0.01f);
    EXPECT_NEAR(camera->fieldOfView(), 60, 0.1f);
    Step(30);
    EXPECT_NEAR(CameraAt().x, 10, 1e-2f);
    // One spare frame, since sixty added steps of 1/60 may round to just under a second and leave
    // the blend flag set.
    Step();
    EXPECT_FALSE(brain->IsBlending());
    EXPECT_NEAR(CameraAt().x, 10, kEps);
    EXPECT_NEAR(camera->fieldOfView(), 80, 1e-3f);
}

TEST_F(VirtualCameras, BlendsKeepRealSpeedWhileTheGameIsPaused) {
    Make({0, 0, 0}, 10);
    VirtualCamera* next = Make({10, 0, 0}, 5);
    Step();
    next->SetPriority(50);
    // At this scale 62 frames are only about 0.01 s of game time, so a blend driven by scaled time
    // would hardly have left x = 0.
    Time::SetTimeScale(0.01f);
    Step(62);
    // The scale is global state, so it is put back before later tests run.
    Time::SetTimeScale(1);
    EXPECT_NEAR(CameraAt().x, 10, kEps);
}

TEST_F(VirtualCameras, AChangeMidBlendStartsFromTheScreen) {
    VirtualCamera* a = Make({0, 0, 0}, 10);
    VirtualCamera* b = Make({10, 0, 0}, 5);
    Step();
    b->SetPriority(50);
    // One frame to start the blend and 30 to reach its middle, near x = 5.
    Step(31);
    const float mid = CameraAt().x;
    ASSERT_GT(mid, 1);
    ASSERT_LT(mid, 9);
    a->SetPriority(100);  // back to a before b is reached
    // The new blend must start from the x on screen, about 5. Starting from b's own position would
    // jump to 10, far outside the 0.3 allowed.
    Step();
    EXPECT_NEAR(CameraAt().x, mid, 0.3f) << "no jump when the blend turns round";
    Step(61);
    EXPECT_NEAR(CameraAt().x, 0, kEps);
}

TEST_F(VirtualCameras, FollowAndLookAtAimAtTheirTargets) {
    GameObject* target = scene().CreateGameObject("Player");
    target->transform()->SetPosition({3, 0, 4});
    VirtualCamera* v = Make({0, 0, 0}, 10);
    v->SetFollowOffset({0, 5, -5});
    v->SetFollow(target->transform());
    v->SetLookAt(target->transform());
    // The offset is added to the target: (3, 0, 4) + (0, 5, -5) = (3, 5, -1). From there the
    // target lies along (0, -5, 5), which gives the expected forward direction.
    Step();
    ExpectNear(CameraAt(), {3, 5, -1});
    ExpectNear(camera->transform()->forward(), Vector3{0, -1, 1}.Normalized());
    ExpectNear(v->transform()->position(), {3, 5, -1});  // the virtual camera moves too

    target->transform()->SetPosition({-2, 0, 0});
    Step();
    ExpectNear(CameraAt(), {-2, 5, -5});

    scene().Destroy(target);
    // With its target gone the camera must hold its last position, not fall back to the origin or
    // to the bare offset.
    Step(2);
    EXPECT_EQ(v->Follow(), nullptr) << "a deleted target counts as none";
    ExpectNear(CameraAt(), {-2, 5, -5});
}

TEST_F(VirtualCameras, StateDriverShowsTheNamedCamera) {
    VirtualCamera* main = Make({1, 0, 0}, 10);
    VirtualCamera* focus = Make({2, 0, 0}, 10);
    auto* driver = camera->gameObject()->AddComponent<CameraStateDriver>();
    driver->States() = {{"Main", main}, {"Focus", focus}};
    brain->SetDefaultBlend(0);

    // Both cameras have priority 10 and focus was made last, so the tie rule alone would show
    // focus. Seeing main proves that the driver decides.
    EXPECT_TRUE(driver->Play("Main"));
    Step();
    EXPECT_EQ(brain->ActiveVirtualCamera(), main);
    EXPECT_TRUE(driver->Play("Focus"));
    Step();
    EXPECT_EQ(brain->ActiveVirtualCamera(), focus);
    ExpectNear(CameraAt(), {2, 0, 0});
    EXPECT_EQ(driver->CurrentState(), "Focus");

    // An unknown name returns false, keeps the current state and is not counted, hence two plays
    // after three calls.
    EXPECT_FALSE(driver->Play("Nowhere"));
    EXPECT_EQ(driver->CurrentState(), "Focus");
    EXPECT_EQ(driver->PlayCount(), 2u);
}

// --- CameraManager and QualityManager ----------------------------------------------------------

struct FovCase {
    // Angles are in degrees and aspect is width over height. targetAR is the aspect above which
    // the vertical angle stops shrinking.
    float hFov, aspect, targetAR, expected;
};

class CameraManagerFov : public ::testing::TestWithParam<FovCase> {};

// The expected values follow 2 * atan(tan(hFov / 2) / min(aspect, targetAR)). For 90 degrees at
// aspect 0.5 with targetAR 1 that is 2 * atan(1 / 0.5) = 126.87. No scene is needed, as the result
// depends only on the arguments and targetAR.
TEST_P(CameraManagerFov, VerticalFieldOfView) {
    const FovCase& c = GetParam();
    shopvale::CameraManager m;
    m.targetAR = c.targetAR;
    EXPECT_NEAR(m.CalcVertivalFOV(c.hFov, c.aspect), c.expected, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CameraManagerFov,
    ::testing::Values(FovCase{120, 0.5f, 0.66f, 147.8f},   // portrait phone: horizontal view kept
                      FovCase{120, 0.66f, 0.66f, 138.3f},  // at targetAR
                      FovCase{120, 1.0f, 0.66f, 138.3f},   // wider: the targetAR view is kept
                      FovCase{120, 16.0f / 9.0f, 0.66f, 138.3f}, FovCase{90, 1.0f, 1.0f, 90.0f},
                      FovCase{90, 2.0f, 1.0f, 90.0f}, FovCase{90, 0.5f, 1.0f, 126.87f},
                      FovCase{34, 16.0f / 9.0f, 0.66f, 49.7f}),
    [](const auto& info) {
        const FovCase& c = info.param;
        return shopvale::test::CaseName("Fov", c.hFov, "Aspect", c.aspect, "Target", c.targetAR);
    });

class CameraManagerScene : public RenderTest {
protected:
    // A hoverable whose Center is its object's transform.
    struct Target : Component, shopvale::IHoverable {
        Transform* GetTransform() const override { return transform(); }
        Vector3 HoverAbove() const override { return transform()->position(); }
        Vector3 UIOffset() const override { return {}; }
        Transform* Center() const override { return transform(); }
        uint8_t Ticks() const override { return 0; }
    };

    // Components refer to each other by the ids given here, so renaming one means changing its
    // references too. The virtual cameras set no priority; the driver's state picks between them.
    static constexpr const char* kScene = R"({ "objects": [
      { "id": "boot", "components": [ { "type": "BootstrapManager", "fields": { "_initList": ["cm", "qm"] } } ] },
      { "id": "cam", "position": [0, 9, -9], "components": [
          { "type": "Camera", "id": "mainCamera" },
          { "type": "CameraBrain", "fields": { "defaultBlend": 0 } },
          { "type": "CameraStateDriver", "id": "animator", "fields": { "defaultState": "Focus", "states": [
              { "state": "Main", "camera": "vMain" }, { "state": "Focus", "camera": "vClose" },
              { "state": "FocusNotPlayer", "camera": "vOther" } ] } } ] },
      { "id": "main", "position": [0, 10, -10], "components": [ { "type": "VirtualCamera", "id": "vMain" } ] },
      { "id": "close", "position": [0, 5, -5], "components": [ { "type": "VirtualCamera", "id": "vClose" } ] },
      { "id": "other", "position": [0, 3, -3], "components": [ { "type": "VirtualCamera", "id": "vOther" } ] },
      { "id": "managers", "components": [
          { "type": "CameraManager", "id": "cm", "fields": { "_mainCamera": "mainCamera", "_cameraAnimator": "animator",
              "_mainVirtualCamera": "vMain", "_closeVirtualCamera": "vClose", "_notPlayerVirtualCamera": "vOther" } },
          { "type": "QualityManager", "id": "qm" } ] } ] })";

    // ASSERT macros cannot be used in a constructor, so a failed load does not stop the test here.
    // Tests that use manager therefore check it for null first.
    CameraManagerScene() {
        std::string error;
        EXPECT_TRUE(engine.LoadSceneJson(kScene, "camera_scene.json", &error)) << error;
        manager = shopvale::CameraManager::I();
    }

    Target* MakeTarget(Vector3 at) {
        GameObject* go = scene().CreateGameObject("Target");
        go->transform()->SetPosition(at);
        return go->AddComponent<Target>();
    }

    shopvale::CameraManager* manager = nullptr;
};

TEST_F(CameraManagerScene, StartsInFocusAndSwitchesOnlyOnChange) {
    ASSERT_NE(manager, nullptr);
    auto* animator = manager->CameraAnimator();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(manager->CurrentState(), shopvale::CameraManager::CameraState::Focus);
    // Later counts are compared with this baseline, so the test does not depend on how many plays
    // start-up made.
    const uint32_t plays = animator->PlayCount();  // the driver's own default state

    manager->SetActiveCamera(shopvale::CameraManager::CameraState::Main);
    EXPECT_EQ(animator->CurrentState(), "Main");
    EXPECT_EQ(animator->PlayCount(), plays + 1);
    manager->SetActiveCamera(shopvale::CameraManager::CameraState::Main);
    EXPECT_EQ(animator->PlayCount(), plays + 1) << "the same state does not restart the animation";

    manager->SetActiveCamera(shopvale::CameraManager::CameraState::FocusNotPlayer);
    // The brain needs a frame to take up the new state, and with a zero blend one is enough.
    Step();
    EXPECT_EQ(manager->Main()->GetComponent<CameraBrain>()->ActiveVirtualCamera(),
              manager->NotPlayerVirtualCamera());
}

TEST_F(CameraManagerScene, MainSetUpKeepsItsFieldOfViewForTheScreen) {
    ASSERT_NE(manager, nullptr);
    // Aspect 0.5 is below the 0.66 limit, so the vertical angle grows to 147.8 as in the first row
    // of the table.
    render().SetViewportSize(500, 1000);  // portrait 0.5
    Step();
    EXPECT_NEAR(manager->MainVirtualCamera()->FieldOfView(), 147.8f, 0.05f);
    EXPECT_NEAR(manager->CloseVirtualCamera()->FieldOfView(), 60, 1e-4f) << "only the main set-up";

    // 1280 / 720 is about 1.78, above the limit, so 0.66 is used instead and gives 138.3.
    render().SetViewportSize(1280, 720);
    Step();
    EXPECT_NEAR(manager->MainVirtualCamera()->FieldOfView(), 138.3f, 0.05f);

    // Unchanged inputs leave a field of view set by someone else alone.
    manager->MainVirtualCamera()->SetFieldOfView(70);
    Step();
    EXPECT_NEAR(manager->MainVirtualCamera()->FieldOfView(), 70, 1e-4f);
    // Changing the input triggers a new calculation that replaces the 70. The tangent of 45
    // degrees is 1 and the aspect is still capped at 0.66, giving about 113.15 degrees.
    manager->uFOV = 90;
    Step();
    EXPECT_NEAR(manager->MainVirtualCamera()->FieldOfView(),
                2 * std::atan(1 / 0.66f) * mathf::kRad2Deg, 0.05f);
}

TEST_F(CameraManagerScene, PlayerAndFollowTargets) {
    ASSERT_NE(manager, nullptr);
    Target* player = MakeTarget({2, 0, 3});
    Target* shelf = MakeTarget({-4, 0, 6});
    // Setting the player aims the main and close cameras but leaves the third without a target
    // until SetCameraFollowObject is called.
    manager->SetMainCameraPlayer(player);
    EXPECT_EQ(manager->MainVirtualCamera()->Follow(), player->transform());
    EXPECT_EQ(manager->MainVirtualCamera()->LookAt(), player->transform());
    EXPECT_EQ(manager->CloseVirtualCamera()->Follow(), player->transform());
    EXPECT_EQ(manager->NotPlayerVirtualCamera()->Follow(), nullptr);

    manager->SetCameraFollowObject(shelf);
    EXPECT_EQ(manager->NotPlayerVirtualCamera()->Follow(), shelf->transform());
    EXPECT_EQ(manager->NotPlayerVirtualCamera()->LookAt(), shelf->transform());
    manager->SetCameraFollowObject(nullptr);  // none given: the player
    EXPECT_EQ(manager->NotPlayerVirtualCamera()->Follow(), player->transform());

    scene().Destroy(player->gameObject());
    // The manager must notice that its player was deleted and report null, not a dangling pointer.
    Step();
    EXPECT_EQ(manager->Player(), nullptr);
    manager->SetCameraFollowObject(nullptr);  // no player any more: nothing changes
    EXPECT_EQ(manager->NotPlayerVirtualCamera()->Follow(), nullptr) << "the old target was deleted";
}

TEST_F(CameraManagerScene, QualityManagerCapsTheFrameRate) {
    auto* quality = shopvale::QualityManager::I();
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(Time::targetFrameRate(), 60);
    // Compares addresses: the manager must point at the renderer's own pipeline settings, as edits
    // to a copy would not reach the renderer.
    EXPECT_EQ(quality->data, &render().pipeline());
}

}  // namespace
}  // namespace sv::test

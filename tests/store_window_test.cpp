// The staff store (tests/fixtures/staff_store.json) in the real window (under Xvfb in CI), with
// the camera rig of the game (main, close and not-player set-ups blended by the brain), a player
// walked with the scripted stick, a light and boxes to see by, and the staff panel laid out along
// the bottom of the screen:
//   - a shelf's label (its stock count) is drawn once the player comes within the label radius
//     and stays drawn until he is beyond it again, the band between the two keeping its state;
//   - the staff panel on a worker's page makes the camera follow that worker as he walks, and
//     closing the panel (its close button, or the player moving) brings it back to the player.
// Where things must be comes from the screen UI's layout and the camera of the drawn frame; the
// pixels from the window's screenshot. Without a display the tests skip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "characters/player.h"
#include "characters/worker.h"
#include "characters/workers_manager.h"
#include "core/extensions.h"
#include "services/camera_manager.h"
#include "economy/player_manager.h"
#include "platform/format.h"
#include "platform/input/input_system.h"
#include "platform/random.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/virtual_camera.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"
#include "products/collectible.h"
#include "products/collectible_so.h"
#include "products/shelf.h"
#include "ui/collector_gui.h"
#include "ui/hover_ui_manager.h"
#include "ui/worker_info_panel.h"
#include "window_fixture.h"

namespace shopvale::test {
namespace {

namespace fs = std::filesystem;

constexpr float kDt = 1.0f / 60.0f;

// The store's additions: boxes for the floor, the shelves, the crate and the counter; the player
// (a blue box) at (0, 0, -2); the camera rig as the shipped store has it; a light.
std::string StaffStoreInTheWindow() {
    const std::string objects =
        "[" + BoxObject("FloorView", "[0, -0.5, 0]", "[24, 1, 20]", "w.floor") + "," +
        BoxObject("AppleShelfView", "[-4, 0.4, 5]", "[1.2, 0.8, 0.8]", "w.wood") + "," +
        BoxObject("ColaShelfView", "[0, 0.4, 5]", "[1.2, 0.8, 0.8]", "w.wood") + "," +
        BoxObject("CrateView", "[-8, 0.4, 6]", "[1.2, 0.8, 0.8]", "w.wood") + "," +
        BoxObject("CounterView", "[7, 0.5, 3]", "[1, 1, 2]", "w.counter") + R"(,
        { "id": "player", "name": "Player", "position": [0, 0, -2], "components": [
            { "type": "Rigidbody", "id": "playerBody", "fields": { "mass": 60, "freezeRotation": true } },
            { "type": "CapsuleCollider", "fields": { "center": [0, 0.9, 0], "radius": 0.35, "height": 1.8 } },
            { "type": "HandsCollector", "id": "playerHands", "fields": { "_acceptedAll": true, "maxObjects": 8 } },
            { "type": "Player", "id": "playerCharacter", "fields": { "_rb": "playerBody", "_col": "playerHands", "_center": "playerCenter" } } ],
          "children": [
            { "id": "playerCenter", "name": "Center", "position": [0, 1.2, 0] },
            { "name": "Body", "position": [0, 0.9, 0], "scale": [0.6, 1.8, 0.6], "components": [
                { "type": "MeshRenderer", "fields": { "mesh": "w.box", "material": "w.player" } } ] } ] },
        { "name": "Main Camera", "position": [0, 10, -10.5], "rotation": [40, 0, 0], "components": [
            { "type": "Camera", "id": "mainCamera", "fields": { "fieldOfView": 50, "nearClipPlane": 0.3, "farClipPlane": 200 } },
            { "type": "CameraBrain", "fields": { "defaultBlend": 0.8 } },
            { "type": "CameraStateDriver", "id": "cameraAnimator", "fields": { "defaultState": "Main", "states": [
                { "state": "Main", "camera": "mainVirtualCamera" }, { "state": "Focus", "camera": "closeVirtualCamera" },
                { "state": "FocusNotPlayer", "camera": "notPlayerCam" } ] } } ] },
        { "name": "MainVirtualCamera", "components": [
            { "type": "VirtualCamera", "id": "mainVirtualCamera", "fields": { "followOffset": [0, 10, -8.5], "fieldOfView": 50 } } ] },
        { "name": "CloseVirtualCamera", "components": [
            { "type": "VirtualCamera", "id": "closeVirtualCamera", "fields": { "followOffset": [0, 6.5, -6], "fieldOfView": 50 } } ] },
        { "name": "Sun", "rotation": [50, -30, 0], "components": [ { "type": "DirectionalLight" } ] } ])";
    std::string fields = R"({
        "camera": { "_mainCamera": "mainCamera", "_cameraAnimator": "cameraAnimator",
                    "_mainVirtualCamera": "mainVirtualCamera", "_closeVirtualCamera": "closeVirtualCamera",
                    "uFOV": 34 },
        "notPlayerCam": { "followOffset": [0, 6, -5.5], "fieldOfView": 50 },
        "money": { "_playerHands": "playerHands" })";
    // The staff panel along the bottom of the screen, clear of the middle where the camera puts
    // the bot it follows: offsets from the bottom centre, sizes (pixels of a 720-high screen).
    struct Place {
        const char* id;
        float x, y, width, height;
    };
    const Place places[] = {{"show", -520, -50, 140, 50},
                            {"left", -330, -60, 60, 50},
                            {"right", 330, -60, 60, 50},
                            {"closeButton", 400, -150, 44, 44},
                            {"title", 0, -150, 400, 40},
                            {"description", 0, -110, 520, 30},
                            {"payButton", 0, -55, 220, 50},
                            {"payText", 0, -55, 220, 50},
                            {"capacityText", -110, -100, 240, 32},
                            {"capacityPayButton", 110, -100, 130, 34},
                            {"capacityPayText", 110, -100, 130, 34},
                            {"speedText", -110, -55, 240, 32},
                            {"speedPayButton", 110, -55, 130, 34},
                            {"speedPayText", 110, -55, 130, 34},
                            {"toggleButton", 240, -78, 50, 34}};
    for (const Place& p : places)
        fields +=
            sv::Format(R"(, "{}": {{ "anchor": [0.5, 1], "offset": [{}, {}], "size": [{}, {}] }})",
                       p.id, p.x, p.y, p.width, p.height);
    fields += "}";
    return SceneWith(FixtureText("staff_store.json"), objects, "[]", fields);
}

class StoreWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sv::Window::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
        sv::Random::SetSource(&seeded);
        dir = fs::temp_directory_path() / ("shopvale-store-window-" + std::to_string(getpid()));
        std::string error;
        ASSERT_TRUE(engine.LoadAssets(&error)) << error;
        ASSERT_TRUE(engine.assets().LoadJson(kWindowAssets, "window_assets.json", &error)) << error;
        ASSERT_TRUE(engine.LoadSceneJson(StaffStoreInTheWindow(), "store_window.json", &error))
            << error;
        sv::Scene& s = engine.scene();
        player = s.FindObjectOfType<Player>();
        cameras = s.FindObjectOfType<CameraManager>();
        labels = s.FindObjectOfType<HoverUIManager>();
        ASSERT_TRUE(player && cameras && labels);
        ASSERT_TRUE(window.Open(engine));
        window.Frames(2, kDt);
    }
    void TearDown() override {
        window.Close();
        sv::Random::SetSource(nullptr);
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }

    sv::ScriptedInputDevice& pad() { return engine.input().scripted(); }
    sv::Vector3 PlayerAt() const { return player->transform()->position(); }

    // Walks the player along z with the stick at `speed` (a share of full tilt) until `reached`
    // holds for his position, then lets go and lets him stand for a moment.
    template <class Reached>
    bool Walk(float speed, Reached reached, int maxFrames = 600) {
        pad().SetVector("<Gamepad>/leftStick", {0, speed});
        bool ok = false;
        for (int i = 0; i < maxFrames && !(ok = reached(PlayerAt())); ++i) window.Frame(kDt);
        pad().SetVector("<Gamepad>/leftStick", {0, 0});
        window.Frames(3, kDt);
        return ok;
    }

    // The pixels of a label: the white count inside its text's rect and the dark panel behind it.
    struct LabelPixels {
        int white = 0;
        int panel = 0;
    };
    static bool PanelDark(Rgb c) { return c.r < 90 && c.g < 90 && c.b < 100; }
    LabelPixels PixelsAt(const Picture& pic, const sv::UiRect& r) {
        return {pic.Count(r, White), pic.Count(r, PanelDark)};
    }
    // Round the point a label over `world` hangs from: twice as wide as its count (`shown`), so
    // the count beside the icon is inside, and half as high again.
    static sv::UiRect RectAt(sv::Vector3 world, const sv::UiRect& shown) {
        const sv::Vector3 s = sv::Camera::main()->WorldToScreenPoint(world);
        return {s.x - shown.width, s.y - shown.height * 0.75f, shown.width * 2,
                shown.height * 1.5f};
    }

    sv::SeededRandomSource seeded{77};
    sv::Engine engine;
    WindowDriver window;
    fs::path dir;
    Player* player = nullptr;
    CameraManager* cameras = nullptr;
    HoverUIManager* labels = nullptr;
};

CollectorGUI* LabelOf(HoverUIManager* labels, Collector* c) {
    for (OnScreenUI* ui : labels->UIList())
        if (auto* gui = dynamic_cast<CollectorGUI*>(ui); gui && gui->Hoverable() == c) return gui;
    return nullptr;
}

using ShelfLabelWindow = StoreWindow;

TEST_F(ShelfLabelWindow, AShelfCountShowsAsThePlayerComesNearAndGoesAsHeWalksAway) {
    auto* cola = engine.scene().Find("ColaShelf")->GetComponent<Shelf>();
    auto* apple = engine.scene().Find("AppleShelf")->GetComponent<Shelf>();
    ASSERT_TRUE(cola && apple);
    // Both shelves open as their unlockers open them, and the cola shelf holds five bottles.
    cola->Unlock(true);
    apple->Unlock(true);
    for (int i = 0; i < 5; ++i) {
        Collectible* item = cola->MainCollectible()->Spawn(cola->transform()->position(),
                                                           sv::Quaternion::identity());
        ASSERT_NE(
            cola->AddCollectible(item, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/true),
            nullptr);
    }
    window.Frames(2, kDt);
    CollectorGUI* colaLabel = LabelOf(labels, cola);
    CollectorGUI* appleLabel = LabelOf(labels, apple);
    ASSERT_TRUE(colaLabel && appleLabel);
    ASSERT_NE(colaLabel->Text(), nullptr);
    const float radius = labels->Distance();
    auto distance = [&](sv::Vector3 p) {
        return Vector3Extensions::DistanceXZ(p, colaLabel->HoverAbove());
    };

    // Each stop: walk until the distance condition holds, stand 0.5 s (longer than the grow and
    // shrink animations), look. `shown` is what the player must see there.
    struct Stop {
        const char* name;
        float stick;  // + toward the shelf, - away from it
        float until;  // stop once the distance passes this
        bool shown;
    };
    const Stop stops[] = {
        {"far.png", 0, 0, false},                          // 7 units away
        {"band-coming.png", 0.1f, radius - 0.05f, false},  // inside 5, not yet 4.9
        {"near.png", 0.25f, radius - 0.6f, true},          // well inside
        {"band-going.png", -0.1f, radius - 0.05f, true},   // back in the band
        {"away.png", -0.25f, radius + 0.3f, false},        // beyond 5
    };
    sv::UiRect fullSize{};
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        if (stop.stick > 0) {
            ASSERT_TRUE(Walk(stop.stick, [&](sv::Vector3 p) { return distance(p) < stop.until; }));
        } else if (stop.stick < 0) {
            ASSERT_TRUE(Walk(stop.stick, [&](sv::Vector3 p) { return distance(p) > stop.until; }));
        }
        window.Frames(30, kDt);
        const float d = distance(PlayerAt());
        // The stops are where they were meant to be: the band stops inside the band.
        if (std::string(stop.name).rfind("band", 0) == 0) {
            ASSERT_GT(d, radius - HoverUIManager::kHysteresis) << d;
            ASSERT_LT(d, radius) << d;
        }
        EXPECT_EQ(colaLabel->IsActivated(), stop.shown) << "at " << d;
        const Picture pic = window.Shot(dir, stop.name);
        ASSERT_TRUE(pic.Loaded());
        sv::UiText* count = colaLabel->Text();
        if (stop.shown) {
            EXPECT_EQ(count->text(), "5");
            ASSERT_TRUE(count->VisibleOnScreen());
            fullSize = count->ScreenRect();
            const LabelPixels px = PixelsAt(pic, fullSize);
            EXPECT_GT(px.white, 15) << "no count drawn";
            EXPECT_GT(px.panel, int(fullSize.width * fullSize.height * 0.3f)) << "no panel drawn";
        } else {
            EXPECT_FALSE(count->VisibleOnScreen());
            // Where the label shows (its count as big as it was drawn, or about that before).
            const sv::UiRect size = fullSize.width > 0 ? fullSize : sv::UiRect{0, 0, 70, 45};
            const LabelPixels px = PixelsAt(pic, RectAt(colaLabel->HoverAbove(), size));
            EXPECT_LT(px.white, 5) << "a count is drawn";
        }
        // The apple shelf, four units to the side, is never near enough.
        EXPECT_FALSE(appleLabel->IsActivated());
        EXPECT_FALSE(appleLabel->Text()->VisibleOnScreen());
    }
    ASSERT_GT(fullSize.width, 0) << "the label was never drawn";
}

using StaffCameraWindow = StoreWindow;

TEST_F(StaffCameraWindow, TheCameraFollowsTheShownWorkerAndComesBackToThePlayer) {
    auto* workers = engine.scene().FindObjectOfType<WorkersManager>();
    WorkerInfoPanel* panel = WorkerInfoPanel::I();
    ASSERT_TRUE(workers && panel);
    // The worker walks between the crate and the shelves, which want to be full.
    workers->SetBotsCount(1);
    for (int i = 0; i < 240 && workers->BotsCount() < 1; ++i) window.Frame(kDt);
    ASSERT_EQ(workers->BotsCount(), 1);
    Worker* worker = workers->Bots()[0];
    window.Frames(60, kDt);

    const sv::Camera* camera = sv::Camera::main();
    ASSERT_NE(camera, nullptr);
    auto click = [&](const char* object) {
        auto* button = engine.scene().Find(object)->GetComponent<sv::UiButton>();
        ASSERT_TRUE(button && button->VisibleOnScreen()) << object;
        engine.ui().Click(button->ScreenRect().Center());
        window.Frame(kDt);
    };
    // The worker template has no body to draw; he gets an orange box, the player is blue.
    sv::GameObject* body = engine.scene().CreateGameObject("Body", worker->transform());
    body->transform()->SetLocalPosition({0, 0.9f, 0});
    body->transform()->SetLocalScale({0.6f, 1.8f, 0.6f});
    auto* renderer = body->AddComponent<sv::MeshRenderer>();
    renderer->SetMesh(engine.assets().Get<sv::Mesh>("w.box"));
    renderer->SetMaterial(engine.assets().Get<sv::Material>("w.worker"));
    auto orange = [](Rgb c) { return c.r > 120 && c.r > c.b + 60 && c.g > c.b + 20; };
    auto blue = [](Rgb c) { return c.b > 120 && c.b > c.r + 60 && c.b > c.g + 40; };

    // The camera has settled on `target`: it stands at the set-up's offset from it, the target is
    // in the middle of the picture, and the middle shows the target's colour.
    auto settledOn = [&](sv::Transform* target, sv::VirtualCamera* setUp, auto colour,
                         const std::string& shot) {
        SCOPED_TRACE(shot);
        const sv::Vector3 expected = target->position() + setUp->FollowOffset();
        EXPECT_LT(sv::Vector3::Distance(camera->transform()->position(), expected), 0.3f)
            << "camera at " << camera->transform()->position().x << ", "
            << camera->transform()->position().z;
        const sv::Vector3 s = camera->WorldToScreenPoint(target->position());
        EXPECT_NEAR(s.x, window.Width() / 2.0f, window.Width() * 0.05f);
        EXPECT_NEAR(s.y, window.Height() / 2.0f, window.Height() * 0.08f);
        const Picture pic = window.Shot(dir, shot);
        ASSERT_TRUE(pic.Loaded());
        const sv::UiRect middle{window.Width() / 2.0f - 20, window.Height() / 2.0f - 40, 40, 80};
        EXPECT_GT(pic.Count(middle, colour), 300) << "the one followed is not in the middle";
    };

    // Closed with the close button, then with a step of the player.
    for (const char* closing : {"close button", "player moves"}) {
        SCOPED_TRACE(closing);
        click("showObject");
        ASSERT_TRUE(panel->gameObject()->activeSelf());
        if (panel->Selection() != 1) click("rightObject");  // page 1: worker 01
        ASSERT_EQ(panel->Selection(), 1);
        EXPECT_EQ(cameras->CurrentState(), CameraManager::CameraState::FocusNotPlayer);
        window.Frames(60, kDt);  // the blend is over
        const sv::Vector3 before = worker->Center()->position();
        settledOn(worker->Center(), cameras->NotPlayerVirtualCamera(), orange,
                  std::string("worker-") + (closing[0] == 'c' ? "a" : "c") + ".png");
        // He walks on and the camera goes with him.
        window.Frames(90, kDt);
        EXPECT_GT(sv::Vector3::Distance(worker->Center()->position(), before), 1.0f)
            << "the worker stood still";
        settledOn(worker->Center(), cameras->NotPlayerVirtualCamera(), orange,
                  std::string("worker-") + (closing[0] == 'c' ? "b" : "d") + ".png");

        if (closing[0] == 'c') {
            click("closeObject");
        } else {
            pad().SetVector("<Gamepad>/leftStick", {0.3f, 0});
            window.Frames(4, kDt);
            pad().SetVector("<Gamepad>/leftStick", {0, 0});
        }
        EXPECT_FALSE(panel->gameObject()->activeSelf());
        EXPECT_EQ(cameras->CurrentState(), CameraManager::CameraState::Main);
        window.Frames(60, kDt);
        settledOn(player->Center(), cameras->MainVirtualCamera(), blue,
                  std::string("player-") + (closing[0] == 'c' ? "a" : "b") + ".png");
    }
}

}  // namespace
}  // namespace shopvale::test

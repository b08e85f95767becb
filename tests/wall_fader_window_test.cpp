// Walls give way to the view (WallFader), in the shipped store drawn in the real window (under
// Xvfb in CI): with the player just inside the front wall, the wall between the camera and the
// player is drawn see-through and the player shows through it; back in the middle of the store
// the wall is solid again. The segment test behind it is checked on its own first.
// Screenshots "wall-faded.png" and "wall-solid.png" go to the scratch folder (kept in
// $SHOPVALE_WINDOW_SHOTS when set). Without a display the window test skips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "answered_age_save.h"
#include "app/game_session.h"
#include "characters/player.h"
#include "platform/input/input_system.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "ui/wall_fader.h"
#include "window_fixture.h"

namespace shopvale::test {
namespace {

namespace fs = std::filesystem;

constexpr float kDt = 1.0f / 60.0f;

TEST(WallFader, ASegmentHitsABoxOnlyWhereItCrossesIt) {
    struct Case {
        const char* what;
        sv::Vector3 from, to;
        bool hits;
    };
    const sv::Vector3 min{-5, 0, -0.1f}, max{5, 3, 0.1f};  // a wall 10 m long, 3 m high
    const Case cases[] = {
        {"camera in front, player behind", {0, 10, -8}, {0, 1.2f, 1}, true},
        {"player in front of the wall", {0, 10, -8}, {0, 1.2f, -1}, false},
        {"line passes over the top", {0, 10, -8}, {0, 5, 2}, false},
        {"beside the wall's end", {7, 10, -8}, {7, 1.2f, 1}, false},
        {"ends inside the wall", {0, 10, -8}, {0, 1, 0}, true},
        {"along the wall, inside it", {-4, 1, 0}, {4, 1, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WallFader::SegmentHitsBox(c.from, c.to, min, max), c.hits) << c.what;
}

TEST(WallFaderWindow, TheFrontWallFadesWhileItHidesThePlayer) {
    if (!sv::Window::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
    const fs::path dir = fs::temp_directory_path() / ("shopvale-walls-" + std::to_string(getpid()));
    fs::remove_all(dir);
    WriteSaveOfAReturningPlayer(dir / "save");
    Options options;
    options.saveDir = (dir / "save").string();
    options.timeServerHost = "127.0.0.1";
    options.timeServerPort = 9;
    std::optional<GameSession> session(std::in_place, options);
    std::string error;
    ASSERT_TRUE(session->Start(&error)) << error;
    sv::Engine& engine = session->engine();
    WindowDriver window;
    ASSERT_TRUE(window.Open(engine));
    // A first step shows the play screen and puts the camera behind the player.
    engine.input().scripted().SetVector("<Gamepad>/leftStick", {0.4f, 0});
    window.Frames(10, kDt);
    engine.input().scripted().SetVector("<Gamepad>/leftStick", {0, 0});
    window.Frames(30, kDt);

    auto* fader = engine.scene().FindObjectOfType<WallFader>();
    ASSERT_NE(fader, nullptr) << "the store has no wall fader";
    sv::GameObject* front = engine.scene().Find("FrontWallRight");
    ASSERT_NE(front, nullptr);
    std::vector<sv::MeshRenderer*> looks;
    front->GetComponentsInChildren<sv::MeshRenderer>(looks);
    ASSERT_EQ(looks.size(), 1u);
    sv::MeshRenderer* wall = looks.front();
    sv::Material* own = wall->material();

    Player* player = engine.scene().FindObjectOfType<Player>();
    ASSERT_NE(player, nullptr);
    auto standAt = [&](float x, float z) {
        sv::Vector3 at = player->transform()->position();
        at.x = x;
        at.z = z;
        player->transform()->SetPosition(at);
        window.Frames(60, kDt);  // the camera catches up
    };

    standAt(5, -7.4f);  // just inside the front wall, the camera outside it
    EXPECT_TRUE(fader->IsFaded(wall));
    ASSERT_NE(wall->material(), nullptr);
    EXPECT_TRUE(wall->material()->transparent) << "the wall is drawn see-through";
    EXPECT_LT(wall->material()->color.a, 0.5f);
    window.Shot(dir, "wall-faded.png");

    standAt(5, 2);  // the middle of the store: nothing hides the player
    EXPECT_FALSE(fader->IsFaded(wall));
    EXPECT_EQ(wall->material(), own) << "the wall takes its own look back";
    EXPECT_EQ(fader->FadedCount(), 0);
    window.Shot(dir, "wall-solid.png");

    window.Close();
    session.reset();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace shopvale::test

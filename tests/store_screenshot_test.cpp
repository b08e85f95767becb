// The shipped store in the window: `shopvale --frames N --screenshot FILE` under Xvfb, and the
// player and the display shelves found in the picture where the camera puts them. The expected
// pixels come from the same scene stepped as many frames headless (both backends share the
// camera). Both runs play a returning player's store: the save already holds the answer to the
// age question, so its panel does not cover the store, and the tutorial is over, so the camera
// stays on the player. Without a display the test skips.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "answered_age_save.h"
#include "app/game_session.h"
#include "characters/player.h"
#include "platform/render/camera.h"
#include "platform/render/render_world.h"
#include "platform/window/window.h"
#include "products/shelf.h"
#include "window_fixture.h"

namespace {

namespace fs = std::filesystem;

// Four seconds: the camera has settled from its start-up blend onto the player.
constexpr int kFrames = 240;

using shopvale::test::Rgb;

class StoreScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sv::Window::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
        dir_ = fs::temp_directory_path() / ("shopvale-store-shot-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "save-window");
        fs::create_directories(dir_ / "save-headless");
        for (const char* save : {"save-window", "save-headless"})
            shopvale::test::WriteSaveOfAReturningPlayer(dir_ / save);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }
    fs::path dir_;
};

TEST_F(StoreScreenshot, ShowsThePlayerAndTheShelves) {
    const fs::path png = dir_ / "store.png";
#ifdef __SANITIZE_ADDRESS__
    const std::string env = "env ASAN_OPTIONS=detect_leaks=0 ";  // the GL driver's own blocks
#else
    const std::string env;
#endif
    const std::string cmd = env + SHOPVALE_BINARY + std::string(" --frames ") +
                            std::to_string(kFrames) + " --screenshot " + png.string() +
                            " --save-dir " + (dir_ / "save-window").string() +
                            " --time-server 127.0.0.1:1 2>&1";
    std::string log;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) log.append(buf, n);
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;

    const shopvale::test::Picture pic(png.string());
    ASSERT_TRUE(pic.Loaded()) << stbi_failure_reason();
    const int w = pic.Width(), h = pic.Height();
    auto at = [&](int x, int y) { return pic.At(x, y); };

    // The same scene headless, as many frames: where the camera and the things are.
    shopvale::Options options;
    options.headless = true;
    options.saveDir = (dir_ / "save-headless").string();
    options.timeServerHost = "127.0.0.1";
    options.timeServerPort = 1;
    shopvale::GameSession session(options);
    std::string error;
    ASSERT_TRUE(session.Start(&error)) << error;
    session.engine().render().SetViewportSize(w, h);
    for (int i = 0; i < kFrames; ++i) session.engine().Step(1.0f / 60.0f);
    const sv::Camera* camera = sv::Camera::main();
    ASSERT_NE(camera, nullptr);
    sv::Scene& scene = session.engine().scene();

    // Whether some pixel within `radius` of the world point's pixel has the colour `match`.
    auto seen = [&](sv::Vector3 world, int radius, auto match, int& px, int& py) {
        const sv::Vector3 s = camera->WorldToScreenPoint(world);
        px = int(s.x);
        py = int(s.y);
        if (s.z <= 0 || px < 0 || py < 0 || px >= w || py >= h) return false;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const int x = px + dx, y = py + dy;
                if (x >= 0 && y >= 0 && x < w && y < h && match(at(x, y))) return true;
            }
        return false;
    };
    // The floor is beige and grey (red >= blue); the jeans and the shelves' frames are blue.
    auto blue = [](Rgb c) { return c.b > c.r + 30 && c.b > c.g; };
    auto green = [](Rgb c) { return c.g > c.r + 25 && c.g > c.b + 10; };
    // A shelf not bought yet shows the locked look: a see-through blue-grey over the floor.
    auto shelfBlue = [&](Rgb c) { return blue(c) || (c.b > c.r + 15 && c.b >= c.g); };

    const shopvale::Player* player = scene.FindObjectOfType<shopvale::Player>();
    ASSERT_NE(player, nullptr);
    const sv::Vector3 feet = player->transform()->position();
    int x = 0, y = 0;
    EXPECT_TRUE(seen(feet + sv::Vector3{0, 0.55f, 0}, 6, blue, x, y))
        << "no jeans at (" << x << ", " << y << ")";
    EXPECT_TRUE(seen(feet + sv::Vector3{0, 1.85f, 0}, 8, green, x, y))
        << "no green cap at (" << x << ", " << y << ")";
    // Nothing in the way: the player stands in the middle of the picture.
    const sv::Vector3 centre = camera->WorldToScreenPoint(feet + sv::Vector3{0, 1, 0});
    EXPECT_NEAR(centre.x, w / 2.0f, w / 6.0f);

    int shelvesSeen = 0;
    for (const char* name : {"AppleShelf", "ColaShelf"}) {
        sv::GameObject* go = scene.Find(name);
        ASSERT_NE(go, nullptr) << name;
        ASSERT_NE(go->GetComponent<shopvale::Shelf>(), nullptr) << name;
        // The blue base board along the shelf's front, at both ends and in the middle (in the
        // locked look on a fresh store).
        const sv::Vector3 base = go->transform()->position();
        int found = 0;
        for (float dx : {-0.9f, 0.0f, 0.9f})
            found += seen(base + sv::Vector3{dx, 0.06f, -0.29f}, 4, shelfBlue, x, y) ? 1 : 0;
        EXPECT_GE(found, 2) << name << " not drawn near (" << x << ", " << y << ")";
        shelvesSeen += found >= 2 ? 1 : 0;
    }
    EXPECT_EQ(shelvesSeen, 2);
}

}  // namespace

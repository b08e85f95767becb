// The store as the player sees it: runs the real program in a window (`shopvale --frames N
// --screenshot FILE`, under Xvfb in CI) and checks the picture against where the same scene's
// camera puts things. The expected places come from the headless run of the same scene: both
// backends share the camera, so a world point projects to the same pixel in both.
// Without a display the test skips.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "answered_age_save.h"
#include "app/game_session.h"
#include "platform/render/camera.h"
#include "platform/render/render_world.h"
#include "platform/window/window.h"
#include "window_fixture.h"

namespace {

namespace fs = std::filesystem;

using shopvale::test::Picture;
using shopvale::test::Rgb;

// The window's status panel sits in the top-left corner; samples there say nothing.
bool UnderOverlay(int x, int y) {
    return x < 260 && y < 160;
}

class RenderScreenshot : public ::testing::Test {
protected:
    static constexpr int kFrames = 12;
    static constexpr const char* kTimeServer = "127.0.0.1:9";  // refused at once: no network

    void SetUp() override {
        if (!sv::Window::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
        dir_ = fs::temp_directory_path() / ("shopvale-render-" + std::to_string(getpid()));
        for (const char* save : {"save-window", "save-headless"})
            shopvale::test::WriteSaveOfAReturningPlayer(dir_ / save);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }

    // Runs the program in a window and returns its exit code (output in `log`).
    int RunWindowed(const fs::path& png, std::string& log) {
#ifdef __SANITIZE_ADDRESS__
        const std::string env = "env ASAN_OPTIONS=detect_leaks=0 ";  // the GL driver's own blocks
#else
        const std::string env;
#endif
        const std::string cmd = env + SHOPVALE_BINARY + std::string(" --frames ") +
                                std::to_string(kFrames) + " --screenshot " + png.string() +
                                " --save-dir " + (dir_ / "save-window").string() +
                                " --time-server " + kTimeServer + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return -1;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) log.append(buf, n);
        const int status = pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
};

TEST_F(RenderScreenshot, ShowsTheStoreWhereTheCameraLooks) {
    const fs::path png = dir_ / "store.png";
    std::string log;
    ASSERT_EQ(RunWindowed(png, log), 0) << log;
    Picture pic(png.string());
    ASSERT_TRUE(pic.Loaded()) << stbi_failure_reason();
    const int w = pic.Width(), h = pic.Height();

    // Not blank, not one colour: many colours, none covering most of the picture.
    std::map<int, int> histogram;
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2) {
            const Rgb c = pic.At(x, y);
            ++histogram[(c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4)];
        }
    int largest = 0;
    for (const auto& [colour, count] : histogram) largest = std::max(largest, count);
    EXPECT_GE(histogram.size(), 30u);
    EXPECT_LT(largest, (w / 2) * (h / 2) * 6 / 10);

    // The same scene headless, stepped as many frames, gives the camera the window used.
    shopvale::Options options;
    options.headless = true;
    options.saveDir = (dir_ / "save-headless").string();
    options.timeServerHost = "127.0.0.1";
    options.timeServerPort = 9;
    shopvale::GameSession session(options);
    std::string error;
    ASSERT_TRUE(session.Start(&error)) << error;
    session.engine().render().SetViewportSize(w, h);
    for (int i = 0; i < kFrames; ++i) session.engine().Step(1.0f / 60.0f);
    const sv::Camera* camera = sv::Camera::main();
    ASSERT_NE(camera, nullptr);
    const sv::Color sky = camera->backgroundColor();
    const Rgb skyRgb{int(sky.r * 255 + 0.5f), int(sky.g * 255 + 0.5f), int(sky.b * 255 + 0.5f)};
    auto isSky = [&](Rgb c) {
        return std::abs(c.r - skyRgb.r) <= 6 && std::abs(c.g - skyRgb.g) <= 6 &&
               std::abs(c.b - skyRgb.b) <= 6;
    };
    // Pixel of a world point, when it is on screen in front of the camera and clear of the panel.
    auto pixel = [&](sv::Vector3 world, int& x, int& y) {
        const sv::Vector3 s = camera->WorldToScreenPoint(world);
        x = int(s.x);
        y = int(s.y);
        return s.z > 0 && x >= 2 && y >= 2 && x < w - 2 && y < h - 2 && !UnderOverlay(x, y);
    };

    // The floor of the first stage (14 x 16 m, left of the wall to the second stage) is drawn,
    // and lit from above rather than seen from below: most of its points are bright.
    int floorSeen = 0, floorDrawn = 0, floorLit = 0;
    for (float fx = -13.5f; fx <= -0.5f; fx += 1.0f)
        for (float fz = -7.5f; fz <= 7.5f; fz += 1.0f) {
            int x, y;
            if (!pixel({fx, 0, fz}, x, y)) continue;
            ++floorSeen;
            const Rgb c = pic.At(x, y);
            floorDrawn += isSky(c) ? 0 : 1;
            floorLit += c.Luminance() > 120 ? 1 : 0;
        }
    ASSERT_GT(floorSeen, 40) << "the camera does not look at the store";
    EXPECT_GE(floorDrawn * 10, floorSeen * 9) << floorDrawn << " of " << floorSeen;
    EXPECT_GE(floorLit * 10, floorSeen * 6) << floorLit << " of " << floorSeen;

    // Outside the walls nothing is drawn: above the walls' height the sky colour shows.
    const sv::Vector3 eye = camera->transform()->position();
    auto overTheWalls = [&](sv::Vector3 p) {
        // Where the sight line crosses a wall plane (the outer walls x = +-14.1, z = 22.1 and the
        // walls between the stages, x = 0 and z = 8), it must pass above 3.2 m.
        const sv::Vector3 d = p - eye;
        const float planes[5][2] = {{0, -14.1f}, {0, 14.1f}, {2, 22.1f}, {0, 0}, {2, 8}};
        for (const auto& pl : planes) {
            const int axis = int(pl[0]);
            const float from = axis == 0 ? eye.x : eye.z, delta = axis == 0 ? d.x : d.z;
            if (std::fabs(delta) < 1e-6f) continue;
            const float t = (pl[1] - from) / delta;
            if (t > 0 && t < 1 && eye.y + d.y * t < 3.2f) return false;
        }
        return true;
    };
    int outsideSeen = 0, outsideSky = 0;
    for (float fx = -30; fx <= 30; fx += 2)
        for (float fz = -20; fz <= 30; fz += 2)
            for (float fy : {5.0f, 8.0f}) {
                if (fx > -15 && fx < 15 && fz > -17 && fz < 23) continue;  // store and street
                if (!overTheWalls({fx, fy, fz})) continue;
                int x, y;
                if (!pixel({fx, fy, fz}, x, y)) continue;
                ++outsideSeen;
                outsideSky += isSky(pic.At(x, y)) ? 1 : 0;
            }
    if (outsideSeen > 0) {
        EXPECT_GE(outsideSky * 10, outsideSeen * 8) << outsideSky << " of " << outsideSeen;
    }

    // The first trash can's green body (right of the player, by the wall to the second stage) is
    // where the camera puts it; a mirrored picture would show floor there.
    int cx, cy;
    if (pixel({-1.2f, 0.4f, 2.2f}, cx, cy)) {
        bool green = false;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const Rgb c = pic.At(cx + dx, cy + dy);
                green = green || (c.g > c.r + 25 && c.g > c.b + 10);
            }
        EXPECT_TRUE(green) << "no trash can at (" << cx << ", " << cy << ")";
    }
}

}  // namespace

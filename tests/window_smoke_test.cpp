// Render smoke tests for the game window: a real SDL2/OpenGL window (under Xvfb in CI), real
// ImGui drawing, and the screenshot path checked by reading the PNG back.
// Without a display every test here skips.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui/imgui.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace sv {
namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

// The clear colour used throughout; exact in 8 bits (0.2 * 255 = 51, ...).
constexpr float kClear[3] = {0.2f, 0.6f, 0.4f};
constexpr Rgb kClearRgb{51, 153, 102};
constexpr int kTolerance = 3;

class Image {
public:
    explicit Image(const std::string& path) {
        int channels = 0;
        unsigned char* data = stbi_load(path.c_str(), &w_, &h_, &channels, 4);
        if (data) {
            pixels_.assign(data, data + static_cast<size_t>(w_) * h_ * 4);
            stbi_image_free(data);
        }
    }
    bool Loaded() const { return !pixels_.empty(); }
    int Width() const { return w_; }
    int Height() const { return h_; }
    // (0, 0) is the top-left corner, as on screen.
    Rgb At(int x, int y) const {
        const unsigned char* p = &pixels_[(static_cast<size_t>(y) * w_ + x) * 4];
        return {p[0], p[1], p[2]};
    }

private:
    int w_ = 0, h_ = 0;
    std::vector<unsigned char> pixels_;
};

bool Near(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) <= kTolerance && std::abs(a.g - b.g) <= kTolerance &&
           std::abs(a.b - b.b) <= kTolerance;
}

std::string Describe(Rgb c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

class WindowSmoke : public ::testing::Test {
protected:
    static void SetUpTestSuite() { displayAvailable_ = Window::DisplayAvailable(); }

    void SetUp() override {
        if (!displayAvailable_) {
            GTEST_SKIP() << "no display to open a window on (run under xvfb-run for this test)";
        }
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        shot_ = (fs::temp_directory_path() / ("shopvale_" + std::string(info->name()) + "_" +
                                              std::to_string(getpid()) + ".png"))
                    .string();
    }
    void TearDown() override {
        window_.Close();
        if (!shot_.empty()) {
            std::error_code ignored;
            fs::remove(shot_, ignored);
        }
    }

    bool OpenSmall(int w = 320, int h = 240) {
        WindowSettings s;
        s.title = "Shopvale window smoke";
        s.width = w;
        s.height = h;
        s.vsync = false;  // nothing to wait for; keeps the test fast where vsync is honoured
        s.resizable = false;
        return window_.Open(s);
    }

    // One frame with the till panel in the top-left corner.
    void DrawFrame() {
        ASSERT_TRUE(window_.PollEvents());
        window_.BeginFrame();
        ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(180, 90), ImGuiCond_Always);
        ImGui::Begin("Till", nullptr, ImGuiWindowFlags_NoCollapse);
        ImGui::Text("Coins: 1234");
        ImGui::Text("Customers served: 56");
        ImGui::End();
        window_.EndFrame();
    }

    static inline bool displayAvailable_ = false;
    Window window_;
    std::string shot_;
};

TEST_F(WindowSmoke, ScreenshotShowsClearColourAndImGuiPanel) {
    ASSERT_TRUE(OpenSmall());
    ASSERT_TRUE(window_.IsOpen());
    const int w = window_.Width(), h = window_.Height();
    ASSERT_GE(w, 320);
    ASSERT_EQ(w * 240, h * 320) << "drawable " << w << "x" << h << " lost the window's shape";
    const int scale = w / 320;  // 1 except on high-DPI screens

    window_.SetClearColor(kClear[0], kClear[1], kClear[2]);
    for (int i = 0; i < 3; ++i) DrawFrame();
    ASSERT_TRUE(window_.SaveScreenshot(shot_));

    Image img(shot_);
    ASSERT_TRUE(img.Loaded()) << stbi_failure_reason();
    ASSERT_EQ(img.Width(), w);
    ASSERT_EQ(img.Height(), h);

    // Far from the panel: the clear colour.
    EXPECT_TRUE(Near(img.At(w - 4, h - 4), kClearRgb)) << Describe(img.At(w - 4, h - 4));
    EXPECT_TRUE(Near(img.At(w / 2 + 40 * scale, h / 2), kClearRgb))
        << Describe(img.At(w / 2 + 40 * scale, h / 2));

    // The panel sits at the top-left; if rows were not flipped it would show at the bottom.
    const int px = 60 * scale, py = 60 * scale;
    EXPECT_FALSE(Near(img.At(px, py), kClearRgb)) << "no panel at the top-left";
    EXPECT_TRUE(Near(img.At(px, h - 1 - py), kClearRgb))
        << "panel mirrored to the bottom: " << Describe(img.At(px, h - 1 - py));

    // The two lines of text: light glyph pixels on the dark panel body. Neither the clear
    // colour nor the panel background or title bar is that bright.
    int textPixels = 0;
    for (int y = 30 * scale; y < 90 * scale; ++y) {
        for (int x = 12 * scale; x < 180 * scale; ++x) {
            const Rgb c = img.At(x, y);
            textPixels += (c.r >= 180 && c.g >= 180 && c.b >= 180) ? 1 : 0;
        }
    }
    EXPECT_GT(textPixels, 100 * scale * scale) << "no text in the panel body";

    // And the image as a whole is not one colour.
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) differing += Near(img.At(x, y), kClearRgb) ? 0 : 1;
    EXPECT_GT(differing, 180 * 90 * scale * scale / 2);
    EXPECT_LT(differing, w * h / 2);
}

TEST_F(WindowSmoke, ScreenshotIsTheLatestFrame) {
    ASSERT_TRUE(OpenSmall());
    window_.SetClearColor(kClear[0], kClear[1], kClear[2]);
    DrawFrame();
    DrawFrame();
    window_.SetClearColor(0.8f, 0.2f, 0.0f);  // 204, 51, 0
    DrawFrame();
    ASSERT_TRUE(window_.SaveScreenshot(shot_));
    Image img(shot_);
    ASSERT_TRUE(img.Loaded());
    const Rgb corner = img.At(img.Width() - 4, img.Height() - 4);
    EXPECT_TRUE(Near(corner, Rgb{204, 51, 0})) << Describe(corner);
}

TEST_F(WindowSmoke, SizeFollowsResize) {
    ASSERT_TRUE(OpenSmall());
    const int scale = window_.Width() / 320;
    SDL_Window* sdlWindow = SDL_GL_GetCurrentWindow();
    ASSERT_NE(sdlWindow, nullptr);
    SDL_SetWindowSize(sdlWindow, 400, 300);

    // The size arrives as a window event; give the X server a bounded moment to deliver it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (window_.Width() != 400 * scale && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(window_.PollEvents());
    }
    ASSERT_EQ(window_.Width(), 400 * scale);
    ASSERT_EQ(window_.Height(), 300 * scale);

    window_.SetClearColor(kClear[0], kClear[1], kClear[2]);
    DrawFrame();
    DrawFrame();
    ASSERT_TRUE(window_.SaveScreenshot(shot_));
    Image img(shot_);
    ASSERT_TRUE(img.Loaded());
    EXPECT_EQ(img.Width(), 400 * scale);
    EXPECT_EQ(img.Height(), 300 * scale);
    // The viewport covers the new area: the far corner is cleared too.
    EXPECT_TRUE(Near(img.At(img.Width() - 2, img.Height() - 2), kClearRgb))
        << Describe(img.At(img.Width() - 2, img.Height() - 2));
}

TEST_F(WindowSmoke, FocusAndQuitComeFromEvents) {
    ASSERT_TRUE(OpenSmall());
    ASSERT_TRUE(window_.PollEvents());
    SDL_Window* sdlWindow = SDL_GL_GetCurrentWindow();
    ASSERT_NE(sdlWindow, nullptr);

    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(sdlWindow);
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    ASSERT_TRUE(window_.PollEvents());
    EXPECT_FALSE(window_.HasFocus());

    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    ASSERT_TRUE(window_.PollEvents());
    EXPECT_TRUE(window_.HasFocus());

    e.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_FALSE(window_.PollEvents());
    EXPECT_FALSE(window_.PollEvents()) << "a quit request must stick";
    EXPECT_TRUE(window_.IsOpen()) << "asking to quit is not closing";
}

TEST_F(WindowSmoke, SdlQuitEndsThePoll) {
    ASSERT_TRUE(OpenSmall());
    ASSERT_TRUE(window_.PollEvents());
    SDL_Event e{};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_FALSE(window_.PollEvents());
}

TEST_F(WindowSmoke, CloseTwiceThenReopen) {
    const bool videoWasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    ASSERT_TRUE(OpenSmall());
    EXPECT_FALSE(window_.SaveScreenshot(shot_)) << "nothing has been presented yet";
    EXPECT_FALSE(fs::exists(shot_));

    window_.Close();
    window_.Close();
    EXPECT_FALSE(window_.IsOpen());
    if (!videoWasUp) {
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "Close left SDL video running";
    }
    EXPECT_FALSE(window_.PollEvents());
    EXPECT_EQ(window_.Width(), 0);
    EXPECT_FALSE(window_.SaveScreenshot(shot_));
    window_.BeginFrame();  // harmless when closed
    window_.EndFrame();

    // A full teardown leaves SDL, GL and ImGui ready for a fresh window.
    ASSERT_TRUE(OpenSmall(256, 128));
    window_.SetClearColor(kClear[0], kClear[1], kClear[2]);
    DrawFrame();
    ASSERT_TRUE(window_.SaveScreenshot(shot_));
    Image img(shot_);
    ASSERT_TRUE(img.Loaded());
    EXPECT_EQ(img.Width(), window_.Width());
    EXPECT_EQ(img.Height(), window_.Height());
    EXPECT_TRUE(Near(img.At(img.Width() - 3, img.Height() - 3), kClearRgb));
}

TEST_F(WindowSmoke, ScreenshotToMissingFolderFails) {
    ASSERT_TRUE(OpenSmall());
    DrawFrame();
    const fs::path bad = fs::temp_directory_path() / "shopvale_no_such_folder_x" / "shot.png";
    EXPECT_FALSE(window_.SaveScreenshot(bad.string()));
}

}  // namespace
}  // namespace sv

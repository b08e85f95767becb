// The ad overlay in the real window (Xvfb in CI): a rewarded ad on the scripted network covers
// the screen with its countdown and close button, and the banner sits at the bottom of the safe
// area. The picture is read back from the window's screenshot. Without a display it skips.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ads/ad_network.h"
#include "platform/ads/ad_overlay.h"
#include "platform/engine.h"
#include "platform/render/gl_backend.h"
#include "platform/render/render_world.h"
#include "platform/ui/screen_ui.h"
#include "platform/window/window.h"

namespace sv {
namespace {

namespace fs = std::filesystem;

TEST(AdOverlayWindow, FullScreenAdAndBannerAreDrawn) {
    if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display";
    Engine engine;
    AdNetworkSettings s;
    s.interactive = true;
    s.countdownSeconds = 30;
    s.loadLatency = 0;
    engine.ads().Configure(s);
    Window window;
    WindowSettings ws;
    ws.width = 640;
    ws.height = 360;
    ws.vsync = false;
    ASSERT_TRUE(window.Open(ws));
    window.SetClearColor(0.55f, 0.72f, 0.86f);  // the store's sky, where no ad covers it

    auto banner =
        engine.ads().CreateBanner("banner", AdSize::InlineAdaptive(160, 60), AdPosition::Bottom);
    banner->LoadAd({"21", ""});
    banner->Show();
    auto loader = engine.ads().CreateLoader(AdKind::Rewarded);
    std::shared_ptr<FullScreenAd> ad;
    loader->onAdLoaded.AddListener([&](std::shared_ptr<FullScreenAd> a) { ad = std::move(a); });
    loader->LoadAd({"rewarded", "21"});

    auto frame = [&](bool withAd) {
        window.PollEvents();
        engine.Step(1.0f / 30);
        window.BeginFrame();
        engine.ui().Draw(window.Width(), window.Height());
        if (withAd) DrawAdOverlay(engine.ads(), window.Width(), window.Height());
        window.EndFrame();
    };
    for (int i = 0; i < 3; ++i) frame(true);
    ASSERT_NE(ad, nullptr);
    ASSERT_TRUE(banner->visible());

    // The banner alone first.
    const std::string dir =
        fs::temp_directory_path() / ("shopvale-ad-window-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string bannerShot = dir + "/banner.png";
    frame(true);
    ASSERT_TRUE(window.SaveScreenshot(bannerShot));

    ad->Show();
    for (int i = 0; i < 4; ++i) frame(true);
    ASSERT_EQ(engine.ads().showingAd(), ad.get());
    const std::string adShot = dir + "/ad.png";
    ASSERT_TRUE(window.SaveScreenshot(adShot));

    auto load = [](const std::string& path, int& w, int& h) {
        int n = 0;
        unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
        std::vector<unsigned char> px(data, data + size_t(w) * h * 3);
        stbi_image_free(data);
        return px;
    };
    int w = 0, h = 0;
    std::vector<unsigned char> b = load(bannerShot, w, h);
    ASSERT_EQ(w, window.Width());
    auto at = [&](const std::vector<unsigned char>& px, int x, int y) {
        return &px[(size_t(y) * w + x) * 3];
    };
    // Bottom centre: the light banner strip; top centre: the sky.
    const unsigned char* strip = at(b, w / 2 - 20, h - 6);
    EXPECT_GT(strip[0], 200);
    EXPECT_GT(strip[2], 180);
    const unsigned char* sky = at(b, w / 2, 20);
    EXPECT_NEAR(sky[0], 140, 20);
    EXPECT_NEAR(sky[2], 219, 20);

    std::vector<unsigned char> a = load(adShot, w, h);
    // The dark overlay covers the sky, the banded disc sits in the middle.
    const unsigned char* corner = at(a, 8, h - 8);
    EXPECT_LT(corner[0], 60);
    EXPECT_LT(corner[2], 80);
    const unsigned char* centre = at(a, w / 2, int(h * 0.45f));
    EXPECT_GT(centre[0], 200);
    EXPECT_GT(centre[1], 150);
    EXPECT_LT(centre[2], 140);
    // The close button in the top-right corner is light on the dark overlay.
    int light = 0;
    for (int y = 16; y < 60; ++y)
        for (int x = w - 60; x < w - 16; ++x) light += at(a, x, y)[0] > 180 ? 1 : 0;
    EXPECT_GT(light, 600);
    // The banner is under the ad now: the bottom centre is overlay, not strip.
    EXPECT_LT(at(a, w / 2 - 20, h - 6)[0], 60);
    ad->Close();
    window.Close();
    std::printf("ad overlay screenshots: %s\n", dir.c_str());
}

}  // namespace
}  // namespace sv

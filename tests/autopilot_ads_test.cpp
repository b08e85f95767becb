// The built-in player and full-screen ads: in the window an ad waits for its viewer, so the
// autopilot watches it to the end of its countdown and then closes it, as a player would, instead
// of standing still under it. Headless ads close themselves and the autopilot leaves them alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "ads/yan.h"
#include "answered_age_save.h"
#include "app/game_session.h"
#include "platform/ads/ad_network.h"
#include "simulation/autopilot.h"

namespace shopvale {
namespace {

namespace fs = std::filesystem;

constexpr float kDt = 1.0f / 60.0f;

TEST(AutopilotAds, ItClosesAFullScreenAdOnceTheCountdownRanOut) {
    const fs::path dir = fs::temp_directory_path() / ("shopvale-ap-ads-" + std::to_string(getpid()));
    fs::remove_all(dir);
    test::WriteSaveOfAReturningPlayer(dir);
    Options options;
    options.headless = true;
    options.saveDir = dir.string();
    options.timeServerHost = "127.0.0.1";
    options.timeServerPort = 9;
    options.seed = 3;
    std::optional<GameSession> session(std::in_place, options);
    std::string error;
    ASSERT_TRUE(session->Start(&error)) << error;
    sv::Engine& engine = session->engine();
    engine.ads().mutableSettings().interactive = true;  // as in the window
    engine.ads().mutableSettings().countdownSeconds = 2;
    std::optional<Autopilot> autopilot(std::in_place, engine);
    auto run = [&](float seconds) {
        for (int i = 0; i < int(seconds / kDt); ++i) {
            autopilot->Tick(kDt);
            engine.Step(kDt);
        }
    };
    run(3);  // the first ads load
    ASSERT_NE(YAN::I(), nullptr);
    YAN::I()->ShowInterstitial();
    run(0.5f);
    sv::FullScreenAd* ad = engine.ads().showingAd();
    ASSERT_NE(ad, nullptr) << "no interstitial on screen";
    EXPECT_GT(ad->remaining(), 0);
    run(1);
    EXPECT_NE(engine.ads().showingAd(), nullptr) << "closed before its countdown ended";
    run(1.5f);
    EXPECT_EQ(engine.ads().showingAd(), nullptr) << "the ad is still open after its countdown";

    autopilot.reset();  // the player lets go of the engine's input before the engine goes
    session.reset();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace shopvale

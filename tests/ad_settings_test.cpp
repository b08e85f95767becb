// How a tester makes ads fail: the simulated network's settings file (every field, and the
// errors that name the field) and the --ad-failure and --ad-settings options, which the shipped
// settings file gives way to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/game_session.h"
#include "app/options.h"
#include "platform/ads/ad_settings_file.h"

namespace shopvale {
namespace {

TEST(AdSettingsFile, EveryFieldSetsItsSetting) {
    sv::AdNetworkSettings s;
    std::string error;
    ASSERT_TRUE(sv::ParseAdNetworkSettings(
        R"({"no_fill_rate": 0.25, "load_failure_rate": 0.5, "show_failure_rate": 1,
            "load_latency": 2, "countdown_seconds": 3, "reward_amount": 7})",
        "test.json", s, &error))
        << error;
    EXPECT_FLOAT_EQ(s.fillRate, 0.75f);
    EXPECT_FLOAT_EQ(s.loadFailureRate, 0.5f);
    EXPECT_FLOAT_EQ(s.showFailureRate, 1.0f);
    EXPECT_FLOAT_EQ(s.loadLatency, 2.0f);
    EXPECT_FLOAT_EQ(s.countdownSeconds, 3.0f);
    EXPECT_EQ(s.rewardAmount, 7);
}

struct BadFile {
    const char* name;
    const char* text;
    const char* names;  // what the message must name
};

class AdSettingsFileErrors : public ::testing::TestWithParam<BadFile> {};

TEST_P(AdSettingsFileErrors, NameTheFieldAndChangeNothing) {
    const BadFile& c = GetParam();
    sv::AdNetworkSettings s;
    s.loadFailureRate = 0.125f;
    std::string error;
    EXPECT_FALSE(sv::ParseAdNetworkSettings(c.text, "ads.json", s, &error));
    EXPECT_NE(error.find("ads.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.names), std::string::npos) << error;
    EXPECT_FLOAT_EQ(s.loadFailureRate, 0.125f) << "a bad file changes nothing";
    EXPECT_FLOAT_EQ(s.fillRate, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    AdSettings, AdSettingsFileErrors,
    ::testing::Values(BadFile{"NotJson", "{", "not a JSON object"},
                      BadFile{"NotAnObject", "[1]", "not a JSON object"},
                      BadFile{"UnknownField", R"({"fill": 1})", "\"fill\""},
                      BadFile{"RateAboveOne", R"({"load_failure_rate": 0.5, "no_fill_rate": 2})", "no_fill_rate"},
                      BadFile{"NegativeRate", R"({"show_failure_rate": -0.1})", "show_failure_rate"},
                      BadFile{"RateAsText", R"({"load_failure_rate": "half"})", "load_failure_rate"},
                      BadFile{"FractionalReward", R"({"reward_amount": 1.5})", "reward_amount"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(AdSettingsFile, TheShippedFileHoldsTheDefaults) {
    sv::AdNetworkSettings s;
    std::string error;
    ASSERT_TRUE(sv::ReadAdNetworkSettings(std::string(SHOPVALE_TEST_DIR) + "/../assets/" + sv::kAdSettingsAsset, s, &error))
        << error;
    const sv::AdNetworkSettings defaults;
    EXPECT_EQ(s.fillRate, defaults.fillRate);
    EXPECT_EQ(s.loadFailureRate, 0);
    EXPECT_EQ(s.showFailureRate, 0);
    EXPECT_EQ(s.loadLatency, defaults.loadLatency);
    EXPECT_EQ(s.countdownSeconds, defaults.countdownSeconds);
    EXPECT_EQ(s.rewardAmount, defaults.rewardAmount);
}

std::optional<Options> Parse(std::vector<const char*> args, std::string* error) {
    args.insert(args.begin(), "shopvale");
    return ParseOptions(int(args.size()), args.data(), error);
}

TEST(AdFailureOption, EachKindWithItsRate) {
    std::string error;
    auto o = Parse({"--headless", "--ad-failure", "no-fill:0.3", "--ad-failure", "load",
                    "--ad-failure", "show:0", "--ad-settings", "mine.json"},
                   &error);
    ASSERT_TRUE(o) << error;
    EXPECT_FLOAT_EQ(o->adNoFillRate.value_or(-1), 0.3f);
    EXPECT_FLOAT_EQ(o->adLoadFailureRate.value_or(-1), 1.0f) << "no rate: always";
    EXPECT_FLOAT_EQ(o->adShowFailureRate.value_or(-1), 0.0f);
    EXPECT_EQ(o->adSettingsPath, "mine.json");
    for (const char* bad : {"sometimes", "show:2", "load:-1", "no-fill:", "show:x"}) {
        EXPECT_FALSE(Parse({"--ad-failure", bad}, &error)) << bad;
        EXPECT_NE(error.find("--ad-failure"), std::string::npos) << error;
    }
    EXPECT_FALSE(Parse({"--ad-failure"}, &error));
    EXPECT_NE(std::string(UsageText()).find("--ad-failure"), std::string::npos);
}

TEST(AdFailureOption, TheOptionWinsOverTheFileAndABrokenFileStopsTheStart) {
    const auto dir = std::filesystem::temp_directory_path() / ("shopvale-adsettings-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "ads.json";
    std::ofstream(file) << R"({"show_failure_rate": 0.5, "load_failure_rate": 0.25})";
    Options options;
    options.headless = true;
    options.saveDir = dir.string();
    options.timeServerHost = "127.0.0.1";
    options.timeServerPort = 1;
    options.adSettingsPath = file.string();
    options.adShowFailureRate = 1;
    {
        GameSession session(options);
        std::string error;
        ASSERT_TRUE(session.Start(&error)) << error;
        EXPECT_FLOAT_EQ(session.engine().ads().settings().showFailureRate, 1.0f) << "the option";
        EXPECT_FLOAT_EQ(session.engine().ads().settings().loadFailureRate, 0.25f) << "the file";
    }
    std::ofstream(file) << R"({"show_failure_rate": "often"})";
    {
        GameSession session(options);
        std::string error;
        EXPECT_FALSE(session.Start(&error));
        EXPECT_NE(error.find("show_failure_rate"), std::string::npos) << error;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace shopvale

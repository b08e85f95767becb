// The shipped store is as busy as its rating: the program, played by its autopilot headless for
// ten minutes, reports the shoppers' target and the shoppers alive once a minute ("crowd" in the
// summary), and the crowd keeps up with its target within about a minute all along.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace shopvale {
namespace {

namespace fs = std::filesystem;

int RunProgram(const std::string& args, std::string* output) {
    const std::string cmd = std::string("env -u DISPLAY ") + SHOPVALE_BINARY + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CrowdFollowsTarget, LiveShoppersKeepUpWithTheTargetWithinAMinute) {
    const fs::path dir = fs::temp_directory_path() / ("shopvale-crowd-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path summary = dir / "summary.json";
    std::string output;
    ASSERT_EQ(RunProgram("--headless --autopilot --fast --duration 600 --seed 7 --save-dir " + dir.string() +
                      " --time-server 127.0.0.1:1 --summary " + summary.string(),
                  &output),
              0)
        << output;
    std::ifstream in(summary);
    const nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << output;
    ASSERT_TRUE(report.contains("crowd")) << report.dump(2);
    const nlohmann::json& crowd = report["crowd"];
    EXPECT_EQ(crowd["every_seconds"], 60);
    const auto seconds = crowd["seconds"].get<std::vector<int>>();
    const auto target = crowd["target"].get<std::vector<int>>();
    const auto live = crowd["live"].get<std::vector<int>>();
    ASSERT_EQ(seconds.size(), 10u) << crowd.dump();
    ASSERT_EQ(target.size(), seconds.size());
    ASSERT_EQ(live.size(), seconds.size());
    for (size_t i = 0; i < seconds.size(); ++i) EXPECT_EQ(seconds[i], int(60 * (i + 1)));
    EXPECT_GE(*std::max_element(target.begin(), target.end()), 10) << "the store grew busier";

    // From the second minute on, the crowd is where the target was a minute ago or is now,
    // give or take a quarter (shoppers on their way out make room for a few more).
    for (size_t i = 1; i < seconds.size(); ++i) {
        const int low = std::min(target[i - 1], target[i]);
        const int high = std::max(target[i - 1], target[i]);
        EXPECT_GE(live[i], low * 3 / 4 - 1) << "at " << seconds[i] << " s\n" << crowd.dump();
        EXPECT_LE(live[i], high * 5 / 4 + 2) << "at " << seconds[i] << " s\n" << crowd.dump();
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace shopvale

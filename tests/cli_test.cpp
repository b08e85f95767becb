// The shopvale program end to end: its command line and the headless summary.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "answered_age_save.h"
#include "window_fixture.h"
#include "windowed_child.h"

namespace {

struct RunResult {
    // -1 when the shell could not be started or was ended by a signal; otherwise the code it
    // returned.
    int exitCode;
    std::string output;  // stdout and stderr together, unless only stdout was asked for
};
enum class Streams { Both, StdoutOnly };

// Goes straight in front of the next assignment in the command, so it has to end with its own
// space, as the other prefix does.
constexpr const char* kWindowedEnv = shopvale::test::kWindowedChildEnv;

std::filesystem::path TempFile(const std::string& name);

// Every run keeps its save in a scratch folder (never the user's own) and asks a closed local port
// for the time, so the tests neither touch a real save nor reach the internet.
RunResult RunGame(const std::string& args, bool withDisplay = false,
                  Streams streams = Streams::Both) {
    // `env -u` takes DISPLAY away even when the tests run on a desktop. The arguments go unquoted
    // through the shell, which splits them into words, and nothing but the redirection follows
    // them, so an option at the end really lacks its value.
    std::string cmd = std::string(withDisplay ? kWindowedEnv : "env -u DISPLAY ") +
                      "XDG_DATA_HOME=" + TempFile("data").string() + " " + SHOPVALE_BINARY +
                      " --time-server 127.0.0.1:1 " + args +
                      (streams == Streams::Both ? " 2>&1" : " 2>/dev/null");
    RunResult r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    // Reading to the end before pclose keeps the program from blocking on a full pipe. The byte
    // count is passed on, so no terminator is needed.
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::filesystem::path TempFile(const std::string& name) {
    // The process id keeps test programs running side by side apart. Within one program the folder
    // stays the same, so successive runs share "data".
    auto dir =
        std::filesystem::temp_directory_path() / ("shopvale-cli-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

TEST(CommandLine, BadOptionsPrintUsageAndFail) {
    const char* cases[] = {"--bogus",    "--duration", "--duration abc",        "--duration -1",
                           "--frames 0", "--summary",  "--headless --frames 5", "--seed -3",
                           "--window 0x640", "--window 720", "--window 720x1280x3",
                           "--safe-area 1,2,3", "--safe-area 1,2,3,-4", "--headless --status",
                           "--headless --window 720x1280", "--safe-area 400,400,0,0",
                           "--headless --expanded-store"};
    for (const char* args : cases) {
        RunResult r = RunGame(args);
        EXPECT_NE(r.exitCode, 0) << args;
        EXPECT_NE(r.output.find("usage: shopvale"), std::string::npos) << args << "\n" << r.output;
    }
}

TEST(CommandLine, HeadlessRunWritesItsSummary) {
    auto file = TempFile("summary.json");
    RunResult r = RunGame("--headless --duration 3 --fast --summary " + file.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(file);
    nlohmann::json j = nlohmann::json::parse(in);
    EXPECT_EQ(j["scene"], "Shopvale");
    // 3 seconds at 60 frames each make 180; the 0.05 allowed on the next line is three such
    // frames.
    EXPECT_GE(j["frames"].get<int>(), 180);
    EXPECT_NEAR(j["game_seconds"].get<double>(), 3.0, 0.05);
    EXPECT_GT(j["real_seconds"].get<double>(), 0.0);
    EXPECT_LT(j["real_seconds"].get<double>(), 3.0) << "--fast does not wait for the wall clock";
    // Every key a reader of the summary relies on, with its kind.
    enum class Kind { Number, Count, List };
    struct Key {
        const char* pointer;
        Kind kind;
    };
    const Key keys[] = {
        {"/game_seconds", Kind::Number},
        {"/real_seconds", Kind::Number},
        {"/frames", Kind::Count},
        {"/balance", Kind::Number},
        {"/earned", Kind::Number},
        {"/level", Kind::Count},
        {"/unlockers_unlocked", Kind::Count},
        {"/unlockers_total", Kind::Count},
        {"/customers_served", Kind::Count},
        {"/items_sold", Kind::Count},
        {"/rating", Kind::Number},
        {"/bots/visitors", Kind::Count},
        {"/bots/workers", Kind::Count},
        {"/bots/guards", Kind::Count},
        {"/bots/thieves", Kind::Count},
        {"/frame_ms/p50", Kind::Number},
        {"/frame_ms/p99", Kind::Number},
        {"/invariants/checked", Kind::Count},
        {"/invariants/violations", Kind::List},
    };
    for (const Key& k : keys) {
        const nlohmann::json::json_pointer at(k.pointer);
        // Checked before the lookup, since operator[] with a JSON pointer on a non-const object
        // would add a null for a missing key.
        ASSERT_TRUE(j.contains(at)) << k.pointer << "\n" << j.dump(2);
        const nlohmann::json& v = j[at];
        switch (k.kind) {
            case Kind::Number:
                EXPECT_TRUE(v.is_number()) << k.pointer;
                break;
            case Kind::Count:
                // Refuses 3.0 as well as -1: a count has to be written as an integer.
                EXPECT_TRUE(v.is_number_integer() && v.get<int64_t>() >= 0) << k.pointer;
                break;
            case Kind::List:
                EXPECT_TRUE(v.is_array()) << k.pointer;
                break;
        }
    }
    EXPECT_LE(j["frame_ms"]["p50"].get<double>(), j["frame_ms"]["p99"].get<double>());
    EXPECT_GE(j["invariants"]["checked"].get<int>(), 3)
        << "checked once a game second and at the end";
    EXPECT_LE(j["unlockers_unlocked"].get<int>(), j["unlockers_total"].get<int>());
    EXPECT_TRUE(j["invariants"]["violations"].empty()) << j.dump(2);
}

TEST(CommandLine, SummaryToStandardOutputIsOneJsonObject) {
    // The log lines go to stderr, so stdout holds the summary and nothing else.
    RunResult r =
        RunGame("--headless --duration 0.5 --fast --summary -", false, Streams::StdoutOnly);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Without exceptions a bad text gives a discarded value, which is no object, so the next check
    // fails and prints it. Extra text after the object is a parse error too.
    nlohmann::json j = nlohmann::json::parse(r.output, nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(j.is_object()) << r.output;
    EXPECT_GE(j["frames"].get<int>(), 30);
}

TEST(CommandLine, NoDisplayFallsBackToHeadlessWithASummary) {
    RunResult r = RunGame("--seed 7");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Both streams are mixed here, so log lines may come before the summary; none may follow it,
    // as the parse runs to the end of the text.
    auto start = r.output.find('{');
    ASSERT_NE(start, std::string::npos) << r.output;
    nlohmann::json j = nlohmann::json::parse(r.output.substr(start));
    EXPECT_NEAR(j["game_seconds"].get<double>(), 600.0, 0.05) << "ten minutes of the store";
    EXPECT_TRUE(j.contains("autopilot")) << "the built-in player plays when nobody can";
}

TEST(CommandLine, WindowedRunSavesAScreenshot) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (run the tests through scripts/test.sh)";
    auto png = TempFile("shot.png");
    // A picture left from an earlier run would pass the check, so it goes first; removing a file
    // that is not there is no error.
    std::filesystem::remove(png);
    RunResult r = RunGame("--frames 5 --screenshot " + png.string(), true);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_TRUE(std::filesystem::exists(png));
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

}  // namespace

namespace {

// The status box is ImGui's dark window in the top-left corner: its share of dark pixels there.
float DarkShareTopLeft(const std::string& extraArgs, const std::string& name) {
    auto png = TempFile(name);
    std::filesystem::remove(png);
    // A returning player: no age question over the store.
    const auto save = TempFile("status-save");
    shopvale::test::WriteSaveWithAgeAnswered(save);
    RunResult r = RunGame("--seed 3 --frames 20 --save-dir " + save.string() + " --screenshot " +
                              png.string() + " " + extraArgs,
                          true);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const shopvale::test::Picture pic(png.string());
    EXPECT_TRUE(pic.Loaded()) << png;
    return pic.Share(sv::UiRect{16, 16, 120, 60},
                     [](shopvale::test::Rgb c) {
                         const int spread = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
                         return c.Luminance() < 110 && spread < 40;  // grey, not the blue sky
                     });
}

TEST(CommandLine, TheStatusBoxShowsOnlyWhenAskedFor) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (run the tests through scripts/test.sh)";
    const float off = DarkShareTopLeft("", "status-off.png");
    const float on = DarkShareTopLeft("--status", "status-on.png");
    EXPECT_LT(off, 0.2f) << "nothing dark covers the corner by default";
    EXPECT_GT(on, 0.5f) << "--status draws the box there";
}

TEST(CommandLine, WindowSizeAndSafeAreaReachTheScreenshot) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (run the tests through scripts/test.sh)";
    auto png = TempFile("portrait.png");
    std::filesystem::remove(png);
    RunResult r = RunGame("--window 720x1280 --safe-area 100,60,0,0 --frames 10 --screenshot " +
                              png.string(),
                          true);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const shopvale::test::Picture pic(png.string());
    ASSERT_TRUE(pic.Loaded());
    EXPECT_EQ(pic.Width(), 720);
    EXPECT_EQ(pic.Height(), 1280);
}

}  // namespace

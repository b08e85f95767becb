// What a run says about itself: the numeric options it refuses, the summary and screenshot it must
// deliver (or fail loudly when it cannot, found out at the start where that is possible), and a
// seeded fast run that repeats exactly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/options.h"
#include "platform/output_file.h"
#include "windowed_child.h"

namespace shopvale {
namespace {

namespace fs = std::filesystem;

fs::path TempDir(const std::string& tag) {
    const fs::path dir =
        fs::temp_directory_path() / ("shopvale-outputs-" + tag + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A read-only file system of its own (a tmpfs mounted read-only; needs root).
class ReadOnlyMount {
public:
    explicit ReadOnlyMount(const fs::path& dir) : dir_(dir) {
        mounted_ = geteuid() == 0 &&
                   ::mount("tmpfs", dir.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    }
    ~ReadOnlyMount() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    fs::path dir_;
    bool mounted_ = false;
};

// Writing to a pipe without a reader raises SIGPIPE, which would end the test program.
struct IgnoreSigpipe {
    void (*old)(int) = std::signal(SIGPIPE, SIG_IGN);
    ~IgnoreSigpipe() { std::signal(SIGPIPE, old); }
};

// ---------------------------------------------------------------------------------------------
// Numeric options
// ---------------------------------------------------------------------------------------------

TEST(RunOptions, NumbersOutsideWhatARunCanDoAreRefused) {
    struct Case {
        const char* option;
        const char* value;
        bool parses;
    };
    const Case cases[] = {
        {"--duration", "0", true},
        {"--duration", "0.5", true},
        {"--duration", "28800", true},
        {"--duration", "1e7", true},
        {"--duration", "10000001", false},
        {"--duration", "1e16", false},  // the frame bound overflowed: one frame, exit 0
        {"--duration", "1e308", false},
        {"--duration", "inf", false},
        {"--duration", "nan", false},
        {"--duration", "-0.5", false},
        {"--frames", "1", true},
        {"--frames", "2147483647", true},
        {"--frames", "2147483648", false},
        {"--frames", "99999999999999999999", false},
        {"--frames", "-1", false},
        {"--frames", "1.5", false},
        {"--seed", "0", true},
        {"--seed", "18446744073709551615", true},
        {"--seed", "18446744073709551616", false},
        {"--seed", "-1", false},
        {"--seed", "+3", false},
        {"--seed", "1e3", false},
    };
    for (const Case& c : cases) {
        const char* argv[] = {"shopvale", c.option, c.value};
        std::string error;
        const auto o = ParseOptions(3, argv, &error);
        EXPECT_EQ(o.has_value(), c.parses) << c.option << " " << c.value << ": " << error;
        if (!o) {
            EXPECT_NE(error.find(c.option), std::string::npos) << error;
        }
    }
}

struct ProgramRun {
    int exitCode = -1;
    std::string log;  // standard error
    std::string out;  // standard output, when it went to a pipe of ours
};

enum class Stdout { Captured, Closed, DevFull, PipeWithoutReader };

// Runs the program with standard output set up as asked; its save in a scratch folder and its
// time from a closed local port, so nothing real is touched.
ProgramRun RunProgram(const std::string& args, Stdout kind = Stdout::Captured,
                      bool withDisplay = false) {
    static std::atomic<int> serial{0};
    const fs::path dir = TempDir("run" + std::to_string(++serial));
    const std::string cmd = std::string(withDisplay ? test::kWindowedChildEnv : "env -u DISPLAY ") +
                            SHOPVALE_BINARY + " --save-dir " + (dir / "save").string() +
                            " --time-server 127.0.0.1:1 " + args;
    const fs::path errPath = dir / "stderr.txt";
    int out[2] = {-1, -1};
    if (kind == Stdout::Captured || kind == Stdout::PipeWithoutReader) {
        if (::pipe2(out, O_CLOEXEC) != 0) return {};
    }
    if (kind == Stdout::PipeWithoutReader) {
        ::close(out[0]);
        out[0] = -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, 2);
        switch (kind) {
            case Stdout::Captured:
            case Stdout::PipeWithoutReader:
                ::dup2(out[1], 1);
                break;
            case Stdout::Closed:
                ::close(1);
                break;
            case Stdout::DevFull:
                ::dup2(::open("/dev/full", O_WRONLY), 1);
                break;
        }
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (out[1] >= 0) ::close(out[1]);
    ProgramRun r;
    if (out[0] >= 0) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, size_t(n));
        ::close(out[0]);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.log = ReadFile(errPath);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return r;
}

TEST(RunOptions, ADurationTheProgramCannotRunIsAUsageError) {
    const ProgramRun run = RunProgram("--headless --fast --duration 1e16 --summary -");
    EXPECT_EQ(run.exitCode, 2) << run.log;
    EXPECT_NE(run.log.find("--duration"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("usage: shopvale"), std::string::npos) << run.log;
    EXPECT_TRUE(run.out.empty()) << "no run, no summary: " << run.out;
}

// ---------------------------------------------------------------------------------------------
// OutputFile: every place a result can fail to arrive
// ---------------------------------------------------------------------------------------------

TEST(OutputFile, ARegularFileGetsExactlyTheLastContents) {
    const fs::path file = TempDir("regular") / "summary.json";
    {
        std::ofstream old(file);
        old << "an older, longer summary of another run";
    }
    sv::OutputFile out;
    std::string error;
    ASSERT_TRUE(out.Open(file.string(), &error)) << error;
    EXPECT_EQ(ReadFile(file), "") << "a run that dies leaves no stale summary behind";
    ASSERT_TRUE(out.Replace("{\"a\":1}\n", &error)) << error;
    ASSERT_TRUE(out.Replace("{}\n", &error)) << error;
    ASSERT_TRUE(out.Close(&error)) << error;
    EXPECT_EQ(ReadFile(file), "{}\n");
}

TEST(OutputFile, PlacesThatCannotTakeTheFileFailAtOpenOrAtTheWrite) {
    const fs::path dir = TempDir("places");
    const fs::path readOnlyDir = dir / "read-only";
    fs::create_directories(readOnlyDir);
    ReadOnlyMount readOnly(readOnlyDir);
    IgnoreSigpipe sigpipe;

    enum class Fails { AtOpen, AtWrite };
    struct Case {
        const char* name;
        std::function<std::string()> place;  // "" = skip (not possible here)
        Fails fails;
    };
    int pipeEnds[2] = {-1, -1};
    const Case cases[] = {
        {"folder", [&] { return dir.string(); }, Fails::AtOpen},
        {"missing folder", [&] { return (dir / "no" / "such" / "x.json").string(); },
         Fails::AtOpen},
        {"read-only file system",
         [&] { return readOnly.mounted() ? (readOnlyDir / "x.json").string() : std::string(); },
         Fails::AtOpen},
        {"device that is always full", [] { return std::string("/dev/full"); }, Fails::AtWrite},
        // Opened while a reader is there, which then goes away before the summary is written.
        {"pipe whose reader left",
         [&] {
             if (::pipe(pipeEnds) != 0) return std::string();
             return "/proc/self/fd/" + std::to_string(pipeEnds[1]);
         },
         Fails::AtWrite},
    };
    for (const Case& c : cases) {
        const std::string place = c.place();
        if (place.empty()) {
            std::printf("(%s: not possible here, skipped)\n", c.name);
            continue;
        }
        sv::OutputFile out;
        std::string error;
        const bool opened = out.Open(place, &error);
        EXPECT_EQ(opened, c.fails == Fails::AtWrite) << c.name << ": " << error;
        EXPECT_EQ(sv::OutputFile::CanWrite(place, &error), c.fails == Fails::AtWrite) << c.name;
        if (opened) {
            if (pipeEnds[0] >= 0) ::close(pipeEnds[0]);
            error.clear();
            EXPECT_FALSE(out.Replace("{\"balance\":1}\n", &error) && out.Close(&error)) << c.name;
            EXPECT_FALSE(error.empty()) << c.name << ": a failure says why";
        }
        if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
        pipeEnds[0] = pipeEnds[1] = -1;
    }
}

TEST(OutputFile, CheckingAPlaceLeavesNothingBehind) {
    const fs::path file = TempDir("check") / "shot.png";
    std::string error;
    EXPECT_TRUE(sv::OutputFile::CanWrite(file.string(), &error)) << error;
    EXPECT_FALSE(fs::exists(file));
    {
        std::ofstream existing(file);
        existing << "kept";
    }
    EXPECT_TRUE(sv::OutputFile::CanWrite(file.string(), &error)) << error;
    EXPECT_EQ(ReadFile(file), "kept");
}

// ---------------------------------------------------------------------------------------------
// The program's summary and screenshot
// ---------------------------------------------------------------------------------------------

// The first line a run logs once it has started the game.
constexpr const char* kGameStarted = "SaveFile.es3";

TEST(RunSummary, AnUnwritableSummaryFailsTheRunAndIsFoundAtTheStartWhenItCanBe) {
    const fs::path dir = TempDir("summary");
    const fs::path readOnlyDir = dir / "read-only";
    fs::create_directories(readOnlyDir);
    ReadOnlyMount readOnly(readOnlyDir);
    struct Case {
        const char* name;
        std::string summary;  // "" = not possible here
        Stdout stdoutKind;
        bool foundAtStart;
    };
    const Case cases[] = {
        {"a folder", dir.string(), Stdout::Captured, true},
        {"a read-only file system",
         readOnly.mounted() ? (readOnlyDir / "s.json").string() : std::string(), Stdout::Captured,
         true},
        {"a device that is always full", "/dev/full", Stdout::Captured, false},
        {"closed standard output", "-", Stdout::Closed, true},
        {"standard output on a full device", "-", Stdout::DevFull, false},
        {"standard output into a pipe nobody reads", "-", Stdout::PipeWithoutReader, true},
    };
    for (const Case& c : cases) {
        if (c.summary.empty()) {
            std::printf("(%s: not possible here, skipped)\n", c.name);
            continue;
        }
        const ProgramRun run =
            RunProgram("--headless --fast --duration 0.5 --summary " + c.summary, c.stdoutKind);
        EXPECT_EQ(run.exitCode, 1) << c.name << "\n" << run.log;
        EXPECT_NE(run.log.find("The summary"), std::string::npos) << c.name << "\n" << run.log;
        EXPECT_EQ(run.log.find(kGameStarted) == std::string::npos, c.foundAtStart)
            << c.name << (c.foundAtStart ? ": refused before the game started\n"
                                         : ": found at the write\n")
            << run.log;
    }
}

TEST(RunSummary, AScreenshotThatCannotBeSavedFailsTheRun) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (run the tests through scripts/test.sh)";
    const fs::path dir = TempDir("screenshot");
    struct Case {
        const char* name;
        std::string path;
        bool foundAtStart;
    };
    const Case cases[] = {
        {"a device that is always full", "/dev/full", false},
        {"a folder", dir.string(), true},
        {"a missing folder", (dir / "no" / "shot.png").string(), true},
    };
    for (const Case& c : cases) {
        const ProgramRun run =
            RunProgram("--frames 3 --screenshot " + c.path, Stdout::Captured, true);
        EXPECT_EQ(run.exitCode, 1) << c.name << "\n" << run.log;
        EXPECT_NE(run.log.find("screenshot"), std::string::npos) << c.name << "\n" << run.log;
        EXPECT_EQ(run.log.find(kGameStarted) == std::string::npos, c.foundAtStart)
            << c.name << "\n" << run.log;
    }
}

// ---------------------------------------------------------------------------------------------
// The same seed gives the same run
// ---------------------------------------------------------------------------------------------

std::string Tail(const std::string& log) {
    return log.size() > 4000 ? log.substr(log.size() - 4000) : log;
}

// Every field of the summary as "path = value", except those that measure the machine.
void Flatten(const nlohmann::json& j, const std::string& at, std::vector<std::string>& out) {
    static const char* const kMachineFields[] = {"/real_seconds", "/speedup", "/frame_ms"};
    for (const char* f : kMachineFields)
        if (at == f) return;
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) Flatten(it.value(), at + "/" + it.key(), out);
    } else {
        out.push_back(at + " = " + j.dump());
    }
}

TEST(RunSummary, TheSameSeedGivesTheSameRun) {
    // Ten minutes of autopilot play, twice at the same time (so the machine's load differs
    // between them from frame to frame): every field that describes the game must agree.
    const std::string args =
        "--headless --fast --autopilot --duration 600 --seed 5 --summary -";
    ProgramRun runs[2];
    std::thread other([&] { runs[1] = RunProgram(args); });
    runs[0] = RunProgram(args);
    other.join();
    std::vector<std::string> fields[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(runs[i].exitCode, 0) << Tail(runs[i].log);
        const nlohmann::json j = nlohmann::json::parse(runs[i].out, nullptr, false);
        ASSERT_TRUE(j.is_object()) << runs[i].out;
        Flatten(j, "", fields[i]);
    }
    ASSERT_GE(fields[0].size(), 40u) << "the whole summary is compared";
    ASSERT_EQ(fields[0].size(), fields[1].size());
    for (size_t i = 0; i < fields[0].size(); ++i) EXPECT_EQ(fields[0][i], fields[1][i]);
}

}  // namespace
}  // namespace shopvale

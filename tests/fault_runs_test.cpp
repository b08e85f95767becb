// Fault runs: the real "Shopvale" scene played by the autopilot for a few simulated minutes while
// something outside the game misbehaves — the time server refuses, stalls or floods; the ads fail
// to load or to show; the save folder cannot be written (read-only, or no room left). Each run
// must finish with every store invariant kept, and a save that could not be written must leave
// the previous good one in place, loading afterwards with its progress.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ads/interstitial_panel.h"
#include "ads/yan.h"
#include "app/game_session.h"
#include "app/options.h"
#include "simulation/play_loop.h"
#include "core/game_manager.h"
#include "daytime_server.h"
#include "economy/player_manager.h"
#include "services/timer_manager.h"
#include "platform/ads/ad_network.h"
#include "platform/log.h"
#include "platform/save/auto_save.h"
#include "platform/save/save_store.h"
#include "platform/time.h"

namespace shopvale {
namespace {

namespace fs = std::filesystem;
using test::DaytimeServer;

constexpr float kDt = 1.0f / 60.0f;

fs::path TempDir(const std::string& tag) {
    const fs::path dir =
        fs::temp_directory_path() / ("shopvale-fault-" + tag + "-" + std::to_string(getpid()));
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

Options SessionOptions(const fs::path& saveDir, uint16_t timePort) {
    Options options;
    options.headless = true;
    options.autopilot = true;
    options.seed = 11;
    options.saveDir = saveDir.string();
    options.timeServerHost = "127.0.0.1";
    options.timeServerPort = timePort;
    return options;
}

// Captures the log for as long as it lives.
struct LogCapture {
    std::string text;
    LogCapture() { sv::Log::SetCapture(&text); }
    ~LogCapture() { sv::Log::SetCapture(nullptr); }
};

// One played session, played by the headless runner's loop with the autopilot. `between` runs
// after each frame.
struct PlayedRun {
    explicit PlayedRun(const Options& options) : session(options) {}

    bool Start() {
        std::string error;
        if (!session.Start(&error)) {
            ADD_FAILURE() << error;
            return false;
        }
        loop = std::make_unique<PlayLoop>(session.engine(), true);
        return true;
    }
    // Plays until `seconds` of game time have passed since the start of the run.
    void PlayUntil(double seconds, const std::function<void()>& between = {}) {
        // A game left paused runs a hundred times slower; the cap turns that into a failed check.
        const uint64_t cap = loop->frames() + uint64_t(seconds * 60.0 * 3) + 60;
        loop->PlayUntil(seconds, cap, [&](double) {
            if (between) between();
        });
    }
    // Closing the game: the quit save, then the session goes.
    void Quit() { session.engine().NotifyQuit(); }
    StoreChecks& checks() { return loop->checks(); }
    Autopilot& autopilot() { return *loop->autopilot(); }

    GameSession session;
    std::unique_ptr<PlayLoop> loop;
};

void ExpectFinishedSound(PlayedRun& run, double seconds) {
    EXPECT_GE(sv::Time::time(), seconds - 0.05) << "the game stopped advancing";
    EXPECT_TRUE(run.checks().allOk()) << run.checks().ToSummary().ToJson();
    EXPECT_GT(run.autopilot().stats().itemsDelivered, 0u) << "the autopilot did not get to play";
}

// ---------------------------------------------------------------------------------------------
// The time server
// ---------------------------------------------------------------------------------------------

struct TimeFault {
    const char* name;
    // Null: nobody listens on the port (refused).
    std::function<std::unique_ptr<DaytimeServer>()> server;
};

class TimeServerFault : public ::testing::TestWithParam<TimeFault> {};

TEST_P(TimeServerFault, TheStorePlaysOnWithTheDeviceClock) {
    const TimeFault& fault = GetParam();
    const fs::path dir = TempDir(std::string("time-") + fault.name);
    std::unique_ptr<DaytimeServer> server = fault.server ? fault.server() : nullptr;
    const uint16_t port = server ? server->port() : DaytimeServer::Refused();
    {
        PlayedRun run(SessionOptions(dir, port));
        ASSERT_TRUE(run.Start());
        run.PlayUntil(120, [&] {
            if (server) server->Poll();
        });
        ExpectFinishedSound(run, 120);
        ASSERT_NE(TimerManager::I(), nullptr);
        EXPECT_FALSE(TimerManager::I()->NetworkTimeApplied()) << "a broken answer was taken";
        if (server) EXPECT_EQ(server->accepted(), 1) << "asked once, never again";
        run.Quit();
        if (server) server->Release();
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

INSTANTIATE_TEST_SUITE_P(
    FaultRuns, TimeServerFault,
    ::testing::Values(
        TimeFault{"Refuses", nullptr},
        // Accepts and never says a word.
        TimeFault{"Stalls",
                  [] { return std::make_unique<DaytimeServer>(DaytimeServer::Behaviour::Hold,
                                                              std::vector<std::string>{""}); }},
        // Eight megabytes of digits, 64 KiB a frame, as if the reply never ended.
        TimeFault{"Floods",
                  [] {
                      return std::make_unique<DaytimeServer>(
                          DaytimeServer::Behaviour::Chunks,
                          std::vector<std::string>(128, std::string(64 * 1024, '7')));
                  }}),
    [](const ::testing::TestParamInfo<TimeFault>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The ads
// ---------------------------------------------------------------------------------------------

struct AdFault {
    const char* name;
    bool failLoads;
    bool failShows;
};

class AdsFault : public ::testing::TestWithParam<AdFault> {};

// The interstitial comes due every few seconds of play instead of every five minutes, so the
// countdown and the failing ad come round several times in a short run.
TEST_P(AdsFault, TheStorePlaysOnAndIsNeverLeftPaused) {
    const AdFault& fault = GetParam();
    const fs::path dir = TempDir(std::string("ads-") + fault.name);
    int failedShows = 0;  // outlives the session, whose ads may still call
    {
        PlayedRun run(SessionOptions(dir, DaytimeServer::Refused()));
        sv::AdNetworkSettings& ads = run.session.engine().ads().mutableSettings();
        ads.failLoads = fault.failLoads;
        ads.failShows = fault.failShows;
        ASSERT_TRUE(run.Start());
        InterstitialPanel* panel = InterstitialPanel::I();
        ASSERT_NE(panel, nullptr);
        panel->SetAdTriggerFrequency(20);
        int countdowns = 0;
        bool wasShowing = false;
        double playingSince = 0;
        sv::FullScreenAd* watched = nullptr;
        run.PlayUntil(180, [&] {
            if (sv::FullScreenAd* ad = YAN::I()->Interstitial(); ad && ad != watched) {
                watched = ad;
                ad->onAdFailedToShow.AddListener([&](const std::string&) { ++failedShows; });
            }
            // The cadence counts only from level 1 on; the test brings it due after 20 s of play.
            const bool showing = panel->PanelShowing() || YAN::I()->FullScreenAdShowing();
            if (showing) playingSince = sv::Time::time();
            else if (sv::Time::time() - playingSince > 20) panel->SetAdTimer(21);
            if (panel->PanelShowing() && !wasShowing) ++countdowns;
            wasShowing = panel->PanelShowing();
        });
        ExpectFinishedSound(run, 180);
        EXPECT_GT(run.session.engine().ads().loadsRequested(), 0u);
        if (fault.failLoads) {
            EXPECT_FALSE(YAN::I()->InterstitialAvailable());
            EXPECT_EQ(countdowns, 0) << "a countdown for an ad that never loaded";
        } else {
            EXPECT_GE(countdowns, 2) << "the interstitial came round once and never again";
            EXPECT_GE(failedShows, 2) << "the failing show was never tried";
        }
        // Whatever failed, the game runs at full speed between ads.
        for (int i = 0; i < 600 && (panel->PanelShowing() || GameManager::I()->Paused()); ++i)
            run.session.engine().Step(kDt);
        panel->SetAdTriggerFrequency(1e9f);
        panel->SetAdTimer(0);
        run.PlayUntil(sv::Time::time() + 2.0);
        EXPECT_FALSE(GameManager::I()->Paused()) << "the game stayed paused after a failed ad";
        EXPECT_FLOAT_EQ(sv::Time::timeScale(), 1.0f);
        run.Quit();
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

INSTANTIATE_TEST_SUITE_P(FaultRuns, AdsFault,
                         ::testing::Values(AdFault{"FailToLoad", true, false},
                                           AdFault{"FailToShow", false, true}),
                         [](const ::testing::TestParamInfo<AdFault>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// The save folder
// ---------------------------------------------------------------------------------------------

// Makes a folder refuse writes. chmod 0555 stops everyone but root; the test runs as root in CI,
// so there the folder is made immutable (chattr +i), which stops root as well. Undone on the way
// out whatever happens, so the folder can be cleaned up.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const fs::path& dir) : dir_(dir) {
        if (geteuid() != 0) {
            fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec |
                                     fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
            applied_ = true;
            return;
        }
        immutable_ = SetImmutable(true);
        applied_ = immutable_;
    }
    ~ReadOnlyFolder() {
        if (immutable_) SetImmutable(false);
        std::error_code ignored;
        fs::permissions(dir_, fs::perms::owner_all, std::filesystem::perm_options::add, ignored);
    }
    bool applied() const { return applied_; }

private:
    bool SetImmutable(bool on) {
        const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    fs::path dir_;
    bool applied_ = false;
    bool immutable_ = false;
};

// A folder with no room left: a tiny tmpfs of its own (root only), the good save written first
// and the rest of the space then filled up.
class FullFolder {
public:
    explicit FullFolder(const fs::path& dir) : dir_(dir) {
        mounted_ = geteuid() == 0 && ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~FullFolder() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Writes a filler file until the disk says it is full. True when it did.
    bool Fill() {
        FILE* f = std::fopen((dir_ / "filler").c_str(), "wb");
        if (!f) return false;
        const std::string block(4096, 'x');
        bool full = false;
        for (int i = 0; i < 4096 && !full; ++i)
            full = std::fwrite(block.data(), 1, block.size(), f) != block.size() ||
                   std::fflush(f) != 0;
        // Whatever did not fit in the last block, byte by byte.
        for (int i = 0; i < 4096 && std::fputc('x', f) != EOF && std::fflush(f) == 0; ++i) {
        }
        std::fclose(f);
        return full;
    }

private:
    fs::path dir_;
    bool mounted_ = false;
};

enum class SaveFault { ReadOnly, Full, TempPathBlocked };

struct SaveFaultCase {
    const char* name;
    SaveFault fault;
};

class SaveFolderFault : public ::testing::TestWithParam<SaveFaultCase> {};

// 1. A good game: played, quit, saved.  2. The folder breaks; the game is played on, saves on
// the way (and on quit) fail with a log line, and it keeps running.  3. The folder is whole again:
// the good save of step 1 is still there, unchanged, and a new game loads its progress.
TEST_P(SaveFolderFault, TheGameRunsOnAndTheLastGoodSaveSurvives) {
    const SaveFaultCase& c = GetParam();
    const fs::path root = TempDir(std::string("save-") + c.name);
    const fs::path dir = root / "save";
    fs::create_directories(dir);
    const fs::path saveFile = dir / sv::SaveStore::kDefaultFileName;

    std::unique_ptr<FullFolder> full;
    if (c.fault == SaveFault::Full) {
        full = std::make_unique<FullFolder>(dir);
        if (!full->mounted()) GTEST_SKIP() << "no tmpfs mount here (needs root); see TempPathBlocked";
    }

    float balance = 0, earned = 0;
    {
        PlayedRun run(SessionOptions(dir, DaytimeServer::Refused()));
        ASSERT_TRUE(run.Start());
        run.PlayUntil(90);
        ExpectFinishedSound(run, 90);
        balance = PlayerManager::I()->CollectedMoney();
        earned = PlayerManager::I()->EarnedMoney();
        run.Quit();
    }
    ASSERT_GT(earned, 0.0f) << "the first game made no progress to keep";
    const std::string goodSave = ReadFile(saveFile);
    ASSERT_FALSE(goodSave.empty());

    {
        std::unique_ptr<ReadOnlyFolder> readOnly;
        if (c.fault == SaveFault::ReadOnly) {
            readOnly = std::make_unique<ReadOnlyFolder>(dir);
            if (!readOnly->applied()) GTEST_SKIP() << "cannot make a folder read-only for root here";
        } else if (c.fault == SaveFault::Full) {
            ASSERT_TRUE(full->Fill());
        } else {
            // Where the save is first written, something that is not a file.
            fs::create_directories(dir / (std::string(sv::SaveStore::kDefaultFileName) + ".tmp") /
                                   "in-the-way");
        }
        LogCapture log;
        PlayedRun run(SessionOptions(dir, DaytimeServer::Refused()));
        ASSERT_TRUE(run.Start());
        ASSERT_EQ(sv::AutoSave::Current()->restoredFrom(), sv::AutoSave::RestoredFrom::SaveFile);
        EXPECT_FLOAT_EQ(PlayerManager::I()->CollectedMoney(), balance);
        run.PlayUntil(30);
        EXPECT_FALSE(sv::AutoSave::Current()->SaveNow()) << "a save that failed reported success";
        ASSERT_TRUE(sv::AutoSave::Current()->SaveInBackground());
        run.PlayUntil(90);
        sv::AutoSave::Current()->WaitForBackgroundSaves();
        ExpectFinishedSound(run, 90);
        run.Quit();
        EXPECT_NE(log.text.find("Save not written"), std::string::npos) << log.text;
        EXPECT_EQ(ReadFile(saveFile), goodSave) << "the good save was touched";
    }
    if (c.fault == SaveFault::TempPathBlocked)
        fs::remove_all(dir / (std::string(sv::SaveStore::kDefaultFileName) + ".tmp"));
    if (full) fs::remove(dir / "filler");

    {
        PlayedRun run(SessionOptions(dir, DaytimeServer::Refused()));
        ASSERT_TRUE(run.Start());
        EXPECT_EQ(sv::AutoSave::Current()->restoredFrom(), sv::AutoSave::RestoredFrom::SaveFile);
        EXPECT_FLOAT_EQ(PlayerManager::I()->CollectedMoney(), balance);
        EXPECT_FLOAT_EQ(PlayerManager::I()->EarnedMoney(), earned);
        run.PlayUntil(5);
        EXPECT_TRUE(run.checks().allOk()) << run.checks().ToSummary().ToJson();
        EXPECT_TRUE(sv::AutoSave::Current()->SaveNow()) << "the mended folder still refuses";
    }
    full.reset();
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

INSTANTIATE_TEST_SUITE_P(FaultRuns, SaveFolderFault,
                         ::testing::Values(SaveFaultCase{"ReadOnly", SaveFault::ReadOnly},
                                           SaveFaultCase{"Full", SaveFault::Full},
                                           SaveFaultCase{"TempPathBlocked",
                                                         SaveFault::TempPathBlocked}),
                         [](const ::testing::TestParamInfo<SaveFaultCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace shopvale

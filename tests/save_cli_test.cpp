// The program's save file end to end: where it goes, and a damaged one at start.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "save_fixture.h"

namespace shopvale::savetest {
namespace {

// An exit code of -1 means that the command could not be started or did not end normally.
struct GameRun {
    int exitCode;
    std::string output;
};

GameRun RunGame(const std::string& env, const std::string& args) {
    // DISPLAY is removed so that the run does not depend on a desktop. The env text is either
    // empty or NAME=value pairs, and stderr joins stdout so that error messages can be checked
    // too.
    const std::string cmd = "env -u DISPLAY " + env + " " + SHOPVALE_BINARY + " " + args + " 2>&1";
    GameRun r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    // Called only after the output has been read to its end; a child still writing could otherwise
    // block or fail on the pipe.
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(SaveCommandLine, TheSaveGoesIntoTheSaveDirectory) {
    TempDir dir;
    GameRun r = RunGame("", "--headless --duration 1 --fast --save-dir " + dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string save = ReadText(dir.File("SaveFile.es3"));
    EXPECT_NE(save.find(R"("format":"shopvale-save")"), std::string::npos) << save;
    EXPECT_NE(save.find(R"("SoundsManager":{"SoundsManager":{"_musicVolume")"), std::string::npos)
        << save;
}

TEST(SaveCommandLine, WithoutASaveDirectoryTheXdgDataDirectoryIsUsed) {
    TempDir dir;
    // Here the save goes into a shopvale folder below the given directory, whereas --save-dir uses
    // its directory directly.
    GameRun r = RunGame("XDG_DATA_HOME=" + dir.path(), "--headless --duration 0.5 --fast");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Exists(dir.File("shopvale/SaveFile.es3")));
}

TEST(SaveCommandLine, ADamagedSaveIsReportedAndTheGameStillRuns) {
    TempDir dir;
    // The text breaks off inside a key, so it cannot be parsed as JSON. The run must still exit
    // with 0 and leave a complete save in place of this one.
    WriteText(dir.File("SaveFile.es3"), "{\"format\":\"shopvale-save\",\"vers");
    GameRun r = RunGame("", "--headless --duration 0.5 --fast --save-dir " + dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("SaveFile.es3 is not usable (invalid JSON"), std::string::npos)
        << r.output;
    EXPECT_NE(ReadText(dir.File("SaveFile.es3")).find(R"("version":2)"), std::string::npos)
        << "a good save again";
}

// What stands where the save is written: a leftover of ours is cleared and the run saves; a
// folder at the save's own name is not ours, so the run keeps it, says why and fails.
struct SaveObstacleCase {
    const char* name;
    friend void PrintTo(const SaveObstacleCase& c, std::ostream* os) { *os << c.name; }
    const char* folder;  // made inside the save directory, with a file in it
    int exitCode;
    const char* logged;
    bool saved;  // a save file is there afterwards
};

class SaveObstacle : public ::testing::TestWithParam<SaveObstacleCase> {};

TEST_P(SaveObstacle, IsClearedWhenOursAndOtherwiseFailsTheRun) {
    const SaveObstacleCase& c = GetParam();
    TempDir dir;
    std::filesystem::create_directories(dir.File(c.folder));
    WriteText(dir.File(std::string(c.folder) + "/inside"), "x");
    GameRun r = RunGame("", "--headless --duration 31 --fast --save-dir " + dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
    EXPECT_NE(r.output.find(c.logged), std::string::npos) << r.output;
    EXPECT_EQ(ReadText(dir.File("SaveFile.es3")).find(R"("format":"shopvale-save")") !=
                  std::string::npos,
              c.saved);
    if (!c.saved) {
        EXPECT_TRUE(Exists(dir.File(std::string(c.folder) + "/inside"))) << "not ours: kept";
        EXPECT_NE(r.output.find("The progress of the run could not be saved"), std::string::npos)
            << r.output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveObstacle,
    ::testing::Values(SaveObstacleCase{"StaleTemporaryFolder", "SaveFile.es3.tmp", 0,
                                       "Removed the leftover folder", true},
                      SaveObstacleCase{"StaleBackupStagingFolder", "SaveFile.es3.bak.new", 0,
                                       "Removed the leftover folder", true},
                      SaveObstacleCase{"SaveIsAFolder", "SaveFile.es3", 4,
                                       "SaveFile.es3 is a folder, not a save file", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveCommandLine, TheSaveDirectoryNeedsAValue) {
    // The option comes last on the command line, so no argument follows that could be taken as its
    // value.
    GameRun r = RunGame("", "--headless --save-dir");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find("--save-dir needs a directory"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace shopvale::savetest

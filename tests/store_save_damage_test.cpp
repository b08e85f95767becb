// Hand-damaged and hostile saves of the real store, one table: each case writes a save file (and
// maybe a backup) on disk, starts the game on it, plays a few seconds and saves again. Each row
// says what the start restored (the save, the backup or nothing), whether from a damaged file,
// the values the store then has (clamped or put back to their defaults), what was kept aside,
// and that the next save neither spawned hundreds of staff nor pushed a good backup out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/game_session.h"
#include "app/options.h"
#include "characters/security_manager.h"
#include "characters/thief_manager.h"
#include "characters/workers_manager.h"
#include "daytime_server.h"
#include "economy/level_object_manager.h"
#include "economy/player_manager.h"
#include "services/time_in_game_counter.h"
#include "platform/log.h"
#include "platform/save/auto_save.h"
#include "platform/save/save_format.h"

namespace shopvale {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using From = sv::AutoSave::RestoredFrom;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The value record of one saved field of the store's file.
json& Field(json& file, const char* object, const char* field) {
    return file["keys"]["AutoSave"][object][object][field]["value"];
}

// A save of the real store as the game writes it, with some progress put in.
json StoreSave(float money, int workers, double playTime) {
    static const json written = [] {
        const fs::path dir = fs::temp_directory_path() /
                             ("shopvale-damage-base-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        Options options;
        options.headless = true;
        options.saveDir = dir.string();
        options.timeServerHost = "127.0.0.1";
        options.timeServerPort = test::DaytimeServer::Refused();
        json file;
        {
            GameSession session(options);
            std::string error;
            EXPECT_TRUE(session.Start(&error)) << error;
            session.engine().Step(1.0f / 60.0f);
            EXPECT_TRUE(sv::AutoSave::Current()->SaveNow());
            file = json::parse(ReadFile(dir / "SaveFile.es3"));
        }
        fs::remove_all(dir);
        return file;
    }();
    json file = written;
    Field(file, "PlayerManager", "_collectedMoney") = money;
    Field(file, "PlayerManager", "_earnedMoney") = 5000;
    Field(file, "WorkersManager", "_targetCount") = workers;
    Field(file, "WorkersManager", "_workerStats") = json::array();
    for (int i = 0; i < workers; ++i)
        Field(file, "WorkersManager", "_workerStats").push_back(
            {{"_speedLevel", 1}, {"_capacityLevel", 0}, {"_stayOnCashbox", false}});
    Field(file, "SecurityManager", "_targetCount") = 1;
    Field(file, "SecurityManager", "_workerStats") =
        json::array({{{"_speedLevel", 0}, {"_capacityLevel", 1}, {"_stayOnCashbox", false}}});
    Field(file, "TimeInGameCounter", "_timeCounter") = playTime;
    return file;
}

// The good save file of every case, and the good backup (older: less money, one worker).
json Main() { return StoreSave(1234.5f, 2, 3600); }
json Backup() { return StoreSave(777, 1, 3000); }

void RenameKey(json& object, const char* from, const char* to) {
    object[to] = object[from];
    object.erase(from);
}

enum class BackupFile { None, Good, Damaged };

struct StoreDamageCase {
    const char* name;
    friend void PrintTo(const StoreDamageCase& c, std::ostream* os) { *os << c.name; }
    void (*damage)(json& main);   // what the tester did to the save file
    BackupFile backup;
    void (*damageBackup)(json&);  // for BackupFile::Damaged
    From from;                    // what the start restored
    bool fromDamaged;             // ... from a damaged file (the best there was)
    float money;
    int workers;
    int guards;
    double playTime;
    int keptAside;                // damaged files kept aside
    const char* logged;           // part of the log
    const char* rawMain = nullptr;  // a save file that is not JSON at all
};

void Untouched(json&) {}

// What is expected of a start from the good file, the good backup, or a damaged file put right.
constexpr float kMainMoney = 1234.5f, kBackupMoney = 777, kNewGameMoney = 80;

class StoreSaveDamage : public ::testing::TestWithParam<StoreDamageCase> {
protected:
    StoreSaveDamage()
        : dir(fs::temp_directory_path() /
              ("shopvale-damage-" + std::to_string(::getpid()) + "-" + GetParam().name)) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        sv::Log::SetCapture(&log);
    }
    ~StoreSaveDamage() override {
        sv::Log::SetCapture(nullptr);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    bool Logged(const std::string& text) const { return log.find(text) != std::string::npos; }
    int KeptAside() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir))
            n += e.path().filename().string().find(".damaged-") != std::string::npos;
        return n;
    }

    fs::path dir;
    std::string log;
};

TEST_P(StoreSaveDamage, StartsWithWhatTheFilesCanGive) {
    const StoreDamageCase& c = GetParam();
    std::string mainBytes;
    if (c.rawMain) {
        mainBytes = c.rawMain;
    } else {
        json main = Main();
        c.damage(main);
        mainBytes = main.dump();
    }
    WriteFile(dir / "SaveFile.es3", mainBytes);
    std::string backupBytes;
    if (c.backup != BackupFile::None) {
        json backup = Backup();
        if (c.backup == BackupFile::Damaged) c.damageBackup(backup);
        backupBytes = backup.dump();
        WriteFile(dir / "SaveFile.es3.bak", backupBytes);
    }

    Options options;
    options.headless = true;
    options.seed = 5;
    options.saveDir = dir.string();
    options.timeServerHost = "127.0.0.1";
    options.timeServerPort = test::DaytimeServer::Refused();
    GameSession session(options);
    std::string error;
    ASSERT_TRUE(session.Start(&error)) << error;
    sv::AutoSave& saves = *sv::AutoSave::Current();
    EXPECT_EQ(saves.restoredFrom(), c.from) << log;
    EXPECT_EQ(saves.restoredDamaged(), c.fromDamaged) << log;
    EXPECT_FLOAT_EQ(PlayerManager::I()->CollectedMoney(), c.money) << log;
    EXPECT_EQ(WorkersManager::I()->TargetCount(), c.workers) << log;
    EXPECT_EQ(WorkersManager::I()->GetWorkerStats().size(), size_t(c.workers))
        << "one record per worker";
    EXPECT_EQ(SecurityManager::I()->TargetCount(), c.guards) << log;
    auto* clock = session.engine().scene().FindObjectOfType<TimeInGameCounter>(true);
    ASSERT_NE(clock, nullptr);
    EXPECT_DOUBLE_EQ(clock->TimeCounter(), c.playTime) << log;
    EXPECT_GE(LevelObjectManager::I()->CurrentLevel(), 0);
    EXPECT_LE(LevelObjectManager::I()->CurrentLevel(), 4);
    EXPECT_LE(ThiefManager::I()->TargetCount(), 2 * ThiefManager::I()->MaxThiefesValue());
    EXPECT_TRUE(Logged(c.logged)) << c.logged << "\n" << log;

    // Damaged files are kept aside as they were, before anything is written.
    EXPECT_EQ(KeptAside(), c.keptAside) << log;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.find(".damaged-") == std::string::npos) continue;
        EXPECT_EQ(ReadFile(e.path()), name.find(".bak.") != std::string::npos ? backupBytes
                                                                              : mainBytes)
            << name;
    }

    // A few seconds of play: the staff come, a few at most, and the next save is good.
    sv::Engine& engine = session.engine();
    for (int i = 0; i < 240; ++i) engine.Step(1.0f / 60.0f);
    EXPECT_LE(WorkersManager::I()->BotsCount(), WorkersManager::I()->HireLimit());
    EXPECT_LE(SecurityManager::I()->BotsCount(), SecurityManager::I()->HireLimit());
    ASSERT_TRUE(saves.SaveNow());
    if (c.from == From::Backup && !c.fromDamaged) {
        EXPECT_EQ(ReadFile(dir / "SaveFile.es3.bak"), backupBytes)
            << "a damaged file took the good backup's place";
    }
    ASSERT_TRUE(saves.SaveNow());  // and a second one makes the good file the backup
    std::string reread;
    sv::SaveFileContents contents;
    EXPECT_TRUE(sv::ParseSaveFile(ReadFile(dir / "SaveFile.es3.bak"), &contents, &reread))
        << reread;
    EXPECT_EQ(KeptAside(), c.keptAside) << "the copies kept aside stay";
}

constexpr int kMaxInt = std::numeric_limits<int>::max();

INSTANTIATE_TEST_SUITE_P(
    Files, StoreSaveDamage,
    ::testing::Values(
        StoreDamageCase{"Good", Untouched, BackupFile::Good, nullptr, From::SaveFile, false,
                        kMainMoney, 2, 1, 3600, 0, "SaveFile.es3: restored"},
        // Counts past what the store can have: clamped, with the field named.
        StoreDamageCase{"WorkersAtIntMax",
                        [](json& f) { Field(f, "WorkersManager", "_targetCount") = kMaxInt; },
                        BackupFile::None, nullptr, From::SaveFile, true, kMainMoney, 20, 1, 3600,
                        1, "field '_targetCount': 2147483647 is outside 0..20; 20 is used"},
        StoreDamageCase{"GuardsAHundredMillion",
                        [](json& f) { Field(f, "SecurityManager", "_targetCount") = 100000000; },
                        BackupFile::None, nullptr, From::SaveFile, true, kMainMoney, 2, 20, 3600,
                        1, "component SecurityManager, field '_targetCount': 100000000"},
        StoreDamageCase{"ThievesAtIntMax",
                        [](json& f) { Field(f, "ThiefManager", "_targetCount") = kMaxInt; },
                        BackupFile::None, nullptr, From::SaveFile, true, kMainMoney, 2, 1, 3600,
                        1, "is outside 0..20; 20 is used"},
        StoreDamageCase{"StaffLevelPastTheTop",
                        [](json& f) {
                            Field(f, "WorkersManager", "_workerStats")[1]["_speedLevel"] = 99;
                        },
                        BackupFile::None, nullptr, From::SaveFile, true, kMainMoney, 2, 1, 3600,
                        1, "field '_workerStats[1]._speedLevel': 99 is outside 0..4; 4 is used"},
        // With a good backup, a damaged file gives way to it.
        StoreDamageCase{"WorkersAMillionWithABackup",
                        [](json& f) { Field(f, "WorkersManager", "_targetCount") = 1000000; },
                        BackupFile::Good, nullptr, From::Backup, false, kBackupMoney, 1, 1, 3000,
                        1, "SaveFile.es3 is damaged (1 saved value made no sense); trying the backup"},
        // Values that make no sense fall back to their defaults.
        StoreDamageCase{"MoneyNaN",
                        [](json& f) { Field(f, "PlayerManager", "_collectedMoney") = "nan"; },
                        BackupFile::None, nullptr, From::SaveFile, true, kNewGameMoney, 2, 1, 3600,
                        1, "field '_collectedMoney': nan is not a value it can have"},
        StoreDamageCase{"MoneyInfinite",
                        [](json& f) { Field(f, "PlayerManager", "_collectedMoney") = "inf"; },
                        BackupFile::Good, nullptr, From::Backup, false, kBackupMoney, 1, 1, 3000,
                        1, "field '_collectedMoney': inf is not a value it can have"},
        StoreDamageCase{"MoneyMinusOne",
                        [](json& f) { Field(f, "PlayerManager", "_collectedMoney") = -1; },
                        BackupFile::None, nullptr, From::SaveFile, true, kNewGameMoney, 2, 1, 3600,
                        1, "field '_collectedMoney': -1 is not a value"},
        StoreDamageCase{"MoneyMinus1e30",
                        [](json& f) { Field(f, "PlayerManager", "_collectedMoney") = -1e30; },
                        BackupFile::Good, nullptr, From::Backup, false, kBackupMoney, 1, 1, 3000,
                        1, "field '_collectedMoney': -1e+30 is not a value"},
        StoreDamageCase{"PlayTime1e308",
                        [](json& f) { Field(f, "TimeInGameCounter", "_timeCounter") = 1e308; },
                        BackupFile::None, nullptr, From::SaveFile, true, kMainMoney, 2, 1, 0, 1,
                        "field '_timeCounter': 1e+308 is not a value"},
        StoreDamageCase{"PlayTimeNaN",
                        [](json& f) { Field(f, "TimeInGameCounter", "_timeCounter") = "nan"; },
                        BackupFile::Good, nullptr, From::Backup, false, kBackupMoney, 1, 1, 3000,
                        1, "field '_timeCounter': nan is not a value"},
        StoreDamageCase{"LevelMinusOne",
                        [](json& f) { Field(f, "LevelObjectManager", "_currentLevel") = -1; },
                        BackupFile::None, nullptr, From::SaveFile, true, kMainMoney, 2, 1, 3600,
                        1, "field '_currentLevel': -1 is not a value it can have (0..4); 0 is used"},
        StoreDamageCase{"LevelAtIntMax",
                        [](json& f) { Field(f, "LevelObjectManager", "_currentLevel") = kMaxInt; },
                        BackupFile::Good, nullptr, From::Backup, false, kBackupMoney, 1, 1, 3000,
                        1, "field '_currentLevel': 2147483647 is not a value"},
        // Files that parse but restore nothing, or restore it under a damaged name.
        StoreDamageCase{"NoAutoSaveKey", [](json& f) { f["keys"].erase("AutoSave"); },
                        BackupFile::Good, nullptr, From::Backup, false, kBackupMoney, 1, 1, 3000,
                        1, "it restores nothing of the store"},
        StoreDamageCase{"BitFlipInTheAutoSaveKey",
                        [](json& f) { RenameKey(f["keys"], "AutoSave", "AutoSavu"); },
                        BackupFile::Good, nullptr, From::Backup, false, kBackupMoney, 1, 1, 3000,
                        1, "key 'AutoSavu' where 'AutoSave' is missing"},
        StoreDamageCase{"BitFlipInAFieldName",
                        [](json& f) {
                            RenameKey(f["keys"]["AutoSave"]["PlayerManager"]["PlayerManager"],
                                      "_collectedMoney", "_collectedMonez");
                        },
                        BackupFile::Good, nullptr, From::Backup, false, kBackupMoney, 1, 1, 3000,
                        1, "field '_collectedMonez' where '_collectedMoney' is missing"},
        StoreDamageCase{"Truncated", Untouched, BackupFile::Good, nullptr, From::Backup, false,
                        kBackupMoney, 1, 1, 3000, 1, "SaveFile.es3 is not usable (invalid JSON",
                        R"({"format":"shopvale-save","version":2,"keys":{"AutoSa)"},
        // Both damaged: the newer progress is used, put right, and both are kept aside.
        StoreDamageCase{"BothDamaged",
                        [](json& f) { Field(f, "PlayerManager", "_collectedMoney") = "nan"; },
                        BackupFile::Damaged,
                        [](json& f) { Field(f, "LevelObjectManager", "_currentLevel") = -1; },
                        From::SaveFile, true, kNewGameMoney, 2, 1, 3600, 2,
                        "SaveFile.es3: restored"},
        StoreDamageCase{"EmptyMainDamagedBackup", [](json& f) { f["keys"].erase("AutoSave"); },
                        BackupFile::Damaged,
                        [](json& f) { Field(f, "PlayerManager", "_collectedMoney") = -1; },
                        From::Backup, true, kNewGameMoney, 1, 1, 3000, 2,
                        "SaveFile.es3 backup: restored"},
        // What older builds wrote: one more staff record at every start. Not damage.
        StoreDamageCase{"ExtraStaffRecordsOfAnOlderBuild",
                        [](json& f) {
                            for (int i = 0; i < 3; ++i)
                                Field(f, "WorkersManager", "_workerStats").push_back(
                                    {{"_speedLevel", 0}, {"_capacityLevel", 0}, {"_stayOnCashbox", false}});
                        },
                        BackupFile::Good, nullptr, From::SaveFile, false, kMainMoney, 2, 1, 3600,
                        0, "5 records for 2 staff; the first 2 are kept"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shopvale

// The automatic-save manager and the save file: round trips of every saved field kind, the
// moment of the restore, damaged files, the backup, crashes during a write, older files and the
// background writer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <chrono>
#include <climits>
#include <limits>
#include <random>
#include <string>

#include "alloc_counter.h"
#include "economy/player_manager.h"
#include "platform/save/save_format.h"
#include "save_fixture.h"

namespace shopvale::savetest {

SV_REGISTER_COMPONENT(SaveProbe);

namespace {

// NaN is unequal to everything, itself included, so fields that may hold it are compared through
// SameReal instead of EXPECT_EQ.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A file of the current format holding `fields` (JSON members) for the probe.
std::string ProbeFile(const std::string& fields, const std::string& extraTop = "") {
    // The text opens five objects and closes the same five, so `fields` goes in as bare members
    // without braces around it. `extraTop` lands directly before "keys" and has to bring its own
    // trailing comma. Neither argument is checked, which lets the damage cases build records that
    // are valid JSON but wrong as saves.
    return R"({"format":"shopvale-save","version":2,)" + extraTop +
           R"("keys":{"AutoSave":{"probe":{"SaveProbe":{)" + fields + "}}}}}";
}

// ---------------------------------------------------------------------------------------------
// Round trips
// ---------------------------------------------------------------------------------------------

struct RoundTripCase {
    // The suite's generator returns this as the test-name suffix. GoogleTest wants such names
    // unique within the suite and made of letters, digits and underscores.
    const char* name;
    // Called twice per test, once on the live component and once on the expected copy, so a setter
    // has to write the same values each time.
    void (*set)(SaveProbe&);
};

void SetOrdinary(SaveProbe& p) {
    p.flag = true;
    p.count = 42;
    // Larger than 32 bits can hold, so narrowing to an int anywhere on the way to the file or back
    // would show.
    p.big = 1234567890123;
    p.small = 7;
    // 0.1 has no exact binary form; the file has to carry enough digits for the same float to be
    // read back.
    p.ratio = 0.1f;
    p.seconds = 3600.25;
    p.label = "Shelf A";
    p.v2 = {1.5f, -2};
    p.v3 = {0.1f, 0.2f, 0.3f};
    p.rotation = sv::Quaternion::Euler(10, 20, 30);
    p.tint = {0.2f, 0.4f, 0.6f, 0.8f};
    p.mode = ProbeMode::Auto;
    p.kind = ProbeKind::Apple;
    p.stats = {{1, 2, true}, {3, 0, false}};
    // The empty inner list sits between two filled ones, so dropping it would shift {3} and fail
    // the comparison.
    p.grid = {{1, 2}, {}, {3}};
    p.samples = {0.5f, 0.25f};
}

void SetExtremes(SaveProbe& p) {
    p.flag = false;
    p.count = INT32_MIN;
    // INT64_MAX is 9223372036854775807. A detour through a double would round it to
    // 9223372036854775808, which no longer fits the field.
    p.big = INT64_MAX;
    p.small = 255;
    p.ratio = FLT_MAX;
    p.seconds = -DBL_MAX;
    // Quotes, backslashes and control characters have to be escaped in JSON, and the last three
    // characters take two, three and four bytes in UTF-8. The space after \x07 ends the hex escape
    // in the C++ literal.
    p.label = "quote \" backslash \\ newline \n tab \t bell \x07 é 漢 🛒";
    p.v2 = {FLT_MIN, -FLT_MAX};
    // The smallest denormal turns into zero if denormals are flushed, and -0.0f == 0.0f holds, so
    // a plain comparison would miss a lost sign.
    p.v3 = {std::numeric_limits<float>::denorm_min(), -0.0f, 1e-30f};
    p.rotation = {0, 0, 0, 1};
    p.tint = {0, 0, 0, 0};
    p.mode = ProbeMode::Off;
    p.kind = static_cast<ProbeKind>(INT32_MAX);  // a code this build does not know: kept as it is
    p.stats = {};
    p.grid = {};
    p.samples = {};
}

// JSON has no number for NaN or the infinities, so the file needs some other spelling for them.
// The ordinary values are set first, so the fields not overridden here still hold something other
// than their defaults.
void SetNonFinite(SaveProbe& p) {
    SetOrdinary(p);
    p.ratio = kNaN;
    p.seconds = -std::numeric_limits<double>::infinity();
    p.v3 = {kInf, -kInf, kNaN};
    p.samples = {kNaN, kInf};
    p.big = INT64_MIN;
}

// SaveTest supplies the loading and saving helpers, WithParamInterface supplies GetParam(); a
// value-parameterised fixture needs both bases.
class AutoSaveRoundTrip : public SaveTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(AutoSaveRoundTrip, EverySavedFieldComesBackAsItWas) {
    Load(kProbeScene);
    SaveProbe* before = Find<SaveProbe>();
    GetParam().set(*before);
    // The expected copy is not given this value: the check at the end wants 0, the value of a
    // freshly loaded probe, which proves 99 never went through the file.
    before->notSaved = 99;
    SaveProbe expected;  // a copy of the saved values (components cannot be copied as a whole)
    GetParam().set(expected);
    ASSERT_TRUE(saves->SaveNow());

    Load(kProbeScene);  // the next run of the program
    SaveProbe* p = Find<SaveProbe>();
    // The second load has to produce another component. If the old one were found again, its
    // memory would satisfy every comparison below without the file being read.
    ASSERT_NE(p, before);
    EXPECT_EQ(p->flag, expected.flag);
    EXPECT_EQ(p->count, expected.count);
    EXPECT_EQ(p->big, expected.big);
    EXPECT_EQ(p->small, expected.small);
    EXPECT_TRUE(SameReal(p->ratio, expected.ratio)) << p->ratio;
    EXPECT_TRUE(SameReal(p->seconds, expected.seconds)) << p->seconds;
    EXPECT_EQ(p->label, expected.label);
    EXPECT_TRUE(SameReal(p->v2.x, expected.v2.x) && SameReal(p->v2.y, expected.v2.y));
    EXPECT_TRUE(SameReal(p->v3.x, expected.v3.x) && SameReal(p->v3.y, expected.v3.y) &&
                SameReal(p->v3.z, expected.v3.z));
    EXPECT_EQ(p->rotation.x, expected.rotation.x);
    EXPECT_EQ(p->rotation.y, expected.rotation.y);
    EXPECT_EQ(p->rotation.z, expected.rotation.z);
    EXPECT_EQ(p->rotation.w, expected.rotation.w);
    EXPECT_EQ(p->tint.r, expected.tint.r);
    EXPECT_EQ(p->tint.a, expected.tint.a);
    EXPECT_EQ(p->mode, expected.mode);
    EXPECT_EQ(p->kind, expected.kind);
    EXPECT_EQ(p->stats, expected.stats);
    EXPECT_EQ(p->grid, expected.grid);
    // The sizes have to match before the loop indexes both lists, so this one stops the test on
    // failure.
    ASSERT_EQ(p->samples.size(), expected.samples.size());
    for (size_t i = 0; i < p->samples.size(); ++i)
        EXPECT_TRUE(SameReal(p->samples[i], expected.samples[i]));
    EXPECT_EQ(p->notSaved, 0) << "only fields marked Saved() are kept";
    EXPECT_EQ(saves->restoredFrom(), sv::AutoSave::RestoredFrom::SaveFile);
}

INSTANTIATE_TEST_SUITE_P(Values, AutoSaveRoundTrip,
                         ::testing::Values(RoundTripCase{"Ordinary", SetOrdinary},
                                           RoundTripCase{"Extremes", SetExtremes},
                                           RoundTripCase{"NonFinite", SetNonFinite}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveTest, RandomFloatsComeBackBitForBit) {
    Load(kProbeScene);
    SaveProbe* p = Find<SaveProbe>();
    // The fixed start value gives the same 2000 floats on every run, so a failing index can be
    // reproduced. The multiplication wraps modulo 2^32, which is well defined for unsigned
    // integers.
    uint32_t bits = 0x12345678;
    for (int i = 0; i < 2000; ++i) {
        bits = bits * 1664525u + 1013904223u;  // every bit pattern a float can hold, more or less
        float f;
        // Copying the bytes reinterprets the bits as a float without breaking the aliasing rules;
        // a cast would convert the integer's value instead.
        std::memcpy(&f, &bits, sizeof f);
        p->samples.push_back(f);
    }
    // This has to be a real copy, because `p` is looked up again after the reload and the old
    // component is not used any more.
    const std::vector<float> saved = p->samples;
    ASSERT_TRUE(saves->SaveNow());
    Load(kProbeScene);
    p = Find<SaveProbe>();
    ASSERT_EQ(p->samples.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i)
        ASSERT_TRUE(SameReal(p->samples[i], saved[i]))
            << i << ": " << saved[i] << " came back as " << p->samples[i];
}

TEST_F(SaveTest, TextThatIsNotUtf8IsSavedWithReplacementCharacters) {
    Load(kProbeScene);
    // 0xFF can never occur in UTF-8, and 0xC3 starts a two-byte character but is followed by a
    // space. Each of the two bytes becomes one U+FFFD, which is EF BF BD in UTF-8, and the text
    // around them stays.
    Find<SaveProbe>()->label = "ok \xFF\xC3 end";
    ASSERT_TRUE(saves->SaveNow());
    Load(kProbeScene);
    EXPECT_EQ(Find<SaveProbe>()->label, "ok \xEF\xBF\xBD\xEF\xBF\xBD end")
        << "the file stays readable";
}

// ---------------------------------------------------------------------------------------------
// When the restore happens
// ---------------------------------------------------------------------------------------------

TEST_F(SaveTest, SavedValuesAreInPlaceBeforeAnyStartUpStepReadsThem) {
    // The scene covers both ways of waking: `bank` and `probe` are active from the start, while
    // `late` sits under an inactive stage. The probe's scene value of 3 differs from the 17 in the
    // file, so a restore that came too late would be recorded as 3.
    const std::string scene = R"({ "objects": [
      { "id": "boot", "components": [ { "type": "BootstrapManager", "fields": { "_initList": ["money"] } } ] },
      { "id": "bank", "persistentId": "bank", "components": [ { "type": "PlayerManager", "id": "money" } ] },
      { "id": "probe", "persistentId": "probe", "components": [ { "type": "SaveProbe", "fields": { "count": 3 } } ] },
      { "id": "stage", "active": false, "children": [
          { "id": "late", "persistentId": "late", "components": [ { "type": "SaveProbe" } ] } ] } ] })";
    // Written by hand before the load, since the restore takes place during Load.
    WriteText(SavePath(), R"({"format":"shopvale-save","version":2,"keys":{"AutoSave":{
        "bank":  {"PlayerManager": {"_collectedMoney": {"type":"float","value":1234.5}, "_earnedMoney": {"type":"float","value":5000}}},
        "probe": {"SaveProbe": {"count": {"type":"int","value":17}}},
        "late":  {"SaveProbe": {"count": {"type":"int","value":23}}} }}})");
    Load(scene);

    // The bootstrap's start-up pass: the balance is shown as loaded at once.
    PlayerManager* money = PlayerManager::I();
    ASSERT_NE(money, nullptr);
    EXPECT_FLOAT_EQ(money->CollectedMoney(), 1234.5f);
    EXPECT_FLOAT_EQ(money->EarnedMoney(), 5000);
    EXPECT_FLOAT_EQ(money->CollectedMoneyVisualValue(), 1234.5f)
        << "InitializeStartup saw the saved balance";

    // The probe records its count in its own Awake and enable steps. Finding 17 in both shows that
    // the restore came before either, and not merely before this line.
    auto* probe = engine.scene().FindByPersistentId("probe")->GetComponent<SaveProbe>();
    EXPECT_EQ(probe->countAtAwake, 17);
    EXPECT_EQ(probe->countAtEnable, 17);

    // An object that wakes later (a stage that opens) gets its values at load time too.
    auto* late = engine.scene().FindByPersistentId("late")->GetComponent<SaveProbe>();
    EXPECT_EQ(late->count, 23);
    // Zero awakes together with a count of 23 shows that the restore does not depend on the object
    // waking up.
    EXPECT_EQ(late->awakes, 0);
    // Awake and enable run inside this call, because the two checks below read their records
    // straight afterwards.
    engine.scene().Find("stage")->SetActive(true);
    EXPECT_EQ(late->countAtAwake, 23);
    EXPECT_EQ(late->countAtEnable, 23);
}

TEST_F(SaveTest, ANewGameKeepsTheSceneValuesAndSaysSo) {
    Load(kProbeScene);
    EXPECT_EQ(Find<SaveProbe>()->count, 3);
    EXPECT_EQ(saves->restoredFrom(), sv::AutoSave::RestoredFrom::Nothing);
    EXPECT_TRUE(Logged("SaveFile.es3: no save yet; a new game")) << log;
    // Loading alone writes nothing; a first start leaves no file behind until something saves.
    EXPECT_FALSE(Exists(SavePath()));
}

// ---------------------------------------------------------------------------------------------
// Damaged files: a log line and the scene's values, never a crash and never half a restore
// ---------------------------------------------------------------------------------------------

struct DamageCase {
    const char* name;
    // A std::string and not a char pointer, because the binary case contains zero bytes. It is
    // built with an explicit length; otherwise it would end at its first byte and become a second
    // empty file.
    std::string bytes;
    const char* logged;  // part of the reason in the log line
};

class AutoSaveDamagedFile : public SaveTest, public ::testing::WithParamInterface<DamageCase> {};

// Each case starts with a damaged main file and no backup, so the only way out is the scene's
// values. The last part shows that the damage does not block later saves.
TEST_P(AutoSaveDamagedFile, GivesALogLineAndTheSceneValues) {
    WriteText(SavePath(), GetParam().bytes);
    Load(kProbeScene);
    SaveProbe* p = Find<SaveProbe>();
    EXPECT_EQ(p->count, 3) << "scene value";
    // Many cases put a valid "flag": true in front of the bad field. If values were applied while
    // they are being read, the flag would already be true when the error turned up, so the whole
    // file has to be checked before anything is applied.
    EXPECT_FALSE(p->flag) << "nothing of the file is applied";
    EXPECT_EQ(p->label, "");
    EXPECT_EQ(saves->restoredFrom(), sv::AutoSave::RestoredFrom::Nothing);
    EXPECT_TRUE(Logged("SaveFile.es3 is not usable (")) << log;
    EXPECT_TRUE(Logged(GetParam().logged)) << log;
    EXPECT_TRUE(Logged("no usable save; the game starts from the scene's values")) << log;

    // The next save replaces the damaged file with a good one.
    p->count = 8;
    ASSERT_TRUE(saves->SaveNow());
    Load(kProbeScene);
    EXPECT_EQ(Find<SaveProbe>()->count, 8);
}

// A complete, valid file that two cases cut short: one at half its length, the other by just its
// last byte, the outermost closing brace.
const std::string kGood =
    ProbeFile(R"("flag":{"type":"bool","value":true},"count":{"type":"int","value":5})");

// The cases run from the outside in: raw bytes, nesting, header, object structure, field records,
// single values. Neighbours separate similar limits: 4e364 is beyond a double and fails as JSON,
// while 1e300 parses as a double and is refused only because a float ends near 3.4e38. In the same
// way 300 is a valid integer but not a uint8, which ends at 255. A new case should keep a valid
// "flag" in front of its bad field so that a partial restore shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoSaveDamagedFile,
    ::testing::Values(
        DamageCase{"Empty", "", "the file is empty"}, DamageCase{"Blank", " \n\t ", "invalid JSON"},
        DamageCase{"Truncated", kGood.substr(0, kGood.size() / 2), "invalid JSON"},
        DamageCase{"CutAtTheLastByte", kGood.substr(0, kGood.size() - 1), "invalid JSON"},
        DamageCase{"Binary", std::string("\x00\xFF\x13\x37garbage\x00", 13), "invalid JSON"},
        DamageCase{"NotAnObject", "[1, 2, 3]", "expected a JSON object"},
        DamageCase{"DeeplyNested", std::string(100000, '[') + std::string(100000, ']'),
                   "nested more than 256 levels"},
        DamageCase{
            "DeeplyNestedValue",
            ProbeFile(
                R"("flag":{"type":"bool","value":true},"grid":{"type":"list<list<int>>","value":)" +
                std::string(300, '[') + std::string(300, ']') + "}"),
            "nested more than 256 levels"},
        DamageCase{"NoVersion", R"({"format":"shopvale-save","keys":{}})", "no format version"},
        DamageCase{"VersionZero", R"({"version":0})", "format version 0 does not exist"},
        DamageCase{"NewerVersion", R"({"format":"shopvale-save","version":99,"keys":{}})",
                   "newer version"},
        DamageCase{"OtherProgram", R"({"version":2,"keys":{}})", "not a save file of this game"},
        DamageCase{"DuplicateKey", R"({"version":2,"version":2})", "appears twice"},
        DamageCase{"KeysNotAnObject", R"({"format":"shopvale-save","version":2,"keys":[]})",
                   "no \"keys\" object"},
        DamageCase{"ObjectsNotAnObject",
                   R"({"format":"shopvale-save","version":2,"keys":{"AutoSave":7}})",
                   "the saved objects are not a JSON object"},
        DamageCase{"FieldNotARecord", ProbeFile(R"("count":5)"), "expected {\"type\", \"value\"}"},
        DamageCase{"FieldWithoutType", ProbeFile(R"("count":{"value":5})"), "no type"},
        DamageCase{"FieldWithoutValue", ProbeFile(R"("count":{"type":"int"})"), "no value"},
        DamageCase{
            "WrongTypeTag",
            ProbeFile(
                R"("flag":{"type":"bool","value":true},"count":{"type":"string","value":"5"})"),
            "saved as string, but the field is a int"},
        DamageCase{
            "ValueOfAnotherType",
            ProbeFile(
                R"("flag":{"type":"bool","value":true},"count":{"type":"int","value":"five"})"),
            "expected an integer that fits int32"},
        DamageCase{
            "FractionForAnInt",
            ProbeFile(R"("flag":{"type":"bool","value":true},"count":{"type":"int","value":1.5})"),
            "expected an integer"},
        DamageCase{
            "OutOfRange",
            ProbeFile(R"("flag":{"type":"bool","value":true},"small":{"type":"int","value":300})"),
            "fits uint8"},
        DamageCase{
            "NumberBeyondADouble",
            ProbeFile(
                R"("flag":{"type":"bool","value":true},"ratio":{"type":"double","value":4e364})"),
            "invalid JSON: number overflow parsing '4e364'"},
        DamageCase{
            "FloatTooLarge",
            ProbeFile(
                R"("flag":{"type":"bool","value":true},"ratio":{"type":"float","value":1e300})"),
            "expected a float"},
        DamageCase{
            "UnknownEnumValue",
            ProbeFile(R"("flag":{"type":"bool","value":true},"mode":{"type":"enum","value":7})"),
            "an enum value 0..2"},
        DamageCase{
            "BadListElement",
            ProbeFile(
                R"("flag":{"type":"bool","value":true},"stats":{"type":"list<struct>","value":[{"_speedLevel":1},{"_stayOnCashbox":3}]})"),
            "stats[1]._stayOnCashbox: expected true or false"},
        DamageCase{
            "ShortVector",
            ProbeFile(
                R"("flag":{"type":"bool","value":true},"v3":{"type":"vector3","value":[1,2]})"),
            "expected [x, y, z]"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The backup: the previous good save
// ---------------------------------------------------------------------------------------------

TEST_F(SaveTest, ADamagedSaveFallsBackToThePreviousGoodOne) {
    Load(kProbeScene);
    Find<SaveProbe>()->count = 100;
    ASSERT_TRUE(saves->SaveNow());  // A
    Find<SaveProbe>()->count = 200;
    ASSERT_TRUE(saves->SaveNow());  // B; A becomes the backup
    ASSERT_TRUE(Exists(BackupPath()));

    WriteText(SavePath(), ReadText(SavePath()).substr(0, 40));  // B is damaged on disk
    Load(kProbeScene);
    // 100 is the value of save A. 200 would mean the damaged file was used, 3 that the backup was
    // ignored.
    EXPECT_EQ(Find<SaveProbe>()->count, 100);
    EXPECT_EQ(saves->restoredFrom(), sv::AutoSave::RestoredFrom::Backup);
    EXPECT_TRUE(Logged("SaveFile.es3 is not usable (invalid JSON")) << log;
    EXPECT_TRUE(Logged("; trying the backup")) << log;

    // The damaged file is not kept as the backup: A stays the last good save behind the next one.
    Find<SaveProbe>()->count = 300;
    ASSERT_TRUE(saves->SaveNow());  // C over the damaged B
    // Emptying the file that holds 300 forces the backup into use again. Had the save of C moved
    // the damaged B into the backup's place, neither file would be readable and the count would be
    // 3.
    WriteText(SavePath(), "");
    Load(kProbeScene);
    EXPECT_EQ(Find<SaveProbe>()->count, 100);
}

TEST_F(SaveTest, WhenBothFilesAreDamagedTheSceneValuesStay) {
    WriteText(SavePath(), "{");
    // This backup is valid JSON and fails only on its type tag, bool for an int field. The backup
    // thus goes through the same field checks as the main file.
    WriteText(BackupPath(), ProbeFile(R"("count":{"type":"bool","value":true})"));
    Load(kProbeScene);
    EXPECT_EQ(Find<SaveProbe>()->count, 3);
    EXPECT_TRUE(Logged("SaveFile.es3 backup is not usable (")) << log;
}

// ---------------------------------------------------------------------------------------------
// A crash in the middle of a write
// ---------------------------------------------------------------------------------------------

struct CrashCase {
    const char* name;
    // The point in the write at which the child process ends itself.
    sv::SaveStore::WriteStep step;
    int expectedCount;  // what the next start finds
};

// Each parameter runs as a test of its own, so the files left by one crash cannot influence the
// next.
class AutoSaveCrash : public SaveTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(AutoSaveCrash, TheNextStartFindsACompleteSave) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child must share this test's directory
    Load(kProbeScene);
    Find<SaveProbe>()->count = 111;
    ASSERT_TRUE(saves->SaveNow());
    Find<SaveProbe>()->count = 222;
    const sv::SaveStore::WriteStep crashAt = GetParam().step;
    // The hook is installed in the test process, but the save that triggers it runs in the child
    // EXPECT_EXIT forks. The child inherits the hook and writes to the same directory, while the
    // parent survives to inspect what was left on disk.
    saves->store().SetStepHookForTesting([crashAt](sv::SaveStore::WriteStep step) {
        // _exit runs no destructors and no exit handlers, so a half-finished write stays on disk
        // just as it was. The code 7 lets EXPECT_EXIT tell this exit from any other.
        if (step == crashAt) _exit(7);  // the program dies here, nothing is cleaned up
    });
    EXPECT_EXIT(saves->SaveNow(), ::testing::ExitedWithCode(7), "");
    // The parent still carries the hook; without this reset, a save in this process could reach
    // the same step and end the whole test run.
    saves->store().SetStepHookForTesting({});

    Load(kProbeScene);  // the next start of the program
    EXPECT_EQ(Find<SaveProbe>()->count, GetParam().expectedCount);
    // The main file has to be usable after every one of the crash points. For the step after the
    // backup this means that making the backup must not leave a gap in which the main file is
    // absent.
    EXPECT_EQ(saves->restoredFrom(), sv::AutoSave::RestoredFrom::SaveFile);
    // And the leftovers do not get in the way of the next save.
    Find<SaveProbe>()->count = 333;
    ASSERT_TRUE(saves->SaveNow());
    Load(kProbeScene);
    EXPECT_EQ(Find<SaveProbe>()->count, 333);
    // A completed save leaves no temporary file, not even the one an earlier crash left behind.
    EXPECT_FALSE(Exists(dir.File("SaveFile.es3.tmp")));
}

// The rename is the moment the new save counts: a crash at either step before it finds 111, a
// crash after it finds 222.
INSTANTIATE_TEST_SUITE_P(
    Steps, AutoSaveCrash,
    ::testing::Values(CrashCase{"AfterTheTemporaryFile", sv::SaveStore::WriteStep::TempWritten,
                                111},
                      CrashCase{"AfterTheBackup", sv::SaveStore::WriteStep::BackupKept, 111},
                      CrashCase{"AfterTheRename", sv::SaveStore::WriteStep::Renamed, 222}),
    [](const auto& info) { return std::string(info.param.name); });

// A program that saves over and over is killed at random moments. Whatever moment it dies in, the
// next start finds one whole save: the last one it finished, or a later one, never a mix.
TEST_F(SaveTest, KilledAtRandomMomentsWhileSavingTheNextStartFindsAWholeSave) {
    Load(kProbeScene);
    // The fixed seed repeats the drawn numbers, but where a kill lands still depends on
    // scheduling; the 40 rounds spread the hits over different moments.
    std::mt19937 random(20261222);
    for (int round = 0; round < 40; ++round) {
        // The child sends one byte through this pipe after each finished save, which tells the
        // parent how many saves are certain to be on disk.
        int done[2];
        ASSERT_EQ(pipe(done), 0);
        // The child starts with a copy of the loaded scene and save manager, so it can save at
        // once, and its changes to the probe never reach the parent's memory.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(done[0]);
            SaveProbe* p = Find<SaveProbe>();
            for (int32_t i = 1;; ++i) {
                // Count, label and big are all derived from the same number, so any two of them
                // from different saves would disagree. For 7 they are 7, "7" and 7000021.
                p->count = i;
                p->label = std::to_string(i);
                p->big = int64_t(i) * 1000003;
                // The child leaves the loop only on an error, with 3 for a failed save and 4 for a
                // failed pipe write. Both are normal exits, which the WIFSIGNALED check below
                // reports.
                if (!saves->SaveNow()) _exit(3);
                const char saved = 1;
                if (write(done[1], &saved, 1) != 1) _exit(4);
            }
        }
        // The parent has to close its own copy of the write end. Otherwise read() would block
        // forever, instead of returning 0, if the child ended early.
        close(done[1]);
        // Between 1 and 4 saves, never 0, so at least one complete save exists before the kill.
        const int finished = 1 + int(random() % 4);
        char byte = 0;
        for (int i = 0; i < finished; ++i) ASSERT_EQ(read(done[0], &byte, 1), 1);
        // A busy wait of random length puts the kill anywhere inside the writes that follow.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 4000);
        while (std::chrono::steady_clock::now() < until) {
        }
        kill(child, SIGKILL);
        int status = 0;
        // Collects the child and makes sure it is gone, so nothing is still writing when the next
        // load opens the files.
        waitpid(child, &status, 0);
        close(done[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the saving child ended by itself";

        Load(kProbeScene);  // the next start
        SaveProbe* p = Find<SaveProbe>();
        // Either the main file or the backup is acceptable here; only a start without any save is
        // a failure.
        ASSERT_NE(saves->restoredFrom(), sv::AutoSave::RestoredFrom::Nothing) << "round " << round;
        // The child may have finished further saves during the random wait, so the count can
        // exceed the number of bytes read but must not be below it.
        EXPECT_GE(p->count, finished) << "round " << round << ": a finished save was lost";
        EXPECT_EQ(p->label, std::to_string(p->count)) << "round " << round << ": a mixed save";
        EXPECT_EQ(p->big, int64_t(p->count) * 1000003) << "round " << round << ": a mixed save";
    }
}

TEST_F(SaveTest, AFailedWriteKeepsThePreviousSave) {
    Load(kProbeScene);
    Find<SaveProbe>()->count = 5;
    ASSERT_TRUE(saves->SaveNow());
    // A save the store will not write (larger than it reads back): the write cannot even start.
    saves->store().SetMaxFileBytesForTesting(16);
    Find<SaveProbe>()->count = 6;
    EXPECT_FALSE(saves->SaveNow());
    EXPECT_TRUE(Logged("Save not written: ")) << log;
    saves->store().SetMaxFileBytesForTesting(sv::kMaxSaveFileBytes);
    Load(kProbeScene);
    EXPECT_EQ(Find<SaveProbe>()->count, 5);
}

// ---------------------------------------------------------------------------------------------
// Files from other versions of the game
// ---------------------------------------------------------------------------------------------

TEST_F(SaveTest, AFileOfTheFirstFormatLoads) {
    // The first format has "AutoSave" at the top level and stores bare values without type tags,
    // so each value is checked against the field itself. It also needs no "format" member, whereas
    // a version 2 file without one is refused as not belonging to this game.
    WriteText(SavePath(), R"({ "version": 1, "AutoSave": { "probe": { "SaveProbe": {
        "count": 12, "ratio": 0.5, "label": "old", "mode": 1,
        "stats": [ { "_speedLevel": 2, "_capacityLevel": 1, "_stayOnCashbox": true } ] } } } })");
    Load(kProbeScene);
    SaveProbe* p = Find<SaveProbe>();
    EXPECT_EQ(p->count, 12);
    EXPECT_FLOAT_EQ(p->ratio, 0.5f);
    EXPECT_EQ(p->label, "old");
    // The saved mode was the bare number 1, which is ProbeMode::On.
    EXPECT_EQ(p->mode, ProbeMode::On);
    EXPECT_EQ(p->stats, (std::vector<ProbeStats>{{2, 1, true}}));
    EXPECT_EQ(saves->restoredFrom(), sv::AutoSave::RestoredFrom::SaveFile);

    // Saving writes the current format, which reads back the same.
    ASSERT_TRUE(saves->SaveNow());
    EXPECT_NE(ReadText(SavePath()).find(R"("version":2)"), std::string::npos);
    Load(kProbeScene);
    EXPECT_EQ(Find<SaveProbe>()->count, 12);
    EXPECT_EQ(Find<SaveProbe>()->stats, (std::vector<ProbeStats>{{2, 1, true}}));
}

TEST_F(SaveTest, AFirstFormatValueThatDoesNotFitIsRefusedWhole) {
    WriteText(
        SavePath(),
        R"({ "version": 1, "AutoSave": { "probe": { "SaveProbe": { "flag": true, "count": "x" } } } })");
    Load(kProbeScene);
    // The valid flag precedes the bad count in the file, yet it is not applied: the older format
    // follows the same all-or-nothing rule.
    EXPECT_FALSE(Find<SaveProbe>()->flag);
    EXPECT_TRUE(Logged("component SaveProbe: count: expected an integer")) << log;
}

TEST_F(SaveTest, WhatThisBuildDoesNotKnowIsIgnoredWithALogLine) {
    // The file has something unknown at every level: the top, a store key, an object, a component,
    // a field, a member of a field's record and a member of a list element. None of these may
    // cause a refusal, unlike a known field with a wrong value.
    WriteText(SavePath(), R"({"format":"shopvale-save","version":2,"writtenBy":"a later build",
      "keys":{
        "Settings": {"tutorialDone": true},
        "AutoSave":{
          "probe":{
            "SaveProbe":{
              "count":{"type":"int","value":9},
              "stats":{"type":"list<struct>","value":[{"_speedLevel":4,"_hatColour":2}]},
              "retired":{"type":"float","value":1},
              "notSaved":{"type":"int","value":5},
              "ratio":{"type":"double","value":0.25,"unit":"share"}},
            "SaveProbe#2":{"count":{"type":"int","value":1}},
            "Gone":{"x":{"type":"int","value":1}}},
          "demolished":{"SaveProbe":{"count":{"type":"int","value":1}}}}}})");
    Load(kProbeScene);
    SaveProbe* p = Find<SaveProbe>();
    EXPECT_EQ(p->count, 9);
    EXPECT_EQ(p->stats, (std::vector<ProbeStats>{{4, 0, false}}))
        << "missing members keep their defaults";
    EXPECT_FLOAT_EQ(p->ratio, 0.25f) << "a double read into a float field";
    // The file offers 5 for this field, but a field that is not marked as saved is not restored
    // even when a value is present.
    EXPECT_EQ(p->notSaved, 0);
    for (const char* line :
         {"unknown member 'writtenBy' at the top of the file ignored",
          "stats[0]._hatColour: unknown member ignored",
          "field 'retired' is not saved any more; ignored",
          "field 'notSaved' is not saved any more; ignored", "unknown member 'unit' ignored",
          "component SaveProbe#2 saves nothing here; ignored",
          "component Gone saves nothing here; ignored",
          "object 'demolished' is not in the scene; ignored"})
        EXPECT_TRUE(Logged(line)) << line << "\n" << log;

    // The store's other keys survive the next save.
    ASSERT_TRUE(saves->SaveNow());
    // "Settings" means nothing to the restore, but it belongs to the same store, so a save has to
    // carry it over and not write only its own objects.
    EXPECT_NE(ReadText(SavePath()).find(R"("Settings":{"tutorialDone":true})"), std::string::npos)
        << ReadText(SavePath());
}

TEST_F(SaveTest, SeveralComponentsOfOneClassOnAnObjectAreKeptApart) {
    // The two components differ only in their position on the object. Different starting counts, 1
    // and 2, and different saved ones, 10 and 20, expose values that are swapped, merged or never
    // restored.
    const std::string scene =
        R"({ "objects": [ { "id": "two", "persistentId": "two", "components": [
        { "type": "SaveProbe", "fields": { "count": 1 } }, { "type": "SaveProbe", "fields": { "count": 2 } } ] } ] })";
    Load(scene);
    std::vector<SaveProbe*> probes;
    engine.scene().FindByPersistentId("two")->GetComponents(probes);
    probes[0]->count = 10;
    probes[1]->count = 20;
    ASSERT_TRUE(saves->SaveNow());
    Load(scene);
    probes.clear();
    // The pointers are fetched again because the earlier ones belong to the first load. The checks
    // rely on GetComponents giving the same order both times.
    engine.scene().FindByPersistentId("two")->GetComponents(probes);
    EXPECT_EQ(probes[0]->count, 10);
    EXPECT_EQ(probes[1]->count, 20);
}

TEST_F(SaveTest, UntaggedObjectsAreNotSaved) {
    // The object has an "id" but no "persistentId", and the latter is what ties an object to its
    // saved values. Saving such a scene still succeeds; it just holds nothing of this probe.
    const std::string scene =
        R"({ "objects": [ { "id": "loose", "components": [ { "type": "SaveProbe" } ] } ] })";
    Load(scene);
    Find<SaveProbe>()->count = 50;
    ASSERT_TRUE(saves->SaveNow());
    Load(scene);
    EXPECT_EQ(Find<SaveProbe>()->count, 0);
    EXPECT_EQ(saves->taggedComponentCount(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Background saves and the order of writes
// ---------------------------------------------------------------------------------------------

TEST_F(SaveTest, ABackgroundSaveKeepsTheValuesOfTheFrameItWasRequestedIn) {
    Load(kProbeScene);
    SaveProbe* p = Find<SaveProbe>();
    p->count = 41;
    p->stats = {{1, 1, true}};
    // The values have to be captured before this call returns, because the lines below change the
    // same fields at once and without any lock.
    ASSERT_TRUE(saves->SaveInBackground());
    p->count = 99;  // the game goes on changing its values meanwhile
    p->stats.clear();
    // Without the wait, the load could run before the writer has put the file in place.
    saves->WaitForBackgroundSaves();
    Load(kProbeScene);
    EXPECT_EQ(Find<SaveProbe>()->count, 41);
    EXPECT_EQ(Find<SaveProbe>()->stats.size(), 1u);
}

TEST_F(SaveTest, AnOlderBackgroundSaveNeverOverwritesANewerSave) {
    Load(kProbeScene);
    SaveProbe* p = Find<SaveProbe>();
    // Which of the two writes gets to the disk first varies, so one round could pass by luck.
    for (int round = 0; round < 20; ++round) {
        p->count = 1000 + round;
        ASSERT_TRUE(saves->SaveInBackground());
        // Counts from 1000 mark the older request and counts from 2000 the newer save, so a
        // failure shows which one ended up in the file.
        p->count = 2000 + round;
        ASSERT_TRUE(saves->SaveNow());  // the pause save, on the main thread
        // Gives the older request time to finish, so that if it could still overwrite the file, it
        // would have done so before the check.
        saves->WaitForBackgroundSaves();
        Load(kProbeScene);
        p = Find<SaveProbe>();
        ASSERT_EQ(p->count, 2000 + round) << "round " << round;
    }
}

TEST_F(SaveTest, DeletingDropsAWaitingBackgroundSaveAndStopsFurtherSaves) {
    Load(kProbeScene);
    Find<SaveProbe>()->count = 5;
    ASSERT_TRUE(saves->SaveNow());
    // This request may still be waiting, or already be under way, when the delete comes. In either
    // case no file may reappear after the wait.
    ASSERT_TRUE(saves->SaveInBackground());
    ASSERT_TRUE(saves->DeleteSave());
    saves->WaitForBackgroundSaves();
    EXPECT_FALSE(Exists(SavePath()));
    EXPECT_FALSE(Exists(BackupPath()));
    EXPECT_FALSE(saves->SaveNow()) << "the deleted scene's values are not written back";
    EXPECT_FALSE(saves->SaveInBackground());
    saves->WaitForBackgroundSaves();
    // The refused background request must not have queued anything either, hence the second wait
    // before looking again.
    EXPECT_FALSE(Exists(SavePath()));

    Load(kProbeScene);  // a new scene saves again
    // The deleted save held 5; the scene's own 3 shows that nothing of it is left.
    EXPECT_EQ(Find<SaveProbe>()->count, 3);
    EXPECT_TRUE(saves->SaveNow());
    EXPECT_TRUE(Exists(SavePath()));
}

TEST_F(SaveTest, CapturingASaveAllocatesNothingOnceWarm) {
    Load(kProbeScene);
    SaveProbe* p = Find<SaveProbe>();
    // Filled text and lists are what would need memory, so an empty probe would prove little.
    SetOrdinary(*p);
    sv::SaveCapture capture;
    auto plan = saves->plan();
    sv::CaptureSaveValues(plan, capture);  // the buffers grow to size once
    // Counting starts only after the first capture has sized the buffers; one line earlier, that
    // growth would be counted too.
    sv::test::AllocationCounter allocations;
    for (int i = 0; i < 10; ++i) {
        // Only a number changes between captures. The text and lists keep their lengths, so the
        // buffers already have the right size.
        p->count = i;
        sv::CaptureSaveValues(plan, capture);
    }
    EXPECT_EQ(allocations.Count(), 0u);
}

TEST_F(SaveTest, QuittingTheProgramSaves) {
    Load(kProbeScene);
    Find<SaveProbe>()->count = 64;
    // No save is requested by hand, and the reload follows at once, so the quit notice has to have
    // the file written by the time it returns.
    engine.NotifyQuit();
    Load(kProbeScene);
    EXPECT_EQ(Find<SaveProbe>()->count, 64);
}

// ---------------------------------------------------------------------------------------------
// Type tags
// ---------------------------------------------------------------------------------------------

TEST(SaveTypes, WideningsAreAcceptedAndEverythingElseRefused) {
    // Each row reads from the tag in the file to the type of the field. Numbers may widen, and
    // double to float is allowed too, with the value's range checked separately when it is read.
    // Float to int is refused because a fraction would be lost. Lists follow the rule of their
    // elements, so list<int> fits list<double> but list<float> does not fit list<int>. Empty tags
    // match nothing, not even each other.
    struct Case {
        const char* saved;
        const char* current;
        bool ok;
    } cases[] = {
        {"int", "int", true},
        {"int", "enum", true},
        {"enum", "int", true},
        {"int", "float", true},
        {"int", "double", true},
        {"float", "double", true},
        {"double", "float", true},
        {"float", "int", false},
        {"bool", "int", false},
        {"string", "int", false},
        {"vector3", "vector2", false},
        {"list<int>", "list<double>", true},
        {"list<float>", "list<int>", false},
        {"list<struct>", "list<struct>", true},
        {"struct", "list<struct>", false},
        {"", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sv::SaveTypesCompatible(c.saved, c.current), c.ok)
            << c.saved << " -> " << c.current;
}

}  // namespace
}  // namespace shopvale::savetest

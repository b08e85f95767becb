// Damaged and hostile save files, as a careful tester makes them by hand: what each one loads,
// what is clamped or put back to its default, when the backup is used and what is kept aside.
// Real files on disk, read by the real save manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/json_fields.h"
#include "platform/save/save_format.h"
#include "platform/window/save_notice.h"
#include "save_fixture.h"

namespace shopvale::savetest {

namespace {

// A file of the current format holding `fields` (JSON members) for the probe.
std::string ProbeSave(const std::string& fields, const std::string& extraTop = "") {
    return R"({"format":"shopvale-save","version":2,)" + extraTop +
           R"("keys":{"AutoSave":{"probe":{"SaveProbe":{)" + fields + "}}}}}";
}

std::string ManyEmptyObjects(int n) {
    std::string list = "[";
    for (int i = 0; i < n; ++i) list += i ? ",{}" : "{}";
    return list + "]";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading is linear: a long list of small objects is read as fast as any other file of its size
// (the figure is in the benchmark table), and a key written twice is still refused.
// ---------------------------------------------------------------------------------------------

TEST_F(SaveTest, AFileOfManyEmptyObjectsUnderAnUnknownKeyLoads) {
    const std::string file =
        ProbeSave(R"("count":{"type":"int","value":41})",
                  R"("padding":)" + ManyEmptyObjects(400000) + ",");
    ASSERT_GT(file.size(), 1200000u);
    WriteText(SavePath(), file);
    Load(kProbeScene);
    EXPECT_EQ(Find<SaveProbe>()->count, 41);
    EXPECT_EQ(saves->restoredFrom(), sv::AutoSave::RestoredFrom::SaveFile);
    EXPECT_TRUE(Logged("unknown member 'padding' at the top of the file ignored")) << log;
}

struct JsonCase {
    const char* name;
    friend void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    const char* error;  // "" when the text must parse
};

class JsonDocuments : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonDocuments, ParseOrNameTheFault) {
    nlohmann::json doc;
    std::string error;
    const bool ok = sv::ParseJson(GetParam().text, &doc, &error);
    if (!*GetParam().error) {
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(doc, nlohmann::json::parse(GetParam().text)) << "the same document as the library's";
    } else {
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonDocuments,
    ::testing::Values(
        JsonCase{"EveryKindOfValue",
                 R"({"a":[1,-2,3.5,true,false,null,"x",{"b":{}},[]],"c":{"d":[{"e":1},{"e":2}]},"u":18446744073709551615})",
                 ""},
        JsonCase{"AScalarAlone", "17", ""},
        JsonCase{"ManyEmptyObjects", R"({"x":)" + ManyEmptyObjects(400000) + "}", ""},
        JsonCase{"SameKeyInSiblingObjects", R"([{"k":1},{"k":2},{"k":{"k":3}}])", ""},
        JsonCase{"KeyTwiceAtTheTop", R"({"k":1,"j":2,"k":3})", "key \"k\" appears twice"},
        JsonCase{"KeyTwiceDeepInAList", R"({"a":[{},{"b":{"c":1,"c":2}}]})",
                 "key \"c\" appears twice"},
        JsonCase{"KeyTwiceAfterManyObjects",
                 R"({"x":)" + ManyEmptyObjects(100000) + R"(,"x":1})", "key \"x\" appears twice"},
        JsonCase{"Truncated", R"({"a":[1,2)", "invalid JSON: parse error"},
        JsonCase{"NumberBeyondADouble", R"({"a":1e400})", "number overflow parsing '1e400'"},
        JsonCase{"NestedTooDeep", std::string(300, '[') + std::string(300, ']'),
                 "nested more than 256 levels"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace shopvale::savetest

namespace shopvale::savetest {

// ---------------------------------------------------------------------------------------------
// Size: the writer never writes a file the reader refuses, and the reader looks at the size
// before it reads. The limit is made small so the files stay small; the game's is 64 MiB.
// ---------------------------------------------------------------------------------------------

class SaveSizeTest : public SaveTest {
protected:
    static constexpr size_t kLimit = 4096;
    SaveSizeTest() { saves->store().SetMaxFileBytesForTesting(kLimit); }
};

TEST_F(SaveSizeTest, KeysThatWouldGrowPastTheLimitAreLeftOutSoTheSaveReadsBack) {
    // "1E5" is written back as "100000.0": the key more than doubles.
    std::string numbers = "[";
    for (int i = 0; i < 700; ++i) numbers += i ? ",1E5" : "1E5";
    numbers += "]";
    WriteText(SavePath(), R"({"format":"shopvale-save","version":2,"keys":{"Other":)" + numbers +
                              R"(,"AutoSave":{"probe":{"SaveProbe":{"count":{"type":"int","value":6}}}}}})");
    ASSERT_LT(ReadText(SavePath()).size(), kLimit);
    Load(kProbeScene);
    ASSERT_EQ(Find<SaveProbe>()->count, 6);

    Find<SaveProbe>()->count = 7;
    ASSERT_TRUE(saves->SaveNow());
    EXPECT_LE(ReadText(SavePath()).size(), kLimit);
    EXPECT_TRUE(Logged("other keys")) << log;
    Load(kProbeScene);
    EXPECT_EQ(Find<SaveProbe>()->count, 7);
    EXPECT_EQ(saves->restoredFrom(), sv::AutoSave::RestoredFrom::SaveFile);
}

TEST_F(SaveSizeTest, ASaveTooLargeToReadBackIsNotWrittenAndThePreviousOneStays) {
    Load(kProbeScene);
    Find<SaveProbe>()->count = 5;
    ASSERT_TRUE(saves->SaveNow());
    const std::string good = ReadText(SavePath());

    Find<SaveProbe>()->label = std::string(kLimit, 'a');
    EXPECT_FALSE(saves->SaveNow());
    EXPECT_TRUE(Logged("more than a save may be (4096)")) << log;
    EXPECT_EQ(ReadText(SavePath()), good);
    EXPECT_TRUE(saves->store().lastWriteFailed());
    EXPECT_NE(saves->store().lastFailure().find("more than a save may be"), std::string::npos);

    Find<SaveProbe>()->label = "short";
    EXPECT_TRUE(saves->SaveNow());
    EXPECT_FALSE(saves->store().lastWriteFailed());
}

TEST_F(SaveSizeTest, AFileLargerThanASaveIsRefusedUnreadAndTheBackupIsUsed) {
    WriteText(BackupPath(), ProbeSave(R"("count":{"type":"int","value":9})"));
    WriteText(SavePath(), ProbeSave(R"("count":{"type":"int","value":1})",
                                    R"("padding":")" + std::string(kLimit, ' ') + R"(",)"));
    Load(kProbeScene);
    EXPECT_EQ(Find<SaveProbe>()->count, 9);
    EXPECT_EQ(saves->restoredFrom(), sv::AutoSave::RestoredFrom::Backup);
    EXPECT_TRUE(Logged("bytes, more than 4096 can be read")) << log;
}

}  // namespace shopvale::savetest

namespace shopvale::savetest {

// The player hears once that progress cannot be saved, with the reason, for a few seconds.
TEST_F(SaveTest, ASaveThatCannotBeWrittenIsShownOnceOnScreen) {
    sv::SaveProblemNotice notice;
    Load(kProbeScene);
    notice.Update(saves->store(), 0);
    EXPECT_EQ(notice.text(), "") << "saves work: nothing to say";
    ASSERT_TRUE(saves->SaveNow());
    notice.Update(saves->store(), 0.5);
    EXPECT_EQ(notice.text(), "");

    std::filesystem::remove(SavePath());
    std::filesystem::create_directories(SavePath());  // a folder where the save goes: not ours
    EXPECT_FALSE(saves->SaveNow());
    notice.Update(saves->store(), 1);
    EXPECT_NE(notice.text().find("Your progress cannot be saved"), std::string::npos);
    EXPECT_NE(notice.text().find("SaveFile.es3 is a folder, not a save file"), std::string::npos)
        << notice.text();
    notice.Update(saves->store(), 1 + sv::SaveProblemNotice::kSeconds);
    EXPECT_EQ(notice.text(), "") << "gone after its time";

    EXPECT_FALSE(saves->SaveNow());
    notice.Update(saves->store(), 30);
    EXPECT_EQ(notice.text(), "") << "once per run";
    EXPECT_TRUE(std::filesystem::is_directory(SavePath())) << "a folder not ours stays";
}

// Found at the start, before the first save is due, so the player hears of it at once.
TEST_F(SaveTest, ASavePathThatIsAFolderIsReportedWhenTheGameStarts) {
    std::filesystem::create_directories(SavePath());
    Load(kProbeScene);
    EXPECT_EQ(Find<SaveProbe>()->count, 3) << "a new game";
    EXPECT_TRUE(saves->store().lastWriteFailed());
    sv::SaveProblemNotice notice;
    notice.Update(saves->store(), 0);
    EXPECT_NE(notice.text().find("is a folder, not a save file"), std::string::npos) << log;
}

}  // namespace shopvale::savetest

// Damaged and hostile save files, as a careful tester makes them by hand: what each one loads,
// what is clamped or put back to its default, when the backup is used and what is kept aside.
// Real files on disk, read by the real save manager.
#include <gtest/gtest.h>

#include <string>

#include "platform/json_fields.h"
#include "platform/save/save_format.h"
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

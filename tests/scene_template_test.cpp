// Scene templates: a template placed twice gives two independent copies (their own ids, their
// references staying inside the copy, parameters and defaults put in), uses nest and take the
// outer parameters and locals, the scene refers into a copy by "<instance>.<local>", and a bad
// template or use fails the load with a message naming the template, the use and the parameter.
#include "platform/scene_template.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/scene_loader.h"

namespace {

using namespace sv;
using nlohmann::json;
using ::testing::HasSubstr;

// A component made for these tests, with one field for each kind of value a template has to fill:
// a number, a text, a single reference, a list of references and a reference to a Transform.
class TemplateProbe : public Component {
    SV_COMPONENT(TemplateProbe)
public:
    int count = 0;
    std::string label;
    TemplateProbe* peer = nullptr;
    std::vector<TemplateProbe*> peers;
    Transform* anchor = nullptr;
    // The names given here are the keys the scene texts use under "fields", so renaming one means
    // changing kTemplates and the texts in the tests as well.
    static void Reflect(FieldTable<TemplateProbe>& t) {
        t.Field("count", &TemplateProbe::count);
        t.Field("label", &TemplateProbe::label);
        t.Field("peer", &TemplateProbe::peer);
        t.Field("peers", &TemplateProbe::peers);
        t.Field("anchor", &TemplateProbe::anchor);
    }
};

}  // namespace

SV_REGISTER_COMPONENT(TemplateProbe);

namespace {

// A shelf of boards: "board" is used twice inside "shelf", which the tests place twice.
constexpr const char* kTemplates = R"(
  "templates": [
    { "id": "board", "params": { "shelf": null, "width": 1 },
      "object": { "name": "Board", "components": [
        { "type": "TemplateProbe", "id": "~space", "fields": { "count": "$width", "peer": "$shelf" } } ] } },
    { "id": "shelf", "params": { "product": null, "boards": 2, "tag": "Shelf" },
      "object": { "name": "Shelf ${product}", "tag": "$tag", "components": [
        { "type": "TemplateProbe", "id": "~probe", "fields": { "label": "$product", "count": "$boards",
          "peers": ["~board1.space", "~board2.space"], "anchor": "~center" } } ],
        "children": [
          { "id": "~center", "name": "Center ${product}", "position": [0, 1, 0] },
          { "use": "board", "id": "~board1", "position": [0, 0.4, 0], "with": { "shelf": "~probe", "width": 3 } },
          { "use": "board", "id": "~board2", "position": [0, 0.8, 0], "with": { "shelf": "~probe" } } ] } }
  ],)";

// Builds one scene text around the given objects and loads it into the scene. It begins the load
// but does not finish it, so a test that expects success calls FinishLoad itself before it looks
// at the objects. With no templates given it uses the shelf and board templates.
bool Load(Scene& scene, AssetDatabase& assets, const std::string& objects, std::string* error,
          const std::string& templates = kTemplates) {
    scene.BeginLoad();
    // The pieces are joined as plain text: the templates part has to end with its own comma, and
    // the objects are a comma-separated list without the outer brackets.
    const std::string text = "{ " + templates + " \"objects\": [" + objects + "] }";
    return LoadSceneJson(scene, text, "store.json", assets, error);
}

// GoogleTest makes a new fixture for each test, so ids such as "apple" and "pear" cannot meet in
// one scene.
class SceneTemplates : public ::testing::Test {
protected:
    // Gives null both when the object is missing and when it has no probe. Callers check the
    // result once with ASSERT_NE and may follow it directly after that.
    TemplateProbe* Probe(const char* objectName) {
        GameObject* go = scene.Find(objectName);
        return go ? go->GetComponent<TemplateProbe>() : nullptr;
    }
    Scene scene{"templates"};
    AssetDatabase assets;
    std::string error;
};

// The apple shelf gives "boards" as 3 and the cola shelf leaves it at its default of 2, so one
// load covers both a given value and a default. "product" has null as its default, which makes it
// a parameter the use must give.
TEST_F(SceneTemplates, TwoUsesGiveTwoCopiesWithTheirOwnIdsValuesAndReferences) {
    ASSERT_TRUE(Load(scene, assets, R"(
      { "use": "shelf", "id": "apple", "position": [-2, 0, 5], "with": { "product": "apple", "boards": 3 } },
      { "use": "shelf", "id": "cola", "position": [2, 0, 5], "rotation": [0, 90, 0], "with": { "product": "cola" } },
      { "name": "Reader", "components": [ { "type": "TemplateProbe",
          "fields": { "peer": "apple.probe", "peers": ["cola.board2.space", "apple.board1.space"] } } ] })",
                     &error))
        << error;
    scene.FinishLoad();

    // What differs between the two shelves; the checks in the loop are the same for both.
    struct Case {
        const char* name;
        const char* label;
        int boards;
        Vector3 position;
    };
    for (const Case& c :
         {Case{"Shelf apple", "apple", 3, {-2, 0, 5}}, Case{"Shelf cola", "cola", 2, {2, 0, 5}}}) {
        SCOPED_TRACE(c.name);
        TemplateProbe* shelf = Probe(c.name);
        ASSERT_NE(shelf, nullptr);
        EXPECT_EQ(shelf->label, c.label);
        EXPECT_EQ(shelf->count, c.boards);  // the given value, or the default
        EXPECT_EQ(shelf->gameObject()->tag(), "Shelf");
        // The shelves have no parent, so the position in the use is also the world position. The
        // distance allows for rounding, which matters for the rotated cola shelf too.
        EXPECT_NEAR(Vector3::Distance(shelf->transform()->position(), c.position), 0, 1e-5f);
        // The copy's references stay inside the copy.
        ASSERT_EQ(shelf->peers.size(), 2u);
        // The list was written as "~board1.space" and "~board2.space", which reaches through a
        // nested use to the probe inside it. Both must be found, in this order, under the shelf's
        // own root.
        for (TemplateProbe* board : shelf->peers) {
            ASSERT_NE(board, nullptr);
            EXPECT_EQ(board->transform()->parent(), shelf->transform());
            // The reference travels through two templates: the shelf passes "~probe" as "shelf",
            // and the board puts it in for "$shelf". It has to be read as a local of the shelf,
            // where it was written, and not of the board.
            EXPECT_EQ(board->peer, shelf);  // the nested use took the outer local
        }
        EXPECT_EQ(shelf->peers[0]->count, 3);  // given to the nested use
        EXPECT_EQ(shelf->peers[1]->count, 1);  // the nested template's default
        ASSERT_NE(shelf->anchor, nullptr);
        // "Center ${product}" becomes "Center apple" or "Center cola", so an anchor that pointed
        // into the other copy would fail here.
        EXPECT_EQ(shelf->anchor->gameObject()->name(), std::string("Center ") + c.label);
        EXPECT_EQ(shelf->anchor->parent(), shelf->transform());
    }
    // The checks above could pass with shared boards if parents were set late, so the two copies
    // are compared directly as well.
    EXPECT_NE(Probe("Shelf apple")->peers[0], Probe("Shelf cola")->peers[0]);

    // The scene refers into a copy by instance id and local id.
    TemplateProbe* reader = Probe("Reader");
    ASSERT_NE(reader, nullptr);
    // "apple.probe" is the instance id of the use joined to the local "~probe" without its tilde.
    EXPECT_EQ(reader->peer, Probe("Shelf apple"));
    ASSERT_EQ(reader->peers.size(), 2u);
    // The reader lists a board of each shelf, second board first. "cola.board2.space" is therefore
    // index 1 in the cola shelf, and "apple.board1.space" is index 0 in the apple shelf.
    EXPECT_EQ(reader->peers[0], Probe("Shelf cola")->peers[1]);
    EXPECT_EQ(reader->peers[1], Probe("Shelf apple")->peers[0]);
}

// Keys written on the use win over the template's root: "PearShelf" replaces "Shelf pear", while
// the tag "Fruit" comes in through a parameter. Components and children are added to those of the
// template instead of replacing them.
TEST_F(SceneTemplates, AUseReplacesTheRootsPlacementAndAppendsItsComponentsAndChildren) {
    ASSERT_TRUE(Load(scene, assets, R"(
      { "id": "stage", "name": "Stage", "position": [10, 0, 0] },
      { "use": "shelf", "id": "pear", "name": "PearShelf", "parent": "stage", "persistentId": "PearShelf",
        "active": false, "scale": [2, 2, 2], "with": { "product": "pear", "tag": "Fruit" },
        "components": [ { "type": "TemplateProbe", "id": "pear.extra", "fields": { "peer": "pear.probe" } } ],
        "children": [ { "name": "Sign" } ] })",
                     &error))
        << error;
    scene.FinishLoad();
    GameObject* go = scene.FindByPersistentId("PearShelf");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->name(), "PearShelf");
    EXPECT_EQ(go->tag(), "Fruit");
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(go->transform()->parent(), scene.Find("Stage")->transform());
    EXPECT_NEAR(go->transform()->localScale().x, 2, 1e-6f);
    std::vector<TemplateProbe*> probes;
    // The order matters: the template's own probe comes first and the one added by the use second,
    // which is why index 1 must refer to index 0.
    go->GetComponents(probes);
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[1]->peer, probes[0]);
    ASSERT_EQ(go->transform()->childCount(), 4u);  // centre, two boards, then the sign
    EXPECT_EQ(go->transform()->GetChild(3)->gameObject()->name(), "Sign");
}

// Runs the expansion alone, without a scene. A value that is just "$h" keeps its type, so the
// scale gets the number 2, while "${h}" inside a longer text is written into it, as in "Post north
// 2". The use nested in a plain object must be expanded too.
TEST(SceneTemplateJson, ExpandsToPlainObjectsAndDropsTheTemplates) {
    json doc = json::parse(R"({ "templates": [
        { "id": "post", "params": { "h": 2, "label": null },
          "object": { "name": "Post ${label} ${h}", "scale": [1, "$h", 1], "children": [ { "id": "~top", "name": "$label" } ] } } ],
      "objects": [ { "use": "post", "id": "p1", "with": { "label": "north" } },
                   { "name": "Plain", "children": [ { "use": "post", "id": "p2", "with": { "label": "south", "h": 4 } } ] } ] })");
    std::string error;
    ASSERT_TRUE(ExpandSceneTemplates(doc, "f.json", &error)) << error;
    const json expected = json::parse(R"({ "objects": [
        { "id": "p1", "name": "Post north 2", "scale": [1, 2, 1], "children": [ { "id": "p1.top", "name": "north" } ] },
        { "name": "Plain", "children": [
          { "id": "p2", "name": "Post south 4", "scale": [1, 4, 1], "children": [ { "id": "p2.top", "name": "south" } ] } ] } ] })");
    // Comparing the whole document also catches leftovers, such as a "use", "with" or "templates"
    // key that stayed behind.
    EXPECT_EQ(doc, expected) << doc.dump(2);
}

// One load that must fail. Custom templates follow the same rule as kTemplates and end with a
// comma.
struct BadCase {
    const char* what;
    const char* templates;  // nullptr = the shelf templates
    const char* objects;
    std::vector<const char*> message;  // every part must appear
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of BadCase.
// Failures then show the case's text instead of raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.what;
}

class SceneTemplateErrors : public ::testing::TestWithParam<BadCase> {};

// The load must fail before FinishLoad, even for the case whose only mistake is a dangling
// reference.
TEST_P(SceneTemplateErrors, FailTheLoadAndSayWhere) {
    const BadCase& c = GetParam();
    Scene scene("bad");
    AssetDatabase assets;
    std::string error;
    EXPECT_FALSE(Load(scene, assets, c.objects, &error, c.templates ? c.templates : kTemplates));
    // "store.json" is the file name that Load passes on, so each message must begin its report
    // from the file.
    EXPECT_THAT(error, HasSubstr("store.json: "));
    for (const char* part : c.message) EXPECT_THAT(error, HasSubstr(part));
}

// Nested uses are named by their full path: "~in" inside "o1" is reported as "o1.in". The two
// cases with a duplicate template and a root id place no use at all, so templates are checked even
// when nothing uses them. The known parameters are listed as "boards, product, tag", in
// alphabetical order and not as declared.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneTemplateErrors,
    ::testing::Values(
        BadCase{"unknown template",
                nullptr,
                R"({ "use": "fridge", "id": "f1" })",
                {"use of template 'fridge' (f1)", "unknown template 'fridge'"}},
        BadCase{"missing parameter",
                nullptr,
                R"({ "use": "shelf", "id": "s1" })",
                {"use of template 'shelf' (s1)", "missing parameter 'product'"}},
        BadCase{"unknown parameter",
                nullptr,
                R"({ "use": "shelf", "id": "s1", "with": { "product": "x", "colour": "red" } })",
                {"(s1)", "unknown parameter 'colour'", "boards, product, tag"}},
        BadCase{"missing parameter of a nested use",
                R"("templates": [
                  { "id": "inner", "params": { "need": null }, "object": { "name": "In" } },
                  { "id": "outer", "object": { "children": [ { "use": "inner", "id": "~in" } ] } } ],)",
                R"({ "use": "outer", "id": "o1" })",
                {"use of template 'inner' (o1.in)", "missing parameter 'need'"}},
        BadCase{"reference to no parameter",
                R"("templates": [
                  { "id": "t", "params": { "a": 1 }, "object": { "name": "$b" } } ],)",
                R"({ "use": "t", "id": "t1" })",
                {"(t1)", "'$b' names no parameter", "takes a"}},
        BadCase{"embedded reference to no parameter",
                R"("templates": [
                  { "id": "t", "object": { "name": "Shelf ${kind}" } } ],)",
                R"({ "use": "t", "id": "t1" })",
                {"'${kind}' names no parameter", "no parameters"}},
        BadCase{"use without an id",
                nullptr,
                R"({ "use": "shelf", "with": { "product": "x" } })",
                {"use of template 'shelf' needs a non-empty string \"id\""}},
        BadCase{"unknown key in a use",
                nullptr,
                R"({ "use": "shelf", "id": "s1", "with": { "product": "x" }, "colour": 1 })",
                {"(s1)", "unknown key 'colour'"}},
        BadCase{"a template that uses itself",
                R"("templates": [
                  { "id": "loop", "object": { "children": [ { "use": "loop", "id": "~again" } ] } } ],)",
                R"({ "use": "loop", "id": "l" })",
                {"nest more than 16 deep", "l.again.again"}},
        BadCase{"duplicate template",
                R"("templates": [
                  { "id": "t", "object": {} }, { "id": "t", "object": {} } ],)",
                R"({ "name": "x" })",
                {"duplicate template id 't'"}},
        BadCase{"template root with an id",
                R"("templates": [
                  { "id": "t", "object": { "id": "fixed" } } ],)",
                R"({ "name": "x" })",
                {"template 't'", "leave \"id\" out"}},
        BadCase{"two uses of one instance id",
                nullptr,
                R"(
                  { "use": "shelf", "id": "s1", "with": { "product": "a" } },
                  { "use": "shelf", "id": "s1", "with": { "product": "b" } })",
                {"duplicate id 's1'"}},
        BadCase{"broken reference inside a copy",
                R"("templates": [
                  { "id": "t", "object": { "components": [ { "type": "TemplateProbe", "fields": { "peer": "~nothing" } } ] } } ],)",
                R"({ "use": "t", "id": "t1" })",
                {"dangling reference 't1.nothing'"}}),
    [](const ::testing::TestParamInfo<BadCase>& info) {
        // Test names may hold only letters, digits and underscores, so "use without an id" becomes
        // "use_without_an_id". Digits turn into underscores here too, so two texts that differ
        // just in a digit would clash.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ? *p : '_';
        return name;
    });

}  // namespace

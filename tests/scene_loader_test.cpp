// Content loading: scene files, prefabs declared in them, data assets, and the field reader and
// writer they share. Test-only classes (LoaderProbe, LoaderOther, LoaderItem, LoaderSkin) are
// registered here so the files below can name them.
#include "platform/scene_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/json_fields.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace {

using namespace sv;
using ::testing::HasSubstr;

// ---------------------------------------------------------------------------------------------
// Test classes
// ---------------------------------------------------------------------------------------------

enum class Mood : uint8_t { Calm, Busy, Angry };

// Tally shared by the test classes below. LoaderProbe and LoaderOther both add to awake and
// enable, but destroy counts LoaderProbe only and loaded counts LoaderItem only. Keep that in mind
// when changing an expected number.
struct Calls {
    int awake = 0;
    int enable = 0;
    int destroy = 0;
    int loaded = 0;
    std::vector<std::string> order;  // "Awake <object>", "Enable <object>", "Other <object>"
};
// Global because the loader creates the components and assets itself, so a test has no instance to
// hand a counter to before the callbacks run. The fixtures reset it, and a test without such a
// fixture must do so itself before it trusts the numbers.
Calls g_calls;

// A plain struct used as a nested value and as a list element. It must stay an aggregate with its
// members in this order, because the round-trip test fills it by position, as in {7, 2.5f, "best",
// Mood::Angry, {1, 2, 3}, true}.
struct LoaderLevel {
    int price = 0;
    // The default is deliberately not zero: a struct read from {"price": 4} must still show 1
    // here, which tells an untouched member from one that was cleared.
    float speed = 1;
    std::string label;
    Mood mood = Mood::Calm;
    Vector3 offset;
    bool locked = false;
    static void Reflect(FieldTable<LoaderLevel>& t) {
        t.Field("price", &LoaderLevel::price);
        t.Field("speed", &LoaderLevel::speed);
        t.Field("label", &LoaderLevel::label);
        // The names stand in enumerator order, so the position is the value: "Busy" is 1. The
        // error texts expected further down quote this list and its range 0..2, so adding a name
        // changes them too.
        t.Enum("mood", &LoaderLevel::mood, {"Calm", "Busy", "Angry"});
        t.Field("offset", &LoaderLevel::offset);
        t.Field("locked", &LoaderLevel::locked);
    }
};

class LoaderItem : public Asset {
    SV_ASSET(LoaderItem)
public:
    int price = 0;
    LoaderItem* next = nullptr;
    std::vector<LoaderItem*> related;
    std::vector<LoaderLevel> levels;
    // -1 stands both for "OnLoaded has not run" and for "next is null". It cannot be mistaken for
    // the price of an asset whose fields were not read yet, since that would be 0.
    int nextPriceWhenLoaded = -1;
    static void Reflect(FieldTable<LoaderItem>& t) {
        t.Field("price", &LoaderItem::price);
        t.Field("next", &LoaderItem::next);
        t.Field("related", &LoaderItem::related);
        t.Field("levels", &LoaderItem::levels);
    }
    // Looks through next on purpose. If this ran before the other asset had its fields, the
    // recorded price would be that asset's default 0 and not the value from its file, so the
    // recorded number reveals the order of the load.
    void OnLoaded() override {
        ++g_calls.loaded;
        nextPriceWhenLoaded = next ? next->price : -1;
    }
};

// A second asset class, used where a reference finds an asset of the wrong kind. It does not
// override OnLoaded, so skins never show up in g_calls.loaded.
class LoaderSkin : public Asset {
    SV_ASSET(LoaderSkin)
public:
    Color tint;
    static void Reflect(FieldTable<LoaderSkin>& t) { t.Field("tint", &LoaderSkin::tint); }
};

// An interface that components implement, and a component whose Component base is not its
// first one: its fields must still land in the right place.
struct LoaderTalker {
    virtual ~LoaderTalker() = default;
    virtual int Talk() const = 0;
    // Lives in the first base and is missing from the reflected fields. If the loader wrote a
    // field of LoaderMixin relative to the wrong base address, this is a member it could hit, so a
    // test checks that it is still 0.
    int spoken = 0;
};

// With LoaderTalker listed first, the Component part normally does not start at the address of the
// whole object. Swapping the two bases would still compile, but the tests would no longer notice a
// cast that forgets to adjust the pointer.
class LoaderMixin : public LoaderTalker, public Component {
    SV_COMPONENT(LoaderMixin)
public:
    int loudness = 0;
    std::string phrase;
    static void Reflect(FieldTable<LoaderMixin>& t) {
        t.Field("loudness", &LoaderMixin::loudness);
        t.Field("phrase", &LoaderMixin::phrase);
    }
    int Talk() const override { return loudness; }
};

// Carries one field for each kind of value the reader knows: integers of several widths, reals,
// text, vectors, enums with and without names, references to objects, components, assets and
// prefabs, an interface pointer, a struct and lists. The defaults matter, since several tests rely
// on members that the JSON leaves out.
class LoaderProbe : public Component {
    SV_COMPONENT(LoaderProbe)
public:
    // Filled from the JSON key "_order" and returned by ExecutionOrder, so a scene file can choose
    // the wake order for each instance.
    int order = 0;
    int count = 0;
    uint8_t small = 0;
    int8_t tiny = 0;
    int64_t big = 0;
    uint32_t wide = 0;
    float speed = 0;
    double weight = 0;
    bool flag = false;
    std::string label;
    Vector2 size2;
    Vector3 offset;
    Quaternion turn;
    Color tint;
    Mood mood = Mood::Calm;
    Mood rawMood = Mood::Calm;  // numbers only
    GameObject* target = nullptr;
    Transform* anchor = nullptr;
    LoaderProbe* peer = nullptr;
    std::vector<LoaderProbe*> peers;
    LoaderItem* item = nullptr;
    Prefab* spawn = nullptr;
    LoaderTalker* talker = nullptr;
    LoaderLevel best;
    std::vector<LoaderLevel> levels;

    // What Awake saw: fields must be set by then.
    std::string labelAtAwake;
    // Copied from target in Awake. It stays null if Awake never ran or if the reference was not
    // resolved in time, and either case fails the tests that compare it.
    GameObject* targetAtAwake = nullptr;

    // The first argument is the key used in files and in error messages, and it may differ from
    // the member name: order is "_order" and levels is "_levels". The two AtAwake members are left
    // out so that no file can set them and WriteFields does not emit them.
    static void Reflect(FieldTable<LoaderProbe>& t) {
        t.Field("_order", &LoaderProbe::order);
        t.Field("count", &LoaderProbe::count);
        t.Field("small", &LoaderProbe::small);
        t.Field("tiny", &LoaderProbe::tiny);
        t.Field("big", &LoaderProbe::big);
        t.Field("wide", &LoaderProbe::wide);
        t.Field("speed", &LoaderProbe::speed);
        t.Field("weight", &LoaderProbe::weight);
        t.Field("flag", &LoaderProbe::flag);
        t.Field("label", &LoaderProbe::label);
        t.Field("size2", &LoaderProbe::size2);
        t.Field("offset", &LoaderProbe::offset);
        t.Field("turn", &LoaderProbe::turn);
        t.Field("tint", &LoaderProbe::tint);
        t.Enum("mood", &LoaderProbe::mood, {"Calm", "Busy", "Angry"});
        // Registered with Field and not Enum, so the table has no names for it: 2 is accepted as
        // Angry, while "Busy" is refused as not being an integer.
        t.Field("rawMood", &LoaderProbe::rawMood);
        t.Field("target", &LoaderProbe::target);
        t.Field("anchor", &LoaderProbe::anchor);
        t.Field("peer", &LoaderProbe::peer);
        t.Field("peers", &LoaderProbe::peers);
        t.Field("item", &LoaderProbe::item);
        t.Field("spawn", &LoaderProbe::spawn);
        // The pointer type is an interface that does not derive from Component. To fill it, the
        // loader has to find a component that implements LoaderTalker and convert the pointer to
        // that base.
        t.Field("talker", &LoaderProbe::talker);
        t.Field("best", &LoaderProbe::best);
        t.Field("_levels", &LoaderProbe::levels);
    }

    // The result depends on a loaded field, so it is right only once the fields have been read.
    // Sorting by it any earlier would see the default 0 for every probe.
    int ExecutionOrder() const override { return order; }
    // Keeps copies of what the fields held at this moment. Looking at the fields after the load
    // could not show whether they were set before or after the component woke.
    void Awake() override {
        ++g_calls.awake;
        g_calls.order.push_back("Awake " + gameObject()->name());
        labelAtAwake = label;
        targetAtAwake = target;
    }
    void OnEnable() override {
        ++g_calls.enable;
        g_calls.order.push_back("Enable " + gameObject()->name());
    }
    // Stays at zero for a component that never woke; the broken-scene tests depend on that when
    // they throw away a half-built scene.
    void OnDestroy() override { ++g_calls.destroy; }
};

// The other component type, needed where a reference meets a component of the wrong class. Its
// Awake adds "Other <object>" to the order list but its OnEnable only counts, so an expected order
// has no enable entry for it.
class LoaderOther : public Component {
    SV_COMPONENT(LoaderOther)
public:
    int value = 0;
    static void Reflect(FieldTable<LoaderOther>& t) { t.Field("value", &LoaderOther::value); }
    void Awake() override {
        ++g_calls.awake;
        g_calls.order.push_back("Other " + gameObject()->name());
    }
    void OnEnable() override { ++g_calls.enable; }
};

// These names are what the JSON gives as "type", and ProbeInfo looks its class up by the same
// text. Renaming a class therefore means changing the JSON in the tests and fixtures as well.
SV_REGISTER_COMPONENT(LoaderProbe);
SV_REGISTER_COMPONENT(LoaderOther);
SV_REGISTER_COMPONENT(LoaderMixin);
SV_REGISTER_ASSET(LoaderItem);
SV_REGISTER_ASSET(LoaderSkin);

// Dereferences the lookup without a check. Find gives null for an unknown name, so this depends on
// the registration of LoaderProbe above.
const ClassInfo& ProbeInfo() {
    return *ClassRegistry::Get().Find("LoaderProbe");
}

// Only joins text and does not look at the disk, so it can also build paths that are meant not to
// exist, as the missing-file and missing-folder tests do.
std::string Fixture(const std::string& relative) {
    return std::string(SHOPVALE_TEST_DIR) + "/fixtures/loader/" + relative;
}

// Scene tests share two data assets: "apple" (LoaderItem) and "redSkin" (LoaderSkin).
class LoaderTest : public ::testing::Test {
protected:
    // Loads the assets through the same database code that the asset tests cover, so a failure
    // there also stops every scene test here before its body runs. The ids "apple" and "redSkin"
    // are then taken: a scene object may not use them.
    void SetUp() override {
        g_calls = {};
        std::string error;
        ASSERT_TRUE(assets.LoadJson(R"({ "assets": [
            { "type": "LoaderItem", "id": "apple", "fields": { "price": 3 } },
            { "type": "LoaderSkin", "id": "redSkin", "fields": { "tint": [1, 0, 0] } } ] })",
                                    "shared.json", &error))
            << error;
        // Loading "apple" calls its OnLoaded and raises the loaded count to 1. Clearing again lets
        // each test start from zero.
        g_calls = {};
    }

    // Components hold plain pointers to these assets, so the database has to outlive the scenes.
    // It does: scenes are either locals of a test body or members of a derived fixture, and both
    // are destroyed before this member.
    AssetDatabase assets;
};

// Captures what is logged while it lives.
struct LogCapture {
    // The log keeps writing to the given string until the destructor runs, so the string must be
    // declared before the capture. The destructor sets the capture to null and does not bring back
    // an earlier one, so captures must not be nested.
    explicit LogCapture(std::string* sink) { Log::SetCapture(sink); }
    ~LogCapture() { Log::SetCapture(nullptr); }
};

// ---------------------------------------------------------------------------------------------
// A good scene
// ---------------------------------------------------------------------------------------------

using SceneLoader = LoaderTest;

// Checks one load in two stages. Between BeginLoad and FinishLoad the hierarchy, the transforms
// and the references must be complete while no component has woken; after FinishLoad the wake
// order and what Awake saw are compared.
TEST_F(SceneLoader, BuildsHierarchyTransformsFlagsAndForwardReferences) {
    Scene scene("TinyStore");
    scene.BeginLoad();
    std::string error;
    ASSERT_TRUE(LoadSceneFile(scene, Fixture("scenes/tiny_store.json"), assets, &error)) << error;

    ASSERT_EQ(scene.roots().size(), 1u);  // the shelf moved under the store through "parent"
    GameObject* store = scene.roots()[0];
    EXPECT_EQ(store->name(), "Store");
    EXPECT_EQ(store->persistentId(), "store-1");
    EXPECT_EQ(store->tag(), "Store");
    EXPECT_EQ(scene.FindByPersistentId("store-1"), store);
    ASSERT_EQ(store->transform()->childCount(), 3u);
    GameObject* shelf = scene.Find("Shelf");
    GameObject* late = scene.Find("Late");
    GameObject* hidden = scene.Find("Hidden");
    ASSERT_TRUE(shelf && late && hidden);
    EXPECT_EQ(shelf->transform()->parent(), store->transform());
    EXPECT_EQ(late->transform()->parent(), store->transform());
    EXPECT_FALSE(hidden->activeSelf());
    // Four is the store and its three children, so the load made no extra object and dropped none.
    EXPECT_EQ(scene.objectCount(), 4u);

    // Transforms: local values as written, and the shelf kept its local pose when re-parented.
    Transform* st = store->transform();
    EXPECT_EQ(st->localPosition(), Vector3(10, 0, 0));
    EXPECT_EQ(st->localScale(), Vector3(2, 2, 2));
    // Compared by angle and not by components, because turning Euler degrees into a quaternion
    // goes through rounded trigonometry.
    EXPECT_LT(Quaternion::Angle(st->localRotation(), Quaternion::Euler(0, 90, 0)), 0.01f);
    EXPECT_EQ(shelf->transform()->localPosition(), Vector3(1, 0, 0));
    Vector3 expected = st->TransformPoint(Vector3(1, 0, 0));
    EXPECT_LT(Vector3::Distance(shelf->transform()->position(), expected), 1e-4f);
    // The shelf sits at local (1, 0, 0) under a store with scale 2 and a quarter turn about y.
    // Scaling gives (2, 0, 0) and turning keeps the length, so the shelf is 2 away from the store
    // at (10, 0, 0). This check does not depend on TransformPoint, which the line before uses.
    EXPECT_NEAR(Vector3::Distance(shelf->transform()->position(), st->position()), 2.0f, 1e-4f);

    // References to earlier and later ids, by component id and by object id.
    auto* boot = store->GetComponent<LoaderProbe>();
    auto* shelfProbe = shelf->GetComponent<LoaderProbe>();
    auto* lateProbe = late->GetComponent<LoaderProbe>();
    ASSERT_TRUE(boot && shelfProbe && lateProbe);
    EXPECT_EQ(boot->label, "boot");
    EXPECT_EQ(boot->peer, shelfProbe);
    // The size is asserted first because the next lines index the list. The order of the ids in
    // the file must be kept.
    ASSERT_EQ(boot->peers.size(), 2u);
    EXPECT_EQ(boot->peers[0], shelfProbe);
    EXPECT_EQ(boot->peers[1], lateProbe);
    EXPECT_EQ(boot->target, late);
    EXPECT_EQ(boot->anchor, shelf->transform());
    EXPECT_EQ(boot->item, assets.Get<LoaderItem>("apple"));
    ASSERT_NE(late->GetComponent<LoaderOther>(), nullptr);
    EXPECT_FALSE(late->GetComponent<LoaderOther>()->enabled());

    // Nothing woke during the load.
    EXPECT_EQ(g_calls.awake, 0);
    EXPECT_EQ(g_calls.enable, 0);

    scene.FinishLoad();
    // Execution order (boot -100, LoaderOther 0, then the two 5s in scene order); the disabled
    // component wakes but is not enabled; the inactive object's component does not wake.
    EXPECT_THAT(g_calls.order,
                ::testing::ElementsAre("Awake Store", "Enable Store", "Other Late", "Awake Late",
                                       "Enable Late", "Awake Shelf", "Enable Shelf"));
    // The references must be resolved before the first Awake, also those to objects that appear
    // later in the file. Boot wakes first of all, so it would be the first to see a target that is
    // still null.
    EXPECT_EQ(boot->labelAtAwake, "boot");
    EXPECT_EQ(boot->targetAtAwake, late);
    // awake() asks whether this component has ever woken. An inactive object holds its components
    // back, and FinishLoad does not change that.
    EXPECT_FALSE(hidden->GetComponent<LoaderProbe>()->awake());
}

// Expects the full path as it was passed in, followed by the reason, so that a wrong working
// directory or file name can be seen from the message alone.
TEST_F(SceneLoader, MissingFileNamesThePath) {
    Scene scene("Nowhere");
    scene.BeginLoad();
    std::string error;
    std::string path = Fixture("scenes/no_such_scene.json");
    EXPECT_FALSE(LoadSceneFile(scene, path, assets, &error));
    EXPECT_THAT(error, HasSubstr(path + ": cannot open"));
}

// One probe names the object "radio" and the other the component "radioTalk". Both must end at the
// same LoaderTalker, which checks the search through an object's components as well as the direct
// lookup of a component id.
TEST_F(SceneLoader, ComponentWithSeveralBasesAndInterfaceReferences) {
    Scene scene("Mixed");
    scene.BeginLoad();
    std::string error;
    ASSERT_TRUE(LoadSceneJson(scene, R"({"objects": [
        {"id": "radio", "components": [{"type": "LoaderMixin", "id": "radioTalk",
                                        "fields": {"loudness": 7, "phrase": "hello"}}]},
        {"id": "ear", "components": [{"type": "LoaderProbe", "fields": {"talker": "radio"}},
                                     {"type": "LoaderProbe", "fields": {"talker": "radioTalk"}}]}]})",
                              "mixed.json", assets, &error))
        << error;
    auto* mixin = scene.Find("radio")->GetComponent<LoaderMixin>();
    ASSERT_NE(mixin, nullptr);
    EXPECT_EQ(mixin->loudness, 7);
    EXPECT_EQ(mixin->phrase, "hello");
    EXPECT_EQ(mixin->spoken, 0);  // the other base is untouched
    std::vector<LoaderProbe*> ears;
    scene.Find("ear")->GetComponents(ears);
    ASSERT_EQ(ears.size(), 2u);
    for (LoaderProbe* ear : ears) {
        // The cast yields the address of the LoaderTalker part, which is what the field must hold.
        // This is an ASSERT because the next check makes a virtual call, and calling through a
        // null or unadjusted pointer would crash the test program.
        ASSERT_EQ(ear->talker,
                  static_cast<LoaderTalker*>(mixin));  // by object id and by component id
        EXPECT_EQ(ear->talker->Talk(), 7);
    }

    // A fresh scene is used because the first one already holds the id "ear". The object "mute"
    // exists but has no component, so the message must complain about the missing interface and
    // not about a dangling id.
    Scene refused("Refused");
    refused.BeginLoad();
    EXPECT_FALSE(LoadSceneJson(refused, R"({"objects": [{"id": "mute"},
        {"id": "ear", "components": [{"type": "LoaderProbe", "fields": {"talker": "mute"}}]}]})",
                               "mixed.json", assets, &error));
    EXPECT_THAT(error, HasSubstr("field 'talker': object 'mute' has no LoaderTalker component"));
}

// ---------------------------------------------------------------------------------------------
// Broken scene files: each fails with a message naming where, and leaves nothing behind.
// ---------------------------------------------------------------------------------------------

struct BrokenScene {
    // Also becomes the last part of the test's name, so it must be unique within the table and may
    // hold only letters, digits and underscores.
    const char* name;
    const char* json;
    const char* expected;  // fragment of the error
};
// GoogleTest finds this function through the argument's namespace and uses it to print the
// parameter. Without it a failure would show the raw bytes of the struct.
void PrintTo(const BrokenScene& c, std::ostream* os) {
    *os << c.name;
}

// Takes the parameter through WithParamInterface because LoaderTest already derives from
// ::testing::Test. Using TestWithParam here would add that base a second time.
class SceneLoaderErrors : public LoaderTest, public ::testing::WithParamInterface<BrokenScene> {};

TEST_P(SceneLoaderErrors, FailsNamingTheProblemAndWakesOrLeaksNothing) {
    const BrokenScene& c = GetParam();
    // Counted after SetUp, so the shared assets are already included and only objects made by the
    // failed load can change the number.
    size_t liveBefore = Object::LiveCount();
    std::string error;
    {
        // The scene lives in its own block so that its destructor has run before the leak check.
        // The error string is declared outside the block and lasts for the whole test.
        Scene scene("Broken");
        scene.BeginLoad();
        EXPECT_FALSE(LoadSceneJson(scene, c.json, "broken.json", assets, &error));
        EXPECT_THAT(error, HasSubstr(c.expected));
        // The fragment may match anywhere in the text, so this separately demands that every
        // message begins with the label of the file.
        EXPECT_THAT(error, ::testing::StartsWith("broken.json: "));
        EXPECT_EQ(g_calls.awake, 0);
        EXPECT_EQ(g_calls.enable, 0);
    }                               // the caller discards the scene
    EXPECT_EQ(g_calls.destroy, 0);  // never woken, so never destroyed as a live component
    // Objects created before the loader reached the mistake count too. A loader that dropped them
    // without deleting them would leave this number higher than before.
    EXPECT_EQ(Object::LiveCount(), liveBefore);
}

// Each entry holds a single mistake, so the message can only be about that one. Objects appear as
// 'name' (id): with an id but no name the id fills both places, as in 'b' (b), and with neither
// the text is just 'GameObject'. List positions count from zero, so the third bad level is
// '_levels[2].price'. In ParentCycle the parent of "a" is accepted first, and only giving "b" the
// parent "a" closes the loop, which is why the error names "b".
const BrokenScene kBrokenScenes[] = {
    {"BadJson", "{\n  \"objects\": [\n    { \"id\": \"a\" \"name\": \"A\" }\n  ]\n}",
     "broken.json: invalid JSON: parse error at line 3, column"},
    {"KeyTwiceInOneObject", R"({"objects": [{"id": "a", "id": "b"}]})", "key \"id\" appears twice"},
    {"NumberBeyondADouble", R"({"objects": [{"id": "a", "position": [1e400, 0, 0]}]})",
     "broken.json: invalid JSON: number overflow parsing '1e400'"},
    {"UnknownFileKey", R"({"objets": []})", "broken.json: unknown key 'objets'"},
    {"UnsupportedVersion", R"({"version": 2, "objects": []})", "unsupported version 2"},
    {"UnknownObjectKey", R"({"objects": [{"id": "a", "name": "A", "colour": [1, 0, 0]}]})",
     "broken.json: object 'A' (a): unknown key 'colour'"},
    {"UnknownComponentKey",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "LoaderProbe", "feilds": {}}]}]})",
     "object 'A' (a), component LoaderProbe: unknown key 'feilds'"},
    {"ComponentWithoutType", R"({"objects": [{"id": "a", "name": "A", "components": [{}]}]})",
     "object 'A' (a), components[0]: needs a string \"type\""},
    {"UnknownComponent",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "NoSuchThing"}]}]})",
     "object 'A' (a): unknown component type 'NoSuchThing'"},
    {"AssetTypeAsComponent",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "LoaderItem"}]}]})",
     "object 'A' (a): 'LoaderItem' is a data asset type, not a component type"},
    {"UnknownField",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "LoaderProbe", "fields": {"colour": 1}}]}]})",
     "object 'A' (a), component LoaderProbe, field 'colour': unknown field"},
    {"WrongType",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "LoaderProbe", "fields": {"count": "abc"}}]}]})",
     "field 'count': expected an integer, got \"abc\""},
    {"NotAnInteger",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "LoaderProbe", "fields": {"count": 1.5}}]}]})",
     "field 'count': expected an integer, got 1.5"},
    {"IntOutOfRange",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "LoaderProbe", "fields": {"small": 256}}]}]})",
     "field 'small': 256 is out of range for uint8 (0..255)"},
    {"NegativeIntoUnsigned",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "LoaderProbe", "fields": {"small": -1}}]}]})",
     "field 'small': -1 is out of range for uint8"},
    {"WrongTypeInListOfStructs",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "LoaderProbe",
         "fields": {"_levels": [{"price": 1}, {"price": 2}, {"price": "abc"}]}}]}]})",
     "field '_levels[2].price': expected an integer, got \"abc\""},
    {"UnknownNestedKey",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "LoaderProbe",
         "fields": {"best": {"cost": 1}}}]}]})",
     "field 'best.cost': unknown field"},
    {"UnknownEnumName",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "LoaderProbe", "fields": {"mood": "Sleepy"}}]}]})",
     "field 'mood': unknown value \"Sleepy\" (expected one of Calm, Busy, Angry)"},
    {"DanglingReference",
     R"({"objects": [{"id": "bootstrap", "name": "Bootstrap",
         "components": [{"type": "LoaderProbe", "fields": {"peers": ["bootstrap", "nope"]}}]}]})",
     "broken.json: object 'Bootstrap' (bootstrap), component LoaderProbe, field 'peers[1]': "
     "dangling reference 'nope'"},
    {"WrongComponentClass",
     R"({"objects": [{"id": "a", "name": "A", "components": [
         {"type": "LoaderOther", "id": "otherComp"},
         {"type": "LoaderProbe", "fields": {"peer": "otherComp"}}]}]})",
     "field 'peer': 'otherComp' is a LoaderOther component, expected a LoaderProbe component"},
    {"ObjectWithoutThatComponent",
     R"({"objects": [{"id": "plain"},
         {"id": "a", "name": "A", "components": [{"type": "LoaderProbe", "fields": {"peer": "plain"}}]}]})",
     "field 'peer': object 'plain' has no LoaderProbe component"},
    {"ComponentWhereObjectWanted",
     R"({"objects": [{"id": "a", "name": "A", "components": [
         {"type": "LoaderProbe", "id": "probeComp", "fields": {"target": "probeComp"}}]}]})",
     "field 'target': 'probeComp' is a LoaderProbe component, expected a GameObject"},
    {"ObjectWhereAssetWanted",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "LoaderProbe", "fields": {"item": "a"}}]}]})",
     "field 'item': 'a' is an object, expected a LoaderItem asset"},
    {"WrongAssetClass",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "LoaderProbe", "fields": {"item": "redSkin"}}]}]})",
     "field 'item': 'redSkin' is a LoaderSkin asset, expected a LoaderItem asset"},
    {"ObjectWherePrefabWanted",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "LoaderProbe", "fields": {"spawn": "a"}}]}]})",
     "field 'spawn': 'a' is an object, expected a prefab"},
    {"DuplicateObjectId", R"({"objects": [{"id": "a", "name": "A"}, {"id": "a", "name": "B"}]})",
     "object 'B' (a): duplicate id 'a'"},
    {"ComponentIdRepeatsObjectId",
     R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "LoaderProbe", "id": "a"}]}]})",
     "object 'A' (a), component LoaderProbe: duplicate id 'a'"},
    {"IdOfADataAsset", R"({"objects": [{"id": "apple"}]})",
     "id 'apple' is already the id of a data asset"},
    {"DuplicatePersistentId",
     R"({"objects": [{"id": "a", "persistentId": "p"}, {"id": "b", "name": "B", "persistentId": "p"}]})",
     "object 'B' (b): duplicate persistentId 'p'"},
    {"DanglingParent", R"({"objects": [{"id": "a", "name": "A", "parent": "nowhere"}]})",
     "object 'A' (a): dangling parent 'nowhere'"},
    {"ParentIsAComponent",
     R"({"objects": [{"id": "a", "components": [{"type": "LoaderOther", "id": "c"}]}, {"id": "b", "parent": "c"}]})",
     "object 'b' (b): parent 'c' is not an object"},
    {"ParentCycle", R"({"objects": [{"id": "a", "parent": "b"}, {"id": "b", "parent": "a"}]})",
     "object 'b' (b): parent 'a' would put the object inside itself"},
    {"ParentOnNestedChild",
     R"({"objects": [{"id": "a", "children": [{"id": "b", "parent": "a"}]}]})",
     "object 'b' (b): \"parent\" is only for top-level scene objects"},
    {"BadRotation", R"({"objects": [{"id": "a", "name": "A", "rotation": [0, 90]}]})",
     "object 'A' (a), rotation: expected Euler degrees [x, y, z] or a quaternion [x, y, z, w], got "
     "[0,90]"},
    {"BadActiveFlag", R"({"objects": [{"id": "a", "name": "A", "active": 1}]})",
     "object 'A' (a): \"active\" must be true or false, got 1"},
    {"BadNameInChildren", R"({"objects": [{"id": "a", "name": "A", "children": [{"name": 7}]}]})",
     "object 'A' (a), children[0]: \"name\" must be a string, got 7"},
    {"PrefabWithDanglingReference",
     R"({"prefabs": [{"id": "Crate", "object": {"id": "crate", "name": "Crate",
         "components": [{"type": "LoaderProbe", "fields": {"target": "ghost"}}]}}], "objects": []})",
     "broken.json: prefab 'Crate', object 'Crate' (crate), component LoaderProbe, field 'target': "
     "dangling "
     "reference 'ghost'"},
    {"PrefabIdRepeatsSceneId",
     R"({"prefabs": [{"id": "Crate", "object": {"name": "Crate", "children": [{"id": "a", "name": "Inner"}]}}],
         "objects": [{"id": "a"}]})",
     "prefab 'Crate', object 'Inner' (a): duplicate id 'a'"},
    {"PrefabIdRepeatsObjectId",
     R"({"prefabs": [{"id": "a", "object": {}}], "objects": [{"id": "a", "name": "A"}]})",
     "object 'A' (a): duplicate id 'a'"},
    {"PrefabUnknownKey", R"({"prefabs": [{"id": "Crate", "object": {}, "pool": 4}]})",
     "prefab 'Crate': unknown key 'pool'"},
    {"PrefabRootNamesParent",
     R"({"prefabs": [{"id": "Crate", "object": {"parent": "a"}}], "objects": [{"id": "a"}]})",
     "prefab 'Crate', object 'GameObject': \"parent\" is only for top-level scene objects"},
};

// A hostile file of nothing but opening brackets must not take the program's stack with it.
TEST_F(LoaderTest, DeeplyNestedFileIsRefusedUnparsed) {
    // Arrays and objects are tried separately because either kind of nesting can drive a parser
    // into recursion. The second opener is a complete key and brace, so the text stays valid up to
    // the point where it ends.
    for (const char* open : {"[", "{\"a\":"}) {
        std::string json = "{\"objects\": ";
        // The brackets are never closed, so the text is also plain invalid JSON. Expecting the
        // message about depth below shows that the limit is applied before the parser reaches the
        // end and reports a syntax error.
        for (int i = 0; i < 100000; ++i) json += open;
        Scene scene("Deep");
        scene.BeginLoad();
        std::string error;
        EXPECT_FALSE(LoadSceneJson(scene, json, "deep.json", assets, &error));
        EXPECT_THAT(error, HasSubstr("nested more than 256 levels deep"));
    }
}

// The empty prefix keeps the test names short: the suite name, the test name and then the entry's
// own name. The lambda replaces the default numbering, so adding an entry in the middle of the
// table does not rename the others.
INSTANTIATE_TEST_SUITE_P(, SceneLoaderErrors, ::testing::ValuesIn(kBrokenScenes),
                         [](const ::testing::TestParamInfo<BrokenScene>& info) {
                             return info.param.name;
                         });

// ---------------------------------------------------------------------------------------------
// Prefabs
// ---------------------------------------------------------------------------------------------

constexpr const char* kPrefabScene = R"({
  "prefabs": [
    { "id": "Crate", "object": {
        "id": "crate", "name": "Crate", "position": [0, 1, 0],
        "components": [ { "type": "LoaderProbe", "id": "crateProbe", "fields": {
            "label": "crate", "target": "lid", "peer": "lidProbe", "anchor": "store", "spawn": "Crate",
            "item": "apple" } } ],
        "children": [ { "id": "lid", "name": "Lid",
            "components": [ { "type": "LoaderProbe", "id": "lidProbe", "fields": { "peer": "crateProbe" } } ] } ] } },
    { "id": "Sleeper", "object": { "name": "Sleeper", "active": false,
        "components": [ { "type": "LoaderProbe", "fields": { "label": "sleeper" } } ] } },
    { "id": "Fragile", "object": { "name": "Fragile",
        "components": [ { "type": "LoaderProbe", "fields": { "target": "victim" } } ] } }
  ],
  "objects": [
    { "id": "store", "name": "Store", "components": [ { "type": "LoaderProbe", "fields": { "spawn": "Crate" } } ] },
    { "id": "victim", "name": "Victim" }
  ] })";

// Leaves the scene loaded but not finished. Each test calls FinishLoad itself, which allows one of
// them to make an instance while loading is still going on.
class SceneLoaderPrefab : public LoaderTest {
protected:
    // The base set-up has to come first: the "Crate" template names the asset "apple", which must
    // be in the database before the scene text is read.
    void SetUp() override {
        LoaderTest::SetUp();
        scene.BeginLoad();
        std::string error;
        ASSERT_TRUE(LoadSceneJson(scene, kPrefabScene, "prefabs.json", assets, &error)) << error;
    }

    // Belongs to the derived fixture and is therefore destroyed before the asset database in the
    // base, to which its probes still point.
    Scene scene{"Prefabs"};
};

// The ids in "Crate" point in three directions: "lid" and "lidProbe" are inside the template and
// must lead to the copy's own parts, "store" is an object of the scene shared by all copies, and
// "Crate" and "apple" are the prefab itself and a data asset.
TEST_F(SceneLoaderPrefab, InstancesAreIndependentCopiesWiredInsideThemselves) {
    EXPECT_EQ(scene.objectCount(), 2u);  // checking the templates built nothing in the scene
    scene.FinishLoad();
    GameObject* store = scene.Find("Store");
    Prefab* crate = scene.FindPrefab("Crate");
    ASSERT_TRUE(store && crate);
    EXPECT_EQ(store->GetComponent<LoaderProbe>()->spawn, crate);
    // The store's own probe has woken by now, so the count is already 1. The difference leaves it
    // out: two copies with two probes each give 4.
    int awakeBefore = g_calls.awake;

    // Two copies are needed. If ids inside the template were bound once and then reused, the first
    // copy would look right and only the second would point at the wrong lid.
    GameObject* a = crate->Instantiate(scene, store->transform());
    GameObject* b = crate->Instantiate(scene, store->transform());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(g_calls.awake - awakeBefore, 4);  // two probes per copy
    for (GameObject* copy : {a, b}) {
        SCOPED_TRACE(copy == a ? "first copy" : "second copy");
        EXPECT_EQ(copy->transform()->parent(), store->transform());
        // The template's position is taken as local to the parent that was passed in, so the copy
        // keeps (0, 1, 0) wherever the store stands.
        EXPECT_EQ(copy->transform()->localPosition(), Vector3(0, 1, 0));
        Transform* lidT = copy->transform()->Find("Lid");
        ASSERT_NE(lidT, nullptr);
        auto* probe = copy->GetComponent<LoaderProbe>();
        auto* lidProbe = lidT->gameObject()->GetComponent<LoaderProbe>();
        ASSERT_TRUE(probe && lidProbe);
        EXPECT_EQ(probe->target, lidT->gameObject());
        EXPECT_EQ(probe->peer, lidProbe);
        EXPECT_EQ(lidProbe->peer, probe);
        EXPECT_EQ(probe->anchor, store->transform());
        EXPECT_EQ(probe->spawn, crate);
        EXPECT_EQ(probe->item, assets.Get<LoaderItem>("apple"));
        EXPECT_TRUE(probe->isActiveAndEnabled());
        EXPECT_EQ(probe->labelAtAwake, "crate");
        EXPECT_EQ(probe->targetAtAwake, lidT->gameObject());
    }
    // Compares the copies with each other, so that neither probe can be wired to the other copy's
    // lid.
    EXPECT_NE(a->GetComponent<LoaderProbe>()->target, b->GetComponent<LoaderProbe>()->target);
}

// The template has "active": false, so an instance made in a running scene is complete but asleep.
// SetActive must wake it at once, with the fields read when the copy was made.
TEST_F(SceneLoaderPrefab, InactiveRootWakesOnlyWhenActivated) {
    scene.FinishLoad();
    GameObject* sleeper = scene.FindPrefab("Sleeper")->Instantiate(scene, nullptr);
    ASSERT_NE(sleeper, nullptr);
    auto* probe = sleeper->GetComponent<LoaderProbe>();
    EXPECT_FALSE(sleeper->activeSelf());
    EXPECT_FALSE(probe->awake());
    sleeper->SetActive(true);
    EXPECT_TRUE(probe->awake());
    EXPECT_EQ(probe->labelAtAwake, "sleeper");
}

// Here the instance is made before FinishLoad. It must not wake by itself, ahead of the other
// objects, but wait and wake together with the scene.
TEST_F(SceneLoaderPrefab, InstanceMadeWhileLoadingWakesWithTheScene) {
    GameObject* copy = scene.FindPrefab("Crate")->Instantiate(scene, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(g_calls.awake, 0);
    scene.FinishLoad();
    EXPECT_TRUE(copy->GetComponent<LoaderProbe>()->awake());
    EXPECT_EQ(copy->GetComponent<LoaderProbe>()->labelAtAwake, "crate");
}

// "Fragile" refers to a scene object that exists during the load, so the template passes its check
// there. Removing that object afterwards is what makes a later copy fail.
TEST_F(SceneLoaderPrefab, FailedInstanceLogsWakesNothingAndIsRemoved) {
    scene.FinishLoad();
    scene.Destroy(scene.Find("Victim"));
    // Destroy only marks the object; this call carries it out. It must come before the live count
    // is taken, or the victim's own removal would lower the number later and could hide a leaked
    // copy.
    scene.ProcessDestroys();
    size_t liveBefore = Object::LiveCount();
    int awakeBefore = g_calls.awake;
    std::string log;
    GameObject* copy;
    {
        // The block ends the capture before the log is examined, and also if a check further down
        // leaves the test early.
        LogCapture capture(&log);
        // There is no error argument here, unlike in the loaders. A failure shows itself as a null
        // result and a log entry, so callers have to check the pointer.
        copy = scene.FindPrefab("Fragile")->Instantiate(scene, nullptr);
    }
    EXPECT_EQ(copy, nullptr);
    EXPECT_THAT(log, HasSubstr("Prefab 'Fragile' not instantiated"));
    EXPECT_THAT(log, HasSubstr("field 'target': dangling reference 'victim'"));
    EXPECT_EQ(g_calls.awake, awakeBefore);
    scene.ProcessDestroys();  // the partial copy goes at the end of the frame
    EXPECT_EQ(Object::LiveCount(), liveBefore);
    EXPECT_EQ(scene.Find("Fragile"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Data assets
// ---------------------------------------------------------------------------------------------

class AssetDatabaseLoad : public ::testing::Test {
protected:
    void SetUp() override { g_calls = {}; }
    AssetDatabase db;
};

// The two fruits refer to each other across files, one of them in a subfolder, so no order of
// reading could satisfy both. The loader has to know all ids of the directory before it resolves a
// reference.
TEST_F(AssetDatabaseLoad, FilesOfADirectoryReferToEachOther) {
    std::string error;
    ASSERT_TRUE(db.LoadDirectory(Fixture("assets_linked"), &error)) << error;
    EXPECT_EQ(db.size(), 3u);
    auto* apple = db.Get<LoaderItem>("apple");
    auto* pear = db.Get<LoaderItem>("pear");
    ASSERT_TRUE(apple && pear);
    EXPECT_EQ(apple->next, pear);  // fruit.json -> more/orchard.json
    EXPECT_EQ(pear->next, apple);  // and back
    // The second entry is pear itself: an asset may refer to itself just as to any other.
    EXPECT_THAT(pear->related, ::testing::ElementsAre(apple, pear));
    ASSERT_EQ(apple->levels.size(), 1u);
    EXPECT_EQ(apple->levels[0].price, 10);
    EXPECT_EQ(apple->levels[0].mood, Mood::Busy);
    // OnLoaded runs once per asset, after every asset of the load has its fields.
    EXPECT_EQ(g_calls.loaded, 2);
    // Each fruit sees the other's price: apple reads 5 from pear and pear reads 3 from apple. A 0
    // in either place would mean that OnLoaded ran before the other asset's fields were read.
    EXPECT_EQ(apple->nextPriceWhenLoaded, 5);
    EXPECT_EQ(pear->nextPriceWhenLoaded, 3);
    EXPECT_EQ(db.Get<LoaderSkin>("greenSkin")->tint, Color(0, 1, 0, 1));
    // Asking for an asset under the wrong class gives null and not a wrongly cast pointer, just as
    // an unknown id gives null.
    EXPECT_EQ(db.Get<LoaderItem>("greenSkin"), nullptr);
    EXPECT_EQ(db.Find("nothing"), nullptr);
}

// The same text for "b" is loaded twice. The first attempt fails because "a" is unknown and must
// leave no trace; if "b" had stayed behind, the second attempt would be refused as a duplicate.
TEST_F(AssetDatabaseLoad, LaterLoadsMayReferToEarlierOnesOnly) {
    std::string error;
    EXPECT_FALSE(
        db.LoadJson(R"({"assets": [{"type": "LoaderItem", "id": "b", "fields": {"next": "a"}}]})",
                    "b.json", &error));
    EXPECT_THAT(error,
                HasSubstr("b.json: asset 'b' (LoaderItem), field 'next': dangling reference 'a'"));
    ASSERT_TRUE(
        db.LoadJson(R"({"assets": [{"type": "LoaderItem", "id": "a", "fields": {"price": 7}}]})",
                    "a.json", &error))
        << error;
    ASSERT_TRUE(
        db.LoadJson(R"({"assets": [{"type": "LoaderItem", "id": "b", "fields": {"next": "a"}}]})",
                    "b.json", &error))
        << error;
    EXPECT_EQ(db.Get<LoaderItem>("b")->nextPriceWhenLoaded, 7);
}

// A directory is taken as a whole. The clash is found in b.json, yet the asset already read from
// a.json must go as well, which is why the size is 0 and not 1.
TEST_F(AssetDatabaseLoad, DuplicateAcrossFilesOfADirectoryAddsNothing) {
    size_t liveBefore = Object::LiveCount();
    std::string error;
    EXPECT_FALSE(db.LoadDirectory(Fixture("assets_clash"), &error));
    EXPECT_THAT(error, HasSubstr("b.json: asset 'twin' (LoaderItem): duplicate asset id 'twin' "
                                 "(first defined in a.json)"));
    EXPECT_EQ(db.size(), 0u);
    EXPECT_EQ(Object::LiveCount(), liveBefore);
    EXPECT_FALSE(db.LoadDirectory(Fixture("no_such_folder"), &error));
    EXPECT_THAT(error, HasSubstr("no_such_folder: not a directory"));
}

struct BrokenAssets {
    const char* name;
    const char* json;
    // A part of the message, not all of it. The test checks separately that the text starts with
    // the file label.
    const char* expected;
};
void PrintTo(const BrokenAssets& c, std::ostream* os) {
    *os << c.name;
}

class AssetDatabaseErrors : public ::testing::TestWithParam<BrokenAssets> {};

// Uses its own database, already filled, so that it can check two things at once: the failed file
// adds nothing, and the assets loaded earlier are still there.
TEST_P(AssetDatabaseErrors, FailsNamingFileAssetAndFieldAndAddsNothing) {
    // This suite has no set-up that clears the counters, so they are reset here before the base
    // assets are loaded.
    g_calls = {};
    AssetDatabase db;
    std::string error;
    // The entries below rely on these two ids: "apple" is the one loaded a second time, and "skin"
    // is the asset of the wrong class for a LoaderItem reference.
    ASSERT_TRUE(db.LoadJson(
        R"({"assets": [{"type": "LoaderItem", "id": "apple"}, {"type": "LoaderSkin", "id": "skin"}]})",
        "base.json", &error))
        << error;
    size_t liveBefore = Object::LiveCount();
    int loadedBefore = g_calls.loaded;
    EXPECT_FALSE(db.LoadJson(GetParam().json, "bad.json", &error));
    EXPECT_THAT(error, HasSubstr(GetParam().expected));
    EXPECT_THAT(error, ::testing::StartsWith("bad.json: "));
    // Two is just the base pair. In the DanglingReference entry the asset "ok" is valid and comes
    // first, but it must not be kept once its neighbour fails.
    EXPECT_EQ(db.size(), 2u);
    EXPECT_EQ(Object::LiveCount(), liveBefore);
    EXPECT_EQ(g_calls.loaded, loadedBefore);
}

// The path in a message follows the JSON down to the bad value: in WrongTypeDeepInside the first
// level is an empty object and fine, the second has an offset of two numbers, hence
// 'levels[1].offset'. Before an id is known, the position in the list names the asset, as in
// assets[0]. A duplicate is reported with the file of the first definition if both came in the
// same load, and with "already loaded" if the first is from an earlier one.
const BrokenAssets kBrokenAssets[] = {
    {"BadJson", "{ \"assets\": [\n  { \"id\": \"x\", }\n] }",
     "bad.json: invalid JSON: parse error at line 2"},
    {"NoAssetList", R"({"things": []})", "bad.json: unknown key 'things'"},
    {"MissingAssetList", R"({})", "bad.json: missing \"assets\""},
    {"MissingId", R"({"assets": [{"type": "LoaderItem"}]})",
     "bad.json: assets[0]: needs a non-empty string \"id\""},
    {"UnknownKey", R"({"assets": [{"type": "LoaderItem", "id": "x", "feilds": {}}]})",
     "bad.json: asset 'x' (LoaderItem): unknown key 'feilds'"},
    {"UnknownType", R"({"assets": [{"type": "NoSuchAsset", "id": "x"}]})",
     "bad.json: asset 'x': unknown asset type 'NoSuchAsset'"},
    {"ComponentType", R"({"assets": [{"type": "LoaderProbe", "id": "x"}]})",
     "asset 'x': 'LoaderProbe' is a component type, not an asset type"},
    {"UnknownField", R"({"assets": [{"type": "LoaderItem", "id": "x", "fields": {"cost": 1}}]})",
     "bad.json: asset 'x' (LoaderItem), field 'cost': unknown field"},
    {"WrongType",
     R"({"assets": [{"type": "LoaderItem", "id": "x", "fields": {"price": "cheap"}}]})",
     "asset 'x' (LoaderItem), field 'price': expected an integer, got \"cheap\""},
    {"WrongTypeDeepInside",
     R"({"assets": [{"type": "LoaderItem", "id": "x", "fields": {"levels": [{}, {"offset": [1, 2]}]}}]})",
     "field 'levels[1].offset': expected [x, y, z], got [1,2]"},
    {"DanglingReference",
     R"({"assets": [{"type": "LoaderItem", "id": "ok"}, {"type": "LoaderItem", "id": "x",
         "fields": {"related": ["ok", "nope"]}}]})",
     "asset 'x' (LoaderItem), field 'related[1]': dangling reference 'nope'"},
    {"WrongAssetClass",
     R"({"assets": [{"type": "LoaderItem", "id": "x", "fields": {"next": "skin"}}]})",
     "field 'next': 'skin' is a LoaderSkin asset, expected a LoaderItem asset"},
    {"DuplicateInFile",
     R"({"assets": [{"type": "LoaderItem", "id": "x"}, {"type": "LoaderSkin", "id": "x"}]})",
     "asset 'x' (LoaderSkin): duplicate asset id 'x' (first defined in bad.json)"},
    {"DuplicateOfLoaded", R"({"assets": [{"type": "LoaderItem", "id": "apple"}]})",
     "duplicate asset id 'apple' (already loaded)"},
};

INSTANTIATE_TEST_SUITE_P(, AssetDatabaseErrors, ::testing::ValuesIn(kBrokenAssets),
                         [](const ::testing::TestParamInfo<BrokenAssets>& info) {
                             return info.param.name;
                         });

// ---------------------------------------------------------------------------------------------
// Field values: each accepted form, the limits of each type, and write -> read.
// ---------------------------------------------------------------------------------------------

struct FieldCase {
    // Used as the test's name as well, under the same rules as for the broken scenes: unique, and
    // made of letters, digits and underscores.
    const char* name;
    const char* fields;
    const char* error;  // "" when the value is accepted
    // Called only when error is empty, so entries that expect a refusal pass nullptr. An entry
    // that expects success must supply a function, because calling an empty std::function throws.
    std::function<bool(const LoaderProbe&)> check;
};
void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

class SceneLoaderFields : public ::testing::TestWithParam<FieldCase> {};

// Works on a probe that belongs to no scene or object: ReadFields needs only the class description
// and the address. The probe is new for each case, so members that the JSON does not name still
// have their defaults.
TEST_P(SceneLoaderFields, ReadsOrRejectsTheValue) {
    const FieldCase& c = GetParam();
    LoaderProbe probe;
    // The reference cases here are null or not a string, and neither needs an id to be looked up.
    // Cases with real ids need a resolver such as TableRefs.
    NoRefResolver none;
    std::string error;
    // The cast passes the address of the Component part explicitly. For a class like LoaderMixin
    // that address differs from the address of the whole object. The JSON text itself must be
    // valid, since parse throws otherwise; 1e39 still fits a double, so it is left to the reader
    // to refuse it as a float.
    bool ok = ReadFields(ProbeInfo(), static_cast<Component*>(&probe),
                         nlohmann::json::parse(c.fields), none, &error);
    // Tests the first character of the text, so "" means that the value must be accepted.
    if (*c.error) {
        EXPECT_FALSE(ok);
        EXPECT_THAT(error, HasSubstr(c.error));
    } else {
        ASSERT_TRUE(ok) << error;
        EXPECT_TRUE(c.check(probe));
    }
}

// For rotations given in Euler degrees, where a small rounding difference is no error. Cases that
// need no trigonometry compare with == instead.
bool Near(Quaternion a, Quaternion b) {
    return Quaternion::Angle(a, b) < 0.01f;
}

// Limits are tested as pairs around the edge: 127 fits an int8 and 128 does not, 4294967295 fits a
// uint32 and one more does not. Floats are subtler: 3.4028235e38 is, as a double, slightly above
// the largest float, but rounds to it and must be accepted, so a bare comparison with the maximum
// would be too strict; 3.4029e38 is truly beyond. Integers go into floats, but 2.0 does not go
// into an integer. The quaternion [0, 0, 0, 2] has length 2 and becomes [0, 0, 0, 1].
const FieldCase kFieldCases[] = {
    {"Int8Lowest", R"({"tiny": -128})", "", [](auto& p) { return p.tiny == -128; }},
    {"Int8Highest", R"({"tiny": 127})", "", [](auto& p) { return p.tiny == 127; }},
    {"Int8TooHigh", R"({"tiny": 128})", "128 is out of range for int8 (-128..127)", nullptr},
    {"Int64Lowest", R"({"big": -9223372036854775808})", "",
     [](auto& p) { return p.big == std::numeric_limits<int64_t>::min(); }},
    {"Int64TooHigh", R"({"big": 9223372036854775808})", "out of range for int64", nullptr},
    {"Uint32Highest", R"({"wide": 4294967295})", "", [](auto& p) { return p.wide == 4294967295u; }},
    {"Uint32TooHigh", R"({"wide": 4294967296})", "out of range for uint32", nullptr},
    {"IntegralFloatIsNotAnInt", R"({"count": 2.0})", "expected an integer, got 2.0", nullptr},
    {"IntIntoFloat", R"({"speed": 2})", "", [](auto& p) { return p.speed == 2.0f; }},
    {"FloatOutOfRange", R"({"speed": 1e39})", "out of range for a float", nullptr},
    {"LargestFloatAsWritten", R"({"speed": 3.4028235e38})", "",
     [](auto& p) { return p.speed == std::numeric_limits<float>::max(); }},
    {"JustPastTheLargestFloat", R"({"speed": 3.4029e38})", "out of range for a float", nullptr},
    {"Double", R"({"weight": 1e300})", "", [](auto& p) { return p.weight == 1e300; }},
    {"NumberIsNotABool", R"({"flag": 1})", "expected true or false, got 1", nullptr},
    {"Bool", R"({"flag": true})", "", [](auto& p) { return p.flag; }},
    {"NullIsNotAString", R"({"label": null})", "expected a string, got null", nullptr},
    {"Vector2", R"({"size2": [1, 2.5]})", "", [](auto& p) { return p.size2 == Vector2(1, 2.5f); }},
    {"Vector2WithThree", R"({"size2": [1, 2, 3]})", "expected [x, y], got [1,2,3]", nullptr},
    {"Vector3NotNumbers", R"({"offset": [1, "2", 3]})", "expected [x, y, z]", nullptr},
    {"RotationAsEuler", R"({"turn": [0, 90, 0]})", "",
     [](auto& p) { return Near(p.turn, Quaternion::Euler(0, 90, 0)); }},
    {"RotationAsQuaternionIsNormalised", R"({"turn": [0, 0, 0, 2]})", "",
     [](auto& p) { return p.turn == Quaternion::identity(); }},
    {"ZeroQuaternion", R"({"turn": [0, 0, 0, 0]})", "cannot be zero", nullptr},
    {"ColorWithoutAlpha", R"({"tint": [0.5, 0.25, 0]})", "",
     [](auto& p) { return p.tint == Color(0.5f, 0.25f, 0, 1); }},
    {"ColorWithAlpha", R"({"tint": [0, 0, 0, 0.5]})", "",
     [](auto& p) { return p.tint == Color(0, 0, 0, 0.5f); }},
    {"ColorTooShort", R"({"tint": [1, 1]})", "expected [r, g, b] or [r, g, b, a]", nullptr},
    {"EnumByName", R"({"mood": "Angry"})", "", [](auto& p) { return p.mood == Mood::Angry; }},
    {"EnumByNumber", R"({"mood": 1})", "", [](auto& p) { return p.mood == Mood::Busy; }},
    {"EnumNumberWithoutName", R"({"mood": 3})",
     "3 is not a value of the enum (0..2: Calm, Busy, Angry)", nullptr},
    {"EnumWithoutNamesByNumber", R"({"rawMood": 2})", "",
     [](auto& p) { return p.rawMood == Mood::Angry; }},
    {"EnumWithoutNamesByName", R"({"rawMood": "Busy"})",
     "rawMood: expected an integer, got \"Busy\"", nullptr},
    {"StructKeepsDefaultsOfMissingKeys", R"({"best": {"price": 4}})", "",
     [](auto& p) {
         // Only price is in the JSON. The speed of 1 comes from the struct's own initialiser, so a
         // reader that zeroed the struct first would fail here.
         return p.best.price == 4 && p.best.speed == 1.0f && p.best.mood == Mood::Calm;
     }},
    {"StructNotAnObject", R"({"best": [4]})", "best: expected an object, got [4]", nullptr},
    {"ListNotAnArray", R"({"_levels": {}})", "_levels: expected an array, got {}", nullptr},
    {"NullReference", R"({"peer": null, "peers": [null]})", "",
     [](auto& p) { return p.peer == nullptr && p.peers.size() == 1 && p.peers[0] == nullptr; }},
    {"ReferenceNotAString", R"({"peer": 5})", "peer: expected an id (a string) or null, got 5",
     nullptr},
    {"LongValuesAreCutInMessages",
     R"({"label": ["aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"]})",
     "expected a string, got [\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\",\"bbbbbbbbbb...", nullptr},
};

INSTANTIATE_TEST_SUITE_P(, SceneLoaderFields, ::testing::ValuesIn(kFieldCases),
                         [](const ::testing::TestParamInfo<FieldCase>& info) {
                             return info.param.name;
                         });

// Ids for references in the round trip: a fixed two-way table.
class TableRefs final : public RefResolver, public RefWriter {
public:
    // The overload is chosen by the base class of the argument, and the pointer is converted to
    // that base before it is stored. IdOf must therefore be asked with the same base address. The
    // table does not own anything: the named object has to outlive it.
    void Name(std::string id, GameObject* go) {
        Put(id, RefTarget::GameObject, go, [go](RefLookup& r) { r.object = go; });
    }
    void Name(std::string id, Component* c) {
        Put(id, RefTarget::Component, c, [c](RefLookup& r) { r.component = c; });
    }
    void Name(std::string id, Asset* a) {
        Put(id, RefTarget::Asset, a, [a](RefLookup& r) { r.asset = a; });
    }

    // An unknown id returns the lookup as it was constructed, with nothing filled in. Otherwise
    // the stored function sets the one member that fits the kind of target. The key is copied to a
    // std::string because this map cannot be searched with a string_view.
    RefLookup Lookup(std::string_view id) override {
        RefLookup r;
        if (auto it = byId_.find(std::string(id)); it != byId_.end()) it->second(r);
        return r;
    }
    // The kind is part of the key because the pointer arrives without its type. A pointer that was
    // never named gives an empty string.
    std::string IdOf(RefTarget target, const void* ptr) override {
        auto it = byPtr_.find({target, ptr});
        return it == byPtr_.end() ? "" : it->second;
    }

private:
    // Fills both maps together so that an id written by IdOf can be found again by Lookup. Reusing
    // an id replaces its target in byId_, while the old pointer would still map to that id, so
    // give each id to one object only.
    void Put(const std::string& id, RefTarget t, const void* p,
             std::function<void(RefLookup&)> fill) {
        byId_[id] = std::move(fill);
        byPtr_[{t, p}] = id;
    }
    std::map<std::string, std::function<void(RefLookup&)>> byId_;
    std::map<std::pair<RefTarget, const void*>, std::string> byPtr_;
};

// Goes from object to JSON to text, back to a second object, and then writes that object again.
// Comparing the members finds values that changed; comparing the two documents also covers members
// that are not compared one by one.
TEST(SceneLoaderRoundTrip, WrittenFieldsReadBackEqual) {
    LoaderItem apple;
    LoaderProbe other;
    TableRefs refs;
    refs.Name("apple", &apple);
    refs.Name("otherProbe", &other);

    // Fields not set below, such as tiny, wide, target and spawn, make the trip with their
    // defaults, so null references are covered too.
    LoaderProbe src;
    src.count = -42;
    src.small = 200;
    src.big = std::numeric_limits<int64_t>::min();
    // Widened to a double, 0.1f is about 0.100000001. The written form is still expected to be
    // 0.1, so the writer has to pick the short decimal that reads back as the same float.
    src.speed = 0.1f;
    // One third has no exact decimal form, so the equality check below holds only if enough digits
    // are written.
    src.weight = 1.0 / 3.0;
    src.flag = true;
    // Holds letters outside ASCII and quotation marks, so both the encoding and the escaping have
    // to survive the trip through text.
    src.label = "Ünïcode \"quoted\"";
    src.size2 = {1.5f, -2};
    src.offset = {0.1f, 0.2f, 0.3f};
    src.turn = Quaternion::Euler(10, 20, 30);
    src.tint = {0.2f, 0.4f, 0.6f, 0.8f};
    src.mood = Mood::Busy;
    src.rawMood = Mood::Angry;
    src.peer = &other;
    // The null is there to show that an empty entry keeps its place in the list: it is written as
    // null and read back as the second element, not skipped.
    src.peers = {&other, nullptr};
    src.item = &apple;
    src.best = {7, 2.5f, "best", Mood::Angry, {1, 2, 3}, true};
    src.levels = {{1, 0.5f, "one", Mood::Calm, {0, 0, 1}, false},
                  {2, 0.25f, "two", Mood::Busy, {0, 1, 0}, true}};

    const ClassInfo& info = ProbeInfo();
    nlohmann::json written = WriteFields(info, static_cast<Component*>(&src), refs);
    // The shape a person reads in a save or scene file.
    EXPECT_EQ(written["speed"].dump(), "0.1");
    EXPECT_EQ(written["mood"], "Busy");
    // Without registered names the writer has only the number, 2 for Angry; mood, which has names,
    // is written as text.
    EXPECT_EQ(written["rawMood"], 2);
    EXPECT_EQ(written["peer"], "otherProbe");
    EXPECT_EQ(written["peers"].dump(), R"(["otherProbe",null])");
    EXPECT_EQ(written["item"], "apple");
    EXPECT_EQ(written["_levels"][1]["mood"], "Busy");
    EXPECT_EQ(written["_levels"][1]["label"], "two");
    // Alpha is written as the fourth number, although the reader would also accept three and fill
    // in 1.
    EXPECT_EQ(written["tint"].size(), 4u);

    LoaderProbe dst;
    std::string error;
    // The document is turned into text and parsed again, not passed on directly. Otherwise number
    // formatting and escaping would not be tested at all.
    ASSERT_TRUE(ReadFields(info, static_cast<Component*>(&dst),
                           nlohmann::json::parse(written.dump()), refs, &error))
        << error;
    EXPECT_EQ(dst.count, src.count);
    EXPECT_EQ(dst.small, src.small);
    EXPECT_EQ(dst.big, src.big);
    EXPECT_EQ(dst.speed, src.speed);
    EXPECT_EQ(dst.weight, src.weight);
    EXPECT_EQ(dst.flag, src.flag);
    EXPECT_EQ(dst.label, src.label);
    EXPECT_EQ(dst.size2, src.size2);
    EXPECT_EQ(dst.offset, src.offset);
    EXPECT_EQ(dst.turn, src.turn);
    EXPECT_EQ(dst.tint, src.tint);
    EXPECT_EQ(dst.mood, src.mood);
    EXPECT_EQ(dst.rawMood, src.rawMood);
    // Compared with the address of the original object: the id has to lead back to the very same
    // probe and not to a copy of it.
    EXPECT_EQ(dst.peer, &other);
    EXPECT_THAT(dst.peers, ::testing::ElementsAre(&other, nullptr));
    EXPECT_EQ(dst.item, &apple);
    EXPECT_EQ(dst.best.price, 7);
    EXPECT_EQ(dst.best.offset, Vector3(1, 2, 3));
    EXPECT_TRUE(dst.best.locked);
    ASSERT_EQ(dst.levels.size(), 2u);
    EXPECT_EQ(dst.levels[1].price, 2);
    EXPECT_EQ(dst.levels[1].speed, 0.25f);
    EXPECT_EQ(dst.levels[1].mood, Mood::Busy);
    EXPECT_EQ(dst.levels[0].offset, Vector3(0, 0, 1));
    // And nothing is lost on the way: writing the copy gives the same document.
    EXPECT_EQ(WriteFields(info, static_cast<Component*>(&dst), refs), written);
}

// The list starts with five default elements and the JSON has one. The result must be one element,
// neither six from appending nor five from overwriting only the first.
TEST(SceneLoaderRoundTrip, ReadingAListReplacesItsContents) {
    LoaderProbe probe;
    probe.levels.resize(5);
    NoRefResolver none;
    std::string error;
    ASSERT_TRUE(ReadFields(ProbeInfo(), static_cast<Component*>(&probe),
                           nlohmann::json::parse(R"({"_levels": [{"price": 9}]})"), none, &error))
        << error;
    ASSERT_EQ(probe.levels.size(), 1u);
    EXPECT_EQ(probe.levels[0].price, 9);
}

// ---------------------------------------------------------------------------------------------
// Class registry
// ---------------------------------------------------------------------------------------------

TEST(ClassRegistry, FindsRegisteredClassesAndKeepsTheFirstOfTwoNames) {
    const ClassInfo* probe = ClassRegistry::Get().Find("LoaderProbe");
    const ClassInfo* item = ClassRegistry::Get().Find("LoaderItem");
    ASSERT_TRUE(probe && item);
    EXPECT_FALSE(probe->isAsset);
    EXPECT_TRUE(item->isAsset);
    // Fields are found by the key given in Reflect, so it is "_levels" here and not the member's
    // name.
    EXPECT_NE(probe->FindField("_levels"), nullptr);
    EXPECT_EQ(ClassRegistry::Get().Find("NoSuchClass"), nullptr);

    // A registry of its own, so that the deliberate clash of names does not touch the shared one
    // that the other tests look classes up in.
    ClassRegistry local;
    local.Add(MakeClassInfo<LoaderOther>("Twin"));
    // A second class under the same name is a programmer mistake: debug builds stop on it,
    // release builds log and keep the first.
    EXPECT_DEBUG_DEATH(local.Add(MakeClassInfo<LoaderProbe>("Twin")), "registered twice");
    // In a debug build the second Add runs in a child process that dies, so this copy of the
    // registry never sees it. In a release build it runs right here and must be ignored. The count
    // is 1 either way.
    ASSERT_EQ(local.all().size(), 1u);
    EXPECT_NE(local.Find("Twin")->FindField("value"), nullptr);  // LoaderOther's table
}

}  // namespace

// The shared helpers of the core: list shuffle, countdown text, vector helpers, the scene-wired
// GameEvent channel and the random point generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/extensions.h"
#include "core/game_event.h"
#include "core/random_point_generator.h"
#include "platform/asset.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/scene_loader.h"
#include "case_names.h"

namespace shopvale {
namespace {

using sv::Vector3;

// ---- ListExtensions::Shuffle -------------------------------------------------------------

// Hands out a fixed byte sequence and fails the test if the shuffle asks for more.
class ScriptedBytes {
  public:
    explicit ScriptedBytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    // The returned function points back at this object, so the object has to outlive it; copies of
    // the function share one position in the script.
    std::function<uint8_t()> Source() {
        return [this]() -> uint8_t {
            // After the failure is recorded, 0 is returned because the shuffle accepts it at any
            // list length, so the test ends instead of drawing forever.
            if (next_ >= bytes_.size()) {
                ADD_FAILURE() << "shuffle drew more than the " << bytes_.size()
                              << " scripted bytes";
                return 0;
            }
            return bytes_[next_++];
        };
    }
    // Counts rejected bytes as well, so a test can also notice a shuffle that draws too few.
    size_t used() const { return next_; }

  private:
    std::vector<uint8_t> bytes_;
    size_t next_ = 0;
};

struct ShuffleCase {
    // Becomes part of the test's name, so it must be unique and hold letters, digits and
    // underscores only.
    const char* name;
    std::vector<int> input;
    std::vector<uint8_t> bytes;
    std::vector<int> expected;
    size_t bytesUsed;
};

// GoogleTest finds this through the namespace of the argument and prints the name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const ShuffleCase& c, std::ostream* os) {
    *os << c.name;
}

class CoreUtilsShuffle : public ::testing::TestWithParam<ShuffleCase> {};

TEST_P(CoreUtilsShuffle, GivesTheExactPermutationOfTheScriptedBytes) {
    const ShuffleCase& tc = GetParam();
    std::vector<int> list = tc.input;
    ScriptedBytes bytes(tc.bytes);
    std::vector<int>& result = ListExtensions::Shuffle(list, bytes.Source());
    EXPECT_EQ(&result, &list) << "shuffles in place and returns the same list";
    EXPECT_EQ(list, tc.expected);
    EXPECT_EQ(bytes.used(), tc.bytesUsed);
}

// The last case, step by step: 255 is refused and 7 mod 5 = 2 swaps slots 2 and 4, giving 0 1 4 3
// 2. Then 252 to 255 are refused and 9 mod 4 = 1 swaps 1 and 3, giving 0 3 4 1 2. Next 3 mod 3 = 0
// swaps 0 and 2, giving 4 3 0 1 2. Last, 254 is refused and 1 mod 2 = 1 leaves the order alone.
INSTANTIATE_TEST_SUITE_P(
    CoreUtils, CoreUtilsShuffle,
    ::testing::ValuesIn(std::vector<ShuffleCase>{
        {"EmptyDrawsNothing", {}, {}, {}, 0},
        {"SingleDrawsNothing", {7}, {}, {7}, 0},
        // n = 3: k = 4 mod 3 = 1, swap(1, 2); n = 2: k = 0, swap(0, 1).
        {"SwapsEachDrawWithTheLastUnshuffledSlot", {0, 1, 2}, {4, 0}, {2, 0, 1}, 2},
        // 255 >= 3 * 85 and 254, 255 >= 2 * 127 are drawn again; the result does not change.
        {"BiasedBytesAreDrawnAgain", {0, 1, 2}, {255, 4, 255, 254, 0}, {2, 0, 1}, 5},
        // Limits: n = 5 -> 255, n = 4 -> 252, n = 3 -> 255, n = 2 -> 254. Just below a limit
        // is accepted (254 for n = 3), the limit itself is not (252 for n = 4).
        {"RejectionStopsExactlyAtTheLimit",
         {0, 1, 2, 3, 4},
         {255, 7, 252, 253, 254, 255, 9, 3, 254, 1},
         {4, 3, 0, 1, 2},
         10},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CoreUtilsShuffleLong, ListsAbove255DrawTwoBytesPerNumberWithTheSameRejection) {
    std::vector<int> list(300);
    for (int i = 0; i < 300; ++i) list[size_t(i)] = i;
    // First draw for n = 300: 0xFF78 = 65400 = 300 * 218 is rejected, 0x012D = 301 gives k = 1.
    std::vector<uint8_t> script = {0xFF, 0x78, 0x01, 0x2D};
    // Then n = 299 .. 256 take two bytes each and n = 255 .. 2 one byte each; zeros are accepted.
    script.resize(script.size() + 44 * 2 + 254, 0);
    // The script holds 4 + 88 + 254 = 346 bytes for 299 numbers: the rejected pair, its
    // replacement, 44 more pairs and 254 single bytes.
    ScriptedBytes bytes(script);
    ListExtensions::Shuffle(list, bytes.Source());
    EXPECT_EQ(bytes.used(), script.size());
    EXPECT_EQ(list[299], 1) << "the first draw fills the last slot, which no later draw touches";
    // After sorting, slot i must hold i again, which fails if a number was lost or doubled on the
    // way.
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 300; ++i) ASSERT_EQ(sorted[size_t(i)], i);
}

TEST(CoreUtilsShuffleStatistics, EveryOrderOfThreeIsEquallyLikely) {
    // Seeded bytes keep the outcome fixed from run to run.
    sv::SeededRandomSource seeded(20240611);
    auto next = [&seeded]() -> uint8_t {
        uint8_t b;
        seeded.Bytes(&b, 1);
        return b;
    };
    std::map<std::vector<int>, int> counts;
    constexpr int kRuns = 6000;
    for (int r = 0; r < kRuns; ++r) {
        std::vector<int> list = {0, 1, 2};
        ListExtensions::Shuffle(list, next);
        ++counts[list];
    }
    // An order that never came up has no entry in the map and would add nothing to the sum below,
    // so all six must be present first.
    ASSERT_EQ(counts.size(), 6u);
    double chi2 = 0;
    const double expected = kRuns / 6.0;
    // With 1000 expected for each order, a count of 1050 adds 50 * 50 / 1000 = 2.5.
    for (const auto& [order, n] : counts) chi2 += (n - expected) * (n - expected) / expected;
    EXPECT_LT(chi2, 20.5) << "chi-square, 5 degrees of freedom, p = 0.001";
}

TEST(CoreUtilsShuffleStatistics, DefaultSourceKeepsEveryElement) {
    std::vector<std::string> list = {"apple", "milk", "bread", "fish", "soda"};
    ListExtensions::Shuffle(list);
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::string>{"apple", "bread", "fish", "milk", "soda"}));
}

// ---- DateTimeExtensions::ToStr -----------------------------------------------------------

struct ToStrCase {
    double seconds;
    const char* expected;
};

void PrintTo(const ToStrCase& c, std::ostream* os) {
    *os << c.seconds << " s";
}

class CoreUtilsToStr : public ::testing::TestWithParam<ToStrCase> {};

TEST_P(CoreUtilsToStr, FormatsTheCountdown) {
    EXPECT_EQ(DateTimeExtensions::ToStr(std::chrono::duration<double>(GetParam().seconds)),
              GetParam().expected)
        << GetParam().seconds << " s";
}

INSTANTIATE_TEST_SUITE_P(CoreUtils, CoreUtilsToStr,
                         ::testing::ValuesIn(std::vector<ToStrCase>{
                             {0, "00s"},
                             {9.99, "09s"},  // fractions are cut off
                             {59, "59s"},
                             {60, "01:00"},
                             {5 * 60 + 9, "05:09"},
                             {3599, "59:59"},
                             {3600, "01:00:00"},
                             {3600 + 5 * 60 + 9, "01:05:09"},
                             {86399, "23:59:59"},
                             {25 * 3600, "01:00:00"},  // the day is dropped
                             {24 * 3600, "00s"},
                             {-5, "00s"},
                             {std::numeric_limits<double>::quiet_NaN(), "00s"},
                             {std::numeric_limits<double>::infinity(), "00s"},
                         }),
    [](const auto& info) { return shopvale::test::CaseName("Seconds", info.param.seconds); });

// ---- Vector helpers ----------------------------------------------------------------------

TEST(CoreUtilsVectors, LerpToClampsTimeToTheEnds) {
    const Vector3 from{0.1f, -2.3f, 7.7f};
    const Vector3 to{4.9f, 0.3f, -1.1f};
    EXPECT_EQ(Vector3Extensions::LerpTo(from, to, 1.5f), to);
    EXPECT_EQ(Vector3Extensions::LerpTo(from, to, 1.0f), to);
    EXPECT_EQ(Vector3Extensions::LerpTo(from, to, -1.0f), from);
    const Vector3 quarter = Vector3Extensions::LerpTo({0, 0, 0}, {4, 8, -12}, 0.25f);
    EXPECT_FLOAT_EQ(quarter.x, 1);
    EXPECT_FLOAT_EQ(quarter.y, 2);
    EXPECT_FLOAT_EQ(quarter.z, -3);
}

TEST(CoreUtilsVectors, RotationLerpIsNormalisedAndNotClamped) {
    const sv::Quaternion from = sv::Quaternion::identity();
    const sv::Quaternion to = sv::Quaternion::Euler(0, 90, 0);
    const sv::Quaternion half = Vector3Extensions::LerpTo(from, to, 0.5f);
    // Halfway, a normalised lerp and a true rotation by half the angle agree, so 45 degrees can be
    // expected here; at other times between the ends they can differ slightly.
    EXPECT_NEAR(sv::Quaternion::Angle(half, sv::Quaternion::Euler(0, 45, 0)), 0, 0.01);
    // The dot of a quaternion with itself is its squared length. The plain average of these two
    // has about 0.85, so this fails if the result is not normalised.
    EXPECT_NEAR(sv::Quaternion::Dot(half, half), 1, 1e-5);
    // -0.5 * from + 1.5 * to turns by about 124 degrees, some 34 past the target; a clamped time
    // would give 0.
    const sv::Quaternion beyond = Vector3Extensions::LerpTo(from, to, 1.5f);
    EXPECT_GT(sv::Quaternion::Angle(beyond, to), 10) << "time above 1 goes past the target";
}

struct DistanceCase {
    Vector3 a, b;
    float xz, full;
};

TEST(CoreUtilsVectors, DistanceXZIgnoresHeight) {
    // The first pair is 3 and 4 apart on the ground, so 5, and with the height 9 + 10000 + 16 =
    // 10025 under the root. The second differs in height alone, so its ground distance is 0.
    const DistanceCase cases[] = {
        {{0, 0, 0}, {3, 100, 4}, 5, std::sqrt(10025.0f)},
        {{1, 2, 3}, {1, -7, 3}, 0, 9},
        {{-1, 0, -1}, {2, 0, 3}, 5, 5},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(Vector3Extensions::DistanceXZ(c.a, c.b), c.xz);
        EXPECT_FLOAT_EQ(Vector3Extensions::DistanceXZ(c.b, c.a), c.xz);
        EXPECT_FLOAT_EQ(Vector3Extensions::Distance(c.a, c.b), c.full);
    }
}

TEST(CoreUtilsVectors, TPosIsTheWorldPosition) {
    sv::Scene scene("t");
    auto* parent = scene.CreateGameObject("parent");
    parent->transform()->SetPosition({1, 0, 0});
    auto* child = scene.CreateGameObject("child", parent->transform());
    // The parent stands at x = 1, so the child's local (0, 2, 0) is (1, 2, 0) in the world;
    // returning the local position would fail.
    child->transform()->SetLocalPosition({0, 2, 0});
    auto* c = child->AddComponent<RandomPointGenerator>();
    EXPECT_EQ(ComponentExtensions::Tr(c), child->transform());
    EXPECT_EQ(ComponentExtensions::TPos(c), (Vector3{1, 2, 0}));
}

// ---- Text, comparison and search helpers -------------------------------------------------

class FakeText : public ITextElement {
  public:
    void SetText(std::string text) override { shown.push_back(std::move(text)); }
    std::vector<std::string> shown;
};

TEST(CoreUtilsText, SetTxtShowsTheValueAndIgnoresAMissingElement) {
    FakeText label;
    TextExtensions::SetTxt(&label, "1,250<sprite=0>");
    TextExtensions::SetTxt(nullptr, "nobody sees this");
    EXPECT_EQ(label.shown, (std::vector<std::string>{"1,250<sprite=0>"}));
}

TEST(CoreUtilsCompare, IsMeansCompareGivesZero) {
    EXPECT_TRUE(ExtensionMethods::Is(3, 3));
    EXPECT_FALSE(ExtensionMethods::Is(3, 4));
    EXPECT_TRUE(ExtensionMethods::Is(2, 2.0));
    EXPECT_FALSE(ExtensionMethods::Is(std::nan(""), std::nan(""))) << "unordered is not equal";
    EXPECT_TRUE(ExtensionMethods::Is(std::string("till"), std::string("till")));
}

TEST(CoreUtilsCompare, IndexOfFindsTheFirstEqualValue) {
    const std::vector<std::string> queue = {"ann", "bob", "ann"};
    struct Case {
        std::string find;
        int expected;
    };
    // "ann" stands at 0 and 2; the first one counts. A value that is not there gives -1, as does
    // an empty list.
    for (const Case& c : {Case{"ann", 0}, Case{"bob", 1}, Case{"cat", -1}})
        EXPECT_EQ(ExtensionMethods::IndexOf(queue, c.find), c.expected) << c.find;
    EXPECT_EQ(ExtensionMethods::IndexOf(std::vector<int>{}, 1), -1);
    const std::array<int, 3> fixed = {5, 6, 7};
    EXPECT_EQ(ExtensionMethods::IndexOf(fixed, 7), 2);
}

// ---- GameEvent and GameEventListener -----------------------------------------------------

class GameEventTest : public ::testing::Test {
  protected:
    // A listener answering `event`, enabled once its event is set, that logs its name.
    GameEventListener* AddListener(GameEvent* event, const std::string& name) {
        auto* go = scene.CreateGameObject(name);
        // The component would otherwise be enabled on being added, before its event is known. It
        // joins the event that the field holds at the moment of enabling, so the field and the
        // response are set while the object is inactive.
        go->SetActive(false);
        auto* l = go->AddComponent<GameEventListener>();
        l->gameEvent = event;
        l->response.AddListener([this, name] { log.push_back(name); });
        go->SetActive(true);
        return l;
    }
    std::vector<std::string> Raise(GameEvent& e) {
        log.clear();
        e.Raise();
        return log;
    }

    // Members are destroyed in reverse order, so the event goes before the scene and its
    // listeners; at the end of a test the listeners outlive their event, which they have to cope
    // with.
    sv::Scene scene{"t"};
    GameEvent doorbell;
    std::vector<std::string> log;
};

using Names = std::vector<std::string>;

TEST_F(GameEventTest, ListenersAnswerInTheOrderTheyWereEnabled) {
    AddListener(&doorbell, "a");
    AddListener(&doorbell, "b");
    GameEventListener* c = AddListener(&doorbell, "c");
    EXPECT_EQ(Raise(doorbell), (Names{"a", "b", "c"}));
    // Disabling takes c off the list and enabling puts it at the end, where it already was, so d
    // still comes after it.
    c->SetEnabled(false);
    c->SetEnabled(true);
    AddListener(&doorbell, "d");
    EXPECT_EQ(Raise(doorbell), (Names{"a", "b", "c", "d"}));
}

TEST_F(GameEventTest, AddingAListenerTwiceKeepsOneEntry) {
    GameEventListener* a = AddListener(&doorbell, "a");
    // Enabling has already put `a` on the list, so this is the second time; the null on the next
    // line is ignored.
    doorbell.AddListener(a);
    doorbell.AddListener(nullptr);
    EXPECT_EQ(doorbell.listeners().size(), 1u);
    EXPECT_EQ(Raise(doorbell), (Names{"a"}));
}

TEST_F(GameEventTest, DisabledDeactivatedAndDestroyedListenersAreNotCalled) {
    GameEventListener* a = AddListener(&doorbell, "a");
    GameEventListener* b = AddListener(&doorbell, "b");
    GameEventListener* c = AddListener(&doorbell, "c");
    AddListener(&doorbell, "d");
    // Three ways of leaving the list: the component switched off, its object deactivated, its
    // object destroyed. Destruction is completed by ProcessDestroys, so that call comes before the
    // raise.
    a->SetEnabled(false);
    b->gameObject()->SetActive(false);
    scene.Destroy(c->gameObject());
    scene.ProcessDestroys();
    EXPECT_EQ(Raise(doorbell), (Names{"d"}));
    EXPECT_EQ(doorbell.listeners().size(), 1u);
    a->SetEnabled(true);  // re-enabled: back, at the end of the list
    EXPECT_EQ(Raise(doorbell), (Names{"d", "a"}));
}

TEST_F(GameEventTest, RemovingAListenerThatIsNotThereChangesNothing) {
    GameEvent other;
    GameEventListener* a = AddListener(&doorbell, "a");
    AddListener(&doorbell, "b");
    other.RemoveListener(a);
    doorbell.RemoveListener(nullptr);
    EXPECT_EQ(Raise(doorbell), (Names{"a", "b"}));
}

TEST_F(GameEventTest, ListenerLeavesTheEventItJoinedEvenIfTheFieldChanged) {
    GameEvent other;
    GameEventListener* a = AddListener(&doorbell, "a");
    // Changing the field moves nothing by itself: the listener remembers the event it joined and
    // leaves that one when disabled. The new value takes effect at the next enabling.
    a->gameEvent = &other;
    a->SetEnabled(false);
    EXPECT_TRUE(doorbell.listeners().empty());
    a->SetEnabled(true);
    EXPECT_TRUE(doorbell.listeners().empty());
    EXPECT_EQ(Raise(other), (Names{"a"}));
}

TEST_F(GameEventTest, ListenerOutlivingItsEventDisablesSafely) {
    auto shortLived = std::make_unique<GameEvent>();
    GameEventListener* a = AddListener(shortLived.get(), "a");
    shortLived.reset();
    a->SetEnabled(false);  // must not touch the deleted event
    EXPECT_FALSE(a->isActiveAndEnabled());
}

TEST_F(GameEventTest, ListenerWithoutEventWarnsAndAnswersNothing) {
    std::string captured;
    // The log is given a pointer to this local string, so the capture is ended before the string
    // goes out of scope.
    sv::Log::SetCapture(&captured);
    AddListener(nullptr, "lonely");
    sv::Log::SetCapture(nullptr);
    EXPECT_NE(captured.find("lonely"), std::string::npos) << captured;
}

TEST(GameEventScene, SceneFileWiresListenersToTheEventAsset) {
    sv::AssetDatabase assets;
    std::string error;
    ASSERT_TRUE(assets.LoadJson(R"({"assets": [{"type": "GameEvent", "id": "doorbell"}]})",
                                "events.json", &error))
        << error;
    sv::Scene scene("t");
    scene.BeginLoad();
    ASSERT_TRUE(sv::LoadSceneJson(scene, R"({"objects": [
        {"id": "first", "components": [{"type": "GameEventListener",
                                        "fields": {"gameEvent": "doorbell"}}]},
        {"id": "off", "components": [{"type": "GameEventListener", "enabled": false,
                                      "fields": {"gameEvent": "doorbell"}}]},
        {"id": "second", "components": [{"type": "GameEventListener",
                                         "fields": {"gameEvent": "doorbell"}}]}]})",
                                  "events_scene.json", assets, &error))
        << error;
    // By the end of the load the enabled listeners have joined the event, in the order of the
    // scene file.
    scene.FinishLoad();
    auto* doorbell = assets.Get<GameEvent>("doorbell");
    ASSERT_NE(doorbell, nullptr);
    Names log;
    for (const char* id : {"first", "off", "second"}) {
        auto* l = scene.Find(id)->GetComponent<GameEventListener>();
        ASSERT_NE(l, nullptr) << id;
        // Responses can be added after joining, since they are looked up when the event is raised.
        // The component that starts disabled gets one too, so its absence from the result means it
        // was not called.
        l->response.AddListener([&log, id] { log.push_back(id); });
    }
    doorbell->Raise();
    EXPECT_EQ(log, (Names{"first", "second"}));
}

// ---- RandomPointGenerator ----------------------------------------------------------------

class RandomPointTest : public ::testing::Test {
  protected:
    void SetUp() override { sv::Random::SetSource(&seeded_); }
    // Runs before the members are destroyed, so the global source is not left pointing at a dead
    // seeded_.
    void TearDown() override { sv::Random::SetSource(nullptr); }

    // Loads a scene whose object "gen" holds the generator.
    RandomPointGenerator* Load(const std::string& json) {
        std::string error;
        scene.BeginLoad();
        if (!sv::LoadSceneJson(scene, json, "points.json", assets, &error)) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        scene.FinishLoad();
        sv::GameObject* gen = scene.Find("gen");
        return gen ? gen->GetComponent<RandomPointGenerator>() : nullptr;
    }
    sv::SeededRandomSource seeded_{77};
    // Declared before the scene and so destroyed after it, as scene objects may point to assets.
    sv::AssetDatabase assets;
    sv::Scene scene{"t"};
};

TEST_F(RandomPointTest, WithoutAnchorsGivesZeroOrTheAskedPosition) {
    auto* gen = scene.CreateGameObject("gen")->AddComponent<RandomPointGenerator>();
    EXPECT_EQ(gen->SpawnRadius(), 5.0f);
    EXPECT_EQ(gen->GizmosColor(), sv::Color::magenta());
    EXPECT_TRUE(gen->Transforms().empty());
    EXPECT_EQ(gen->GetRandomPosition(false), Vector3::zero());
    EXPECT_EQ(gen->GetRandomPosition(true), Vector3::zero());
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{3, -1, 8}})
        EXPECT_EQ(gen->GetClosestPosition(p), p);
}

TEST_F(RandomPointTest, AwakeAppendsChildrenNotYetListed) {
    // c2 is both listed and a child, so it must not appear twice; "elsewhere" is no child and
    // stays. The listed ones keep their places in front, then c1 and c3 follow in child order.
    RandomPointGenerator* gen = Load(R"({"objects": [
        {"id": "gen", "components": [{"type": "RandomPointGenerator",
                                      "fields": {"_transforms": ["c2", "elsewhere"]}}],
         "children": [{"id": "c1"}, {"id": "c2"}, {"id": "c3"}]},
        {"id": "elsewhere"}]})");
    ASSERT_NE(gen, nullptr);
    std::vector<std::string> names;
    for (sv::Transform* t : gen->Transforms()) names.push_back(t->gameObject()->name());
    EXPECT_EQ(names, (std::vector<std::string>{"c2", "elsewhere", "c1", "c3"}));
}

TEST_F(RandomPointTest, PointsLieWithinTheRadiusOnTheAnchorPlane) {
    // Anchors in world space: (10, 3, -4) and (110, 3, -4); radius 2.
    RandomPointGenerator* gen = Load(R"({"objects": [
        {"id": "gen", "position": [1, 1, 1],
         "components": [{"type": "RandomPointGenerator", "fields": {"_spawnRadius": 2}}],
         "children": [{"id": "near", "position": [9, 2, -5]},
                      {"id": "far", "position": [109, 2, -5]}]}]})");
    ASSERT_NE(gen, nullptr);
    const Vector3 anchors[2] = {{10, 3, -4}, {110, 3, -4}};
    int perAnchor[2] = {0, 0};
    float widest = 0;
    bool quadrant[4] = {};
    constexpr int kDraws = 4000;
    for (int i = 0; i < kDraws; ++i) {
        const Vector3 p = gen->GetRandomPosition();
        // x = 60 lies halfway between the anchors at 10 and 110, and a radius of 2 cannot carry a
        // point across it.
        const int a = p.x < 60 ? 0 : 1;
        ++perAnchor[a];
        const Vector3 d = p - anchors[a];
        ASSERT_FLOAT_EQ(p.y, 3) << "draw " << i;
        const float r = Vector3Extensions::DistanceXZ(p, anchors[a]);
        ASSERT_LE(r, 2.0f + 1e-4f) << "draw " << i;
        widest = std::max(widest, r);
        // Bit 0 is set when x is not below the anchor's, bit 1 when z is not: an offset of x = 0.5
        // and z = -1 gives index 1.
        quadrant[(d.x < 0 ? 0 : 1) + (d.z < 0 ? 0 : 2)] = true;
    }
    EXPECT_GT(widest, 1.8f) << "the points use the whole radius";
    EXPECT_TRUE(quadrant[0] && quadrant[1] && quadrant[2] && quadrant[3]);
    // Even odds give about 2000 draws per anchor; the limit of 1800 is some six standard
    // deviations lower (about 32 each), and the seed is fixed.
    EXPECT_GT(perAnchor[0], kDraws * 0.45);
    EXPECT_GT(perAnchor[1], kDraws * 0.45);
    // Around the closest anchor only, whatever the draw.
    for (int i = 0; i < 200; ++i)
        ASSERT_LE(Vector3Extensions::DistanceXZ(gen->GetClosestPosition({100, 0, 0}), anchors[1]),
                  2.0f + 1e-4f);
}

struct ClosestCase {
    Vector3 query;
    const char* expected;
};

TEST_F(RandomPointTest, ClosestPicksTheNearestAnchorAndTheFirstListedOnTies) {
    // Radius 0 makes the point the anchor itself. "right" is listed before "origin".
    RandomPointGenerator* gen = Load(R"({"objects": [
        {"id": "gen", "components": [{"type": "RandomPointGenerator",
                                      "fields": {"_spawnRadius": 0, "_transforms": ["right"]}}],
         "children": [{"id": "origin", "position": [0, 0, 0]},
                      {"id": "right", "position": [10, 0, 0]},
                      {"id": "high", "position": [0, 10, -20]}]}]})");
    ASSERT_NE(gen, nullptr);
    // Repeats the positions from the scene above and has to change with them. The generator is
    // given no position there, so the children's local positions serve as world positions.
    const std::map<std::string, Vector3> at = {
        {"origin", {0, 0, 0}}, {"right", {10, 0, 0}}, {"high", {0, 10, -20}}};
    // For the query (0, 0, -11), "high" is 10 up and 9 along, squared 181, against 121 for
    // "origin"; without height it would be 81 and win. For (5, 0, 0) both "right" and "origin"
    // give 25, and the earlier entry stays.
    const ClosestCase cases[] = {
        {{12, 0, 0}, "right"},   {{1, 0, 0}, "origin"},
        {{5, 0, 0}, "right"},     // tie: "right" comes first in the list
        {{0, 0, -11}, "origin"},  // "high" is nearer in the ground plane only: height counts
        {{0, 9, -19}, "high"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gen->GetClosestPosition(c.query), at.at(c.expected))
            << "query " << c.query.x << ", " << c.query.y << ", " << c.query.z;
}

}  // namespace
}  // namespace shopvale

// Store stages on a real engine: finishing the last unlocker of a stage opens the next one once,
// its objects grow outward from the player and end exactly where they were placed, the walls of
// the old layout shrink away, a loaded store shows the objects of its level, the navigation
// meshes (real Recast surfaces) are rebuilt after the change so the new area can be walked, and
// bots get spawn points inside the opened part of the store.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/random_point_generator.h"
#include "platform/nav/nav_system.h"
#include "platform/nav/navigation.h"
#include "platform/time.h"
#include "unlock_fixture.h"

namespace shopvale::unlocktest {
namespace {

using namespace std::chrono_literals;

std::string StageJson(const std::string& id, int level, bool unlocked, const std::string& next,
                      const std::string& parameters = "") {
    std::string fields =
        sv::Format(R"("_expansionLevel": {}, "_unlocked": {})", level, unlocked ? "true" : "false");
    if (!next.empty()) fields += R"(, "_nextExpansion": ")" + next + R"(.e")";
    if (!parameters.empty()) fields += R"(, "_parameters": ")" + parameters + R"(")";
    return sv::Format(R"(
    {{ "id": "{0}", "name": "{0}", "persistentId": "{0}", "components": [
        {{ "type": "Expansion", "id": "{0}.e", "fields": {{ {1} }} }} ] }})",
                      id, fields);
}

// A solid box that comes or goes with the stages; its collider sits `lift` above its origin.
std::string LevelObjectJson(const std::string& id, const std::string& stage, sv::Vector3 at,
                            sv::Vector3 size, int disableOn, float lift = 0) {
    return sv::Format(R"(
    {{ "id": "{0}", "name": "{0}", "parent": "{1}", "position": [{2}, {3}, {4}], "components": [
        {{ "type": "BoxCollider", "id": "{0}.col", "fields": {{ "size": [{5}, {6}, {7}], "center": [0, {9}, 0] }} }},
        {{ "type": "LevelObject", "fields": {{ "_disableOnLevel": {8}, "_collider": "{0}.col" }} }} ] }})",
                      id, stage, at.x, at.y, at.z, size.x, size.y, size.z, disableOn, lift);
}

class ExpansionTest : public ::testing::Test {
protected:
    Expansion* Stage(const std::string& id) { return w.Component<Expansion>(id); }
    LevelObject* Object(const std::string& id) { return w.Component<LevelObject>(id); }
    bool Active(const std::string& id) {
        sv::GameObject* go = w.engine.scene().Find(id);
        return go && go->activeInHierarchy();
    }
    LevelObjectManager* Levels() { return LevelObjectManager::I(); }
    // Steps past the start-up window, in which removals happen at once.
    void PastStartup() { w.StepSeconds(2.5); }
    // Pays an unlocker of price 10 with no wait in full and lets it unlock.
    void Finish(const std::string& unlocker) {
        w.UnlockerOf(unlocker)->Pay(10);
        w.Step(2, 0.02f);
    }

    UnlockWorld w;
};

// Two stages open in a row: the level follows, each stage opens once however often it is checked.
TEST_F(ExpansionTest, LastUnlockerOfAStageOpensTheNextStageOnce) {
    w.Load(ManagersJson() + "," + StageJson("stage1", 1, true, "stage2", "p.fast") + "," +
           StageJson("stage2", 2, false, "stage3", "p.fast") + "," +
           StageJson("stage3", 3, false, "", "p.fast") + "," +
           ShelfJson({.id = "a", .definition = "u.10x0", .parent = "stage1"}) + "," +
           ShelfJson({.id = "b", .definition = "u.10x0", .parent = "stage1"}) + "," +
           ShelfJson({.id = "c", .definition = "u.10x0", .parent = "stage2"}) + "," +
           LevelObjectJson("wall1", "stage1", {0, 1, 5}, {10, 2, 0.2f}, 2) + "," +
           LevelObjectJson("counter2", "stage2", {0, 0, 8}, {2, 1, 1}, 0));
    std::vector<int> opened;
    Levels()->NewExpansionUnlocked().AddListener([&](int level) { opened.push_back(level); });
    w.Step(1);
    EXPECT_FALSE(Active("stage2"));
    EXPECT_FALSE(Active("stage3"));
    EXPECT_EQ(Levels()->CurrentLevel(), 0);
    PastStartup();

    Finish("a");
    EXPECT_FALSE(Active("stage2"));  // one unlocker of the stage still locked
    Finish("b");
    EXPECT_TRUE(Active("stage2"));
    EXPECT_EQ(Levels()->CurrentLevel(), 2);
    EXPECT_EQ(opened, std::vector<int>{2});

    // Checking the finished stage again changes nothing.
    Stage("stage1")->OnUnlockerChangedState();
    Stage("stage1")->OnUnlockerChangedState();
    w.StepSeconds(1);
    EXPECT_EQ(opened, std::vector<int>{2});
    EXPECT_EQ(Stage("stage2")->OpenedThisRun(), 1);
    EXPECT_FALSE(Active("wall1"));  // removed at level 2
    EXPECT_TRUE(Active("counter2"));
    EXPECT_EQ(Object("counter2")->transform()->localScale(), sv::Vector3::one());

    Finish("c");
    EXPECT_TRUE(Active("stage3"));
    EXPECT_EQ(Levels()->CurrentLevel(), 3);
    EXPECT_EQ(opened, (std::vector<int>{2, 3}));
    EXPECT_TRUE(Active("counter2"));
}

TEST_F(ExpansionTest, StageWithoutANextStageOpensNothing) {
    w.Load(ManagersJson() + "," + StageJson("stage1", 1, true, "") + "," +
           ShelfJson({.id = "a", .definition = "u.10x0", .parent = "stage1"}));
    PastStartup();
    Finish("a");
    EXPECT_EQ(Levels()->CurrentLevel(), 0);
}

// An object 10 units from the player with the default parameters (1 s per unit, 0.3 s,
// OutElastic) waits 10 s at its bounds' centre, almost invisible, then grows into its place.
TEST_F(ExpansionTest, GrowAnimationWaitsByDistanceAndEndsWherePlaced) {
    w.Load(ManagersJson(0, {0, 0.5f, 0}) + "," + StageJson("stage1", 1, true, "stage2") + "," +
           StageJson("stage2", 2, false, "") + "," +
           ShelfJson({.id = "a", .definition = "u.10x0", .parent = "stage1"}) + "," +
           LevelObjectJson("far", "stage2", {10, 0, 0}, {1, 1, 1}, 0, 0.5f));
    LevelObject* far = Object("far");
    const sv::Vector3 placed{10, 0, 0};
    EXPECT_EQ(far->OriginalPos(), placed);
    EXPECT_EQ(far->Bounds().center, (sv::Vector3{10, 0.5f, 0}));
    PastStartup();

    w.UnlockerOf("a")->Pay(10);
    for (int i = 0; i < 10 && !Active("stage2"); ++i) w.Step(1, 0.02f);
    ASSERT_TRUE(Active("stage2"));
    const double openedAt = sv::Time::time();

    w.StepSeconds(9.9);
    EXPECT_TRUE(far->Animating());
    EXPECT_NEAR(far->transform()->localScale().x, LevelObject::kHiddenScale, 1e-7);
    EXPECT_EQ(far->transform()->position(), (sv::Vector3{10, 0.5f, 0}));
    w.StepSeconds(0.5);
    EXPECT_GT(sv::Time::time() - openedAt, 10.3);
    EXPECT_FALSE(far->Animating());
    EXPECT_EQ(far->transform()->localScale(), sv::Vector3::one());
    EXPECT_EQ(far->transform()->position(), placed);
}

// The walls of the old layout shrink toward their centre and go; a new motion replaces a running
// one.
TEST_F(ExpansionTest, RemovedObjectsShrinkAwayAndDeactivate) {
    w.Load(ManagersJson(0, {0, 0, 0}) + "," + StageJson("stage1", 1, true, "stage2", "p.fast") +
           "," + StageJson("stage2", 2, false, "", "p.fast") + "," +
           ShelfJson({.id = "a", .definition = "u.10x0", .parent = "stage1"}) + "," +
           LevelObjectJson("wall", "stage1", {0, 0, 3}, {6, 2, 0.2f}, 2, 1) + "," +
           LevelObjectJson("keep", "stage1", {0, 0, -3}, {1, 1, 1}, 3));
    PastStartup();
    Finish("a");
    LevelObject* wall = Object("wall");
    EXPECT_TRUE(wall->Animating());
    w.StepSeconds(0.25);
    EXPECT_LT(wall->transform()->localScale().x, 1);
    EXPECT_TRUE(Active("wall"));
    w.StepSeconds(0.3);
    EXPECT_FALSE(Active("wall"));
    EXPECT_NEAR(wall->transform()->localScale().x, LevelObject::kHiddenScale, 1e-7);
    EXPECT_EQ(wall->transform()->position(), (sv::Vector3{0, 1, 3}));
    EXPECT_TRUE(Active("keep"));
}

// A store saved at level 3: what goes at 2 or 3 is gone, what goes at 4 is there.
TEST_F(ExpansionTest, LoadedStoreShowsTheObjectsOfItsLevel) {
    const int64_t paid = TicksOf(DefaultNow() - 1h);
    w.Load(ManagersJson(3) + "," + StageJson("stage1", 1, true, "stage2", "p.fast") + "," +
           StageJson("stage2", 2, true, "stage3", "p.fast") + "," +
           StageJson("stage3", 3, true, "stage4", "p.fast") + "," +
           StageJson("stage4", 4, false, "", "p.fast") + "," +
           ShelfJson({.id = "a",
                      .definition = "u.10x0",
                      .paid = 10,
                      .unlockedAtTicks = paid,
                      .parent = "stage1"}) +
           "," +
           ShelfJson({.id = "b",
                      .definition = "u.10x0",
                      .paid = 10,
                      .unlockedAtTicks = paid,
                      .parent = "stage2"}) +
           "," + ShelfJson({.id = "c", .definition = "u.10x0", .parent = "stage3"}) + "," +
           LevelObjectJson("gone2", "stage1", {0, 0, 1}, {1, 1, 1}, 2) + "," +
           LevelObjectJson("gone3", "stage2", {0, 0, 2}, {1, 1, 1}, 3) + "," +
           LevelObjectJson("stays4", "stage1", {0, 0, 3}, {1, 1, 1}, 4) + "," +
           LevelObjectJson("stays0", "stage2", {0, 0, 4}, {1, 1, 1}, 0) + "," +
           LevelObjectJson("stays4b", "stage3", {0, 0, 5}, {1, 1, 1}, 4));
    std::vector<int> opened;
    Levels()->NewExpansionUnlocked().AddListener([&](int level) { opened.push_back(level); });
    w.StepSeconds(1);
    EXPECT_EQ(Levels()->CurrentLevel(), 3);
    EXPECT_FALSE(Active("gone2"));
    EXPECT_FALSE(Active("gone3"));
    EXPECT_TRUE(Active("stays4"));
    EXPECT_TRUE(Active("stays0"));
    EXPECT_TRUE(Active("stays4b"));
    EXPECT_TRUE(Active("stage3"));
    EXPECT_FALSE(Active("stage4"));
    EXPECT_TRUE(opened.empty());  // the stages opened at start-up, before anyone listened here
    EXPECT_EQ(Stage("stage2")->OpenedThisRun(), 1);
    EXPECT_EQ(Stage("stage3")->OpenedThisRun(), 1);
    EXPECT_EQ(Object("stays0")->transform()->localScale(), sv::Vector3::one());
}

TEST_F(ExpansionTest, ObjectOfALaterStageCannotGoBeforeItsStageCame) {
    w.Load(ManagersJson() + "," + StageJson("stage1", 1, true, "stage3") + "," +
           StageJson("stage3", 3, false, "") + "," +
           LevelObjectJson("early", "stage3", {0, 0, 1}, {1, 1, 1}, 2));
    EXPECT_EQ(Object("early")->DisableOn(), 4);
}

TEST_F(ExpansionTest, SavedStageFlagFollowsTheStage) {
    w.Load(ManagersJson() + "," + StageJson("stage1", 1, true, "stage2") + "," +
           StageJson("stage2", 2, false, "") + "," +
           ShelfJson({.id = "a", .definition = "u.10x0", .parent = "stage1"}));
    EXPECT_FALSE(Stage("stage2")->IsUnlocked());
    PastStartup();
    Finish("a");
    EXPECT_TRUE(Stage("stage2")->IsUnlocked());
    Stage("stage2")->UnlockExpansion(false);
    EXPECT_FALSE(Active("stage2"));
    EXPECT_FALSE(Stage("stage2")->IsUnlocked());
}

TEST(ExpansionSaveTest, OpenedStagesAndTheLevelSurviveARestart) {
    UnlockWorld w;
    auto saves = std::make_unique<sv::AutoSave>(w.dir.path());
    w.engine.AddSystem(saves.get());
    const std::string scene = ManagersJson() + "," +
                              StageJson("stage1", 1, true, "stage2", "p.fast") + "," +
                              StageJson("stage2", 2, false, "", "p.fast") + "," +
                              ShelfJson({.id = "a", .definition = "u.10x0", .parent = "stage1"}) +
                              "," + LevelObjectJson("wall", "stage1", {0, 1, 5}, {10, 2, 0.2f}, 2) +
                              "," + LevelObjectJson("counter2", "stage2", {0, 0, 8}, {2, 1, 1}, 0);
    w.Load(scene);
    w.StepSeconds(2.5);
    w.UnlockerOf("a")->Pay(10);
    w.StepSeconds(1);
    ASSERT_EQ(LevelObjectManager::I()->CurrentLevel(), 2);
    ASSERT_TRUE(saves->SaveNow());

    w.Load(scene);  // the next run
    EXPECT_EQ(LevelObjectManager::I()->CurrentLevel(), 2);
    EXPECT_TRUE(w.Component<Expansion>("stage2")->IsUnlocked());
    w.StepSeconds(1);
    EXPECT_TRUE(w.engine.scene().Find("stage2")->activeInHierarchy());
    EXPECT_FALSE(w.engine.scene().Find("wall")->activeInHierarchy());
    EXPECT_TRUE(w.engine.scene().Find("counter2")->activeInHierarchy());
    EXPECT_EQ(w.UnlockerOf("a")->StateMachine()->stringState(), "UnlockerUnlocked");
    EXPECT_EQ(w.AnalyticsLines("shelfUpgraded"), 1);  // sent in the first run only
    w.engine.RemoveSystem(saves.get());
}

// --- The level and the navigation rebuild -----------------------------------------------------

TEST_F(ExpansionTest, LevelNeverDecreasesButEveryChangeAsksForARebuild) {
    w.Load(ManagersJson(2));
    w.StepSeconds(3.5);  // the start-up rebuild is done
    ASSERT_FALSE(Levels()->NavMeshUpdateRequested());
    Levels()->SetCurrentLevel(1);
    EXPECT_EQ(Levels()->CurrentLevel(), 2);
    EXPECT_TRUE(Levels()->NavMeshUpdateRequested());
    Levels()->SetCurrentLevel(4);
    EXPECT_EQ(Levels()->CurrentLevel(), 4);
}

TEST_F(ExpansionTest, BuyingAShelfAsksForARebuildEvenWhenTheStageStaysOpen) {
    w.Load(ManagersJson() + "," + StageJson("stage1", 1, true, "stage2", "p.fast") + "," +
           StageJson("stage2", 2, false, "", "p.fast") + "," +
           ShelfJson({.id = "a", .definition = "u.10x0", .parent = "stage1"}) + "," +
           ShelfJson({.id = "b", .definition = "u.10x0", .parent = "stage1"}));
    w.StepSeconds(3.5);  // the start-up rebuild is done
    ASSERT_FALSE(Levels()->NavMeshUpdateRequested());
    const int level = Levels()->CurrentLevel();
    Finish("a");  // its collider now stands in the aisle
    EXPECT_EQ(Levels()->CurrentLevel(), level);
    EXPECT_TRUE(Levels()->NavMeshUpdateRequested() || Levels()->NavMeshUpdateInProgress());
    const int rebuilds = Levels()->NavMeshRebuilds();
    w.StepSeconds(3.5);
    EXPECT_EQ(Levels()->NavMeshRebuilds(), rebuilds + 1);
}

TEST_F(ExpansionTest, RequestsDuringTheWaitAreServedByOneRebuild) {
    w.Load(ManagersJson());
    EXPECT_EQ(sv::NavMesh::avoidancePredictionTime(), 2.0f);
    EXPECT_EQ(sv::NavMesh::pathfindingIterationsPerFrame(), 1000);
    w.StepSeconds(1);
    EXPECT_TRUE(Levels()->NavMeshUpdateInProgress());
    Levels()->RequestNavMeshUpdate();
    w.StepSeconds(1);
    Levels()->RequestNavMeshUpdate();
    w.StepSeconds(0.9);
    EXPECT_EQ(Levels()->NavMeshRebuilds(), 0);
    w.StepSeconds(0.2);
    EXPECT_EQ(Levels()->NavMeshRebuilds(), 1);
    EXPECT_EQ(w.LoggedCount("NavMeshWasUpdated"), 1);
    w.StepSeconds(5);
    EXPECT_EQ(Levels()->NavMeshRebuilds(), 1);
    EXPECT_FALSE(Levels()->NavMeshUpdateRequested());
}

// A floor split in two by a wall of the first stage; opening the second stage removes the wall.
class ExpansionNavTest : public ExpansionTest {
protected:
    void LoadStore(const std::string& parameters, sv::Vector3 wallAt) {
        w.Load(
            ManagersJson(0, {-4, 0, 0}) + "," + StageJson("stage1", 1, true, "stage2", parameters) +
            "," + StageJson("stage2", 2, false, "", parameters) + "," +
            ShelfJson(
                {.id = "a", .definition = "u.10x0", .position = {-6, 1, -3}, .parent = "stage1"}) +
            "," +
            R"(
        { "id": "floor", "position": [0, -0.5, 0], "components": [
            { "type": "BoxCollider", "fields": { "size": [40, 1, 8] } } ] },
        { "id": "surface", "components": [
            { "type": "NavMeshSurface", "id": "surface.nav", "fields": { "buildOnStart": false } } ] },)" +
            LevelObjectJson("wall", "stage1", wallAt, {0.4f, 3, 8}, 2, 1.5f));
        surface = w.Component<sv::NavMeshSurface>("surface");
        Levels()->SetSurfaces(surface, surface);
        ASSERT_TRUE(surface->BuildNavMesh());
    }
    bool Walkable() {
        sv::NavMeshPath path;
        return sv::NavMesh::CalculatePath({-8, 0, 0}, {8, 0, 0}, sv::NavMesh::AllAreas, &path, 0) &&
               path.status == sv::NavMeshPath::Status::Complete;
    }
    sv::NavMeshSurface* surface = nullptr;
};

TEST_F(ExpansionNavTest, OpeningAStageRebuildsTheMeshOnceAndOpensTheWay) {
    LoadStore("p.fast", {0, 0, 0});
    w.StepSeconds(3.5);  // the start-up rebuild
    ASSERT_FALSE(Walkable());
    const int rebuilds = Levels()->NavMeshRebuilds();
    const int logged = w.LoggedCount("NavMeshWasUpdated");

    Finish("a");
    w.StepSeconds(2.5);
    EXPECT_FALSE(Active("wall"));
    EXPECT_EQ(Levels()->NavMeshRebuilds(), rebuilds);  // 3 s after the change, not before
    w.StepSeconds(1);
    EXPECT_EQ(Levels()->NavMeshRebuilds(), rebuilds + 1);
    EXPECT_EQ(w.LoggedCount("NavMeshWasUpdated"), logged + 1);
    w.Step(10, 0.02f);  // the background build is swapped in
    EXPECT_TRUE(Walkable());
    w.StepSeconds(5);
    EXPECT_EQ(Levels()->NavMeshRebuilds(), rebuilds + 1);
}

// With a delay of 1 s per unit a wall 8 units away is still standing when the level-up rebuild
// is taken; its removal asks for another, so the way does not stay closed.
TEST_F(ExpansionNavTest, WallThatGoesLateStillOpensTheWay) {
    LoadStore("", {4, 0, 0});
    w.StepSeconds(3.5);
    ASSERT_FALSE(Walkable());
    Finish("a");
    w.StepSeconds(4);
    EXPECT_TRUE(Active("wall"));  // still waiting for its turn
    w.Step(10, 0.02f);
    EXPECT_FALSE(Walkable());
    w.StepSeconds(8);
    EXPECT_FALSE(Active("wall"));
    w.Step(10, 0.02f);
    EXPECT_TRUE(Walkable());
}

// --- Spawn points -----------------------------------------------------------------------------

std::string SpawnStageJson(const std::string& id, int level, sv::Vector3 anchor) {
    return StageJson(id, level, true, "") + sv::Format(R"(,
    {{ "id": "{0}.points", "parent": "{0}", "components": [
        {{ "type": "RandomPointGenerator", "fields": {{ "_spawnRadius": 0 }} }} ],
      "children": [ {{ "id": "{0}.anchor", "position": [{1}, {2}, {3}] }} ] }})",
                                                       id, anchor.x, anchor.y, anchor.z);
}

struct SpawnCase {
    const char* name;
    friend void PrintTo(const SpawnCase& c, std::ostream* os) { *os << c.name; }
    int level;
    std::set<float> xs;  // the anchors that may come out
};

class ExpansionSpawnTest : public ExpansionTest, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(ExpansionSpawnTest, SpawnPointsComeFromOpenedStages) {
    w.Load(ManagersJson(GetParam().level) + "," + SpawnStageJson("s1", 1, {100, 0, 0}) + "," +
           SpawnStageJson("s2", 2, {200, 0, 0}) + "," + SpawnStageJson("s3", 3, {300, 0, 0}));
    ASSERT_EQ(IPreSpawnPoints::Current(), Levels());
    std::set<float> seen;
    for (int i = 0; i < 200; ++i) seen.insert(Levels()->GetRandomPreSpawnPoint().x);
    EXPECT_EQ(seen, GetParam().xs);
}

INSTANTIATE_TEST_SUITE_P(Levels, ExpansionSpawnTest,
                         ::testing::Values(SpawnCase{"LevelZero", 0, {100}},
                                           SpawnCase{"LevelOne", 1, {100}},
                                           SpawnCase{"LevelTwo", 2, {100, 200}},
                                           SpawnCase{"BeyondTheStages", 9, {100, 200, 300}},
                                           SpawnCase{"Negative", -3, {100}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExpansionTest, NoStagesSpawnAtTheOrigin) {
    w.Load(ManagersJson(2));
    EXPECT_EQ(Levels()->GetRandomPreSpawnPoint(), sv::Vector3{});
}

}  // namespace
}  // namespace shopvale::unlocktest

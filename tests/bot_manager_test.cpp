// Bots and their managers on a real navigation mesh: spawning at the spawner or at pre-spawn
// points, the spawn delay, counting with inactive bots, prices and hiring, recycling through the
// pool, the per-frame tick order, the staff stats records, the bot's own destination and shove
// rules, and the small scene utilities (random rotation, wall layout, ray ring).
#include "characters/bot_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "characters/ai_person.h"
#include "characters/my_scene_manager.h"
#include "characters/player.h"
#include "characters/scene_utilities.h"
#include "core/bootstrap_manager.h"
#include "core/random_point_generator.h"
#include "economy/player_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/nav/nav_system.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "platform/pool.h"
#include "platform/random.h"
#include "platform/render/camera.h"

namespace shopvale {
namespace {

// Drives two bot managers, a plain one and a staff one, through a world that the BotWorld fixture
// builds in code: floor, navigation surface, spawner, money, and a prefab whose bots count their
// spawns and ticks. A test typically sets a target count, steps the engine and reads the manager's
// list, its bots' counters or the balance. Game time starts near zero in each test, and the first
// 0.1 s has spawn rules of its own, so the number of frames run before a target is set matters.
// The scene utility tests at the end build their own small engines.
constexpr float kDt = 1.0f / 60.0f;

// One state that counts its ticks and may hand its bot back to the manager mid-tick.
class CountingState : public AIPersonState {
public:
    using AIPersonState::AIPersonState;
    int ticks = 0;
    // Optional: Tick tests it first, because calling an empty std::function throws.
    std::function<void()> onTick;
    void Tick() override {
        ++ticks;
        if (onTick) onTick();
    }
};

class TestBotMachine : public StateMachine {
public:
    AIPerson* bot = nullptr;
    IdleState* idle = nullptr;
    CountingState* busy = nullptr;

protected:
    // The lookup goes by the base class and finds the TestBot next to the machine, so the bot has
    // to be on the object before this runs.
    void SetupStateMachine() override {
        bot = GetComponent<AIPerson>();
        idle = CreateState<IdleState>(bot);
        busy = CreateState<CountingState>(bot);
        // The only transition: a bot leaves idle once it is activated and nothing here leads back,
        // so busy->ticks shows how often an activated bot was ticked.
        At(idle, busy, [this] { return bot->BotActivated(); });
        SetState(idle);
    }
};

class TestBot : public AIPerson {
    SV_COMPONENT(TestBot)
public:
    int spawns = 0;
    WorkerStats stats;
    int statsSet = 0;
    // Counts each time the bot is handed out, first spawn and reuse from the pool alike; the base
    // call has to stay, as it is the bot's real spawn handling.
    void OnSpawn() override {
        ++spawns;
        AIPerson::OnSpawn();
    }
    // Keeps a copy of the record the bot was given, so a test can compare it with the manager's
    // list.
    void SetStats(const WorkerStats& s) {
        stats = s;
        ++statsSet;
    }
    // An unchecked cast, valid because the fixture's prefab gives each bot a TestBotMachine.
    TestBotMachine* Machine() const { return static_cast<TestBotMachine*>(GetStateMachine()); }
};

// The using declarations make inherited members public here, so tests can set the spawn clock and
// the target directly.
class TestBotManager : public BotManager<TestBotManager, TestBot> {
    SV_COMPONENT(TestBotManager)
public:
    using BotManager::_lastSpawned;
    using BotManager::_targetCount;
    using BotManager::randomizeSkin;
};

// Opens up the target and the staff records, so a test can put them in the state a restored save
// would leave.
class TestStaffManager : public StaffBotManager<TestStaffManager, TestBot> {
    SV_COMPONENT(TestStaffManager)
public:
    using BotManager::_targetCount;
    using BotManager::_workerStats;
};

class FixedPreSpawn : public IPreSpawnPoints {
public:
    sv::Vector3 point{-6, 0, -6};
    // Counts the requests, which shows whether a bot came in through a pre-spawn point or through
    // the spawner.
    int asked = 0;
    sv::Vector3 GetRandomPreSpawnPoint() override {
        ++asked;
        return point;
    }
};

// A floor with a navigation surface, the money manager, a spawner and one bot template.
template <class Manager>
class BotWorld : public ::testing::Test {
protected:
    sv::Engine engine;
    sv::SeededRandomSource seeded{7};
    PlayerManager* money = nullptr;
    Manager* manager = nullptr;
    RandomPointGenerator* spawner = nullptr;
    sv::Prefab* prefab = nullptr;

    sv::Scene& scene() { return engine.scene(); }

    BotWorld() {
        sv::Random::SetSource(&seeded);
        sv::Scene& s = scene();
        s.BeginLoad();
        auto* floor = s.CreateGameObject("Floor");
        // The box is 1 high and centred at -0.5, so its top lies at y = 0. It reaches from -15 to
        // 15 on x and z, which takes in both the spawn anchor at (8, 8) and the pre-spawn point at
        // (-6, -6).
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<sv::BoxCollider>()->SetSize({30, 1, 30});
        s.CreateGameObject("Surface")->AddComponent<sv::NavMeshSurface>();
        auto* anchor = s.CreateGameObject("SpawnAnchor");
        anchor->transform()->SetPosition({8, 0, 8});
        auto* spawnObject = s.CreateGameObject("Spawner");
        spawner = spawnObject->AddComponent<RandomPointGenerator>();
        // The anchor is the spawner's child before the load finishes; tests reach it later as the
        // first of the spawner's Transforms().
        anchor->transform()->SetParent(spawnObject->transform());
        prefab = s.AddPrefab(
            std::make_unique<sv::CodePrefab>("Bot", [](sv::Scene& sc, sv::Transform* parent) {
                sv::GameObject* go = sc.CreateGameObject("Bot", parent);
                // The object stays inactive while it is put together, so no component wakes before
                // its neighbours exist. The state machine, for one, looks up the bot when it sets
                // itself up.
                go->SetActive(false);
                go->AddComponent<sv::NavMeshAgent>();
                auto* rb = go->AddComponent<sv::Rigidbody>();
                // The body starts kinematic; the shove test depends on this, as it watches the
                // flag go off and come back.
                rb->SetKinematic(true);
                go->AddComponent<sv::CapsuleCollider>();
                auto* bot = go->AddComponent<TestBot>();
                bot->SetRigidbody(rb);
                go->AddComponent<TestBotMachine>();
                go->SetActive(true);
                return go;
            }));
        auto* managers = s.CreateGameObject("Managers");
        money = managers->AddComponent<PlayerManager>();
        manager = s.CreateGameObject("Bots")->AddComponent<Manager>();
        // Prefab and spawner are set while the scene is still loading, so the manager has both
        // before its start-up runs.
        manager->SetPrefab(prefab);
        manager->SetSpawner(spawner);
        auto* boot = s.CreateGameObject("Bootstrap")->AddComponent<BootstrapManager>();
        // Money is listed ahead of the manager, so PlayerManager is registered by the time the bot
        // manager starts up.
        boot->InitList() = {money, manager};
        s.FinishLoad();
    }
    // Runs before the members are destroyed, so Random never points at a dead source.
    ~BotWorld() override { sv::Random::SetSource(nullptr); }

    // Each step is 1/60 s: 12 steps make 0.2 s of game time.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }
};

using BotManagerTest = BotWorld<TestBotManager>;
using StaffManagerTest = BotWorld<TestStaffManager>;

// --- Counting and prices ---------------------------------------------------------------------

TEST_F(BotManagerTest, PriceTargetAndMaximumFollowTheRules) {
    // The price is the base times the target plus one: 25 * (0 + 1) = 25 and 25 * (3 + 1) = 100.
    manager->SetPricePerCharacter(25);
    struct Case {
        int target;
        float price;
    };
    for (Case c : {Case{0, 25}, Case{3, 100}}) {
        manager->SetBotsCount(c.target);
        EXPECT_FLOAT_EQ(manager->Price(), c.price) << c.target;
    }
    // Negative targets are clamped to zero, and lowering the maximum at zero leaves it there
    // instead of going below.
    manager->SetBotsCount(-3);
    EXPECT_EQ(manager->TargetCount(), 0);
    manager->DecreaseMaxCount();
    EXPECT_EQ(manager->TargetCount(), 0);
    manager->SetBotsCount(2);
    manager->DecreaseMaxCount();
    EXPECT_EQ(manager->TargetCount(), 1);
}

TEST_F(BotManagerTest, HiringPaysOneStepMoreEachTime) {
    manager->SetPricePerCharacter(30);
    money->RemoveMoney(money->CollectedMoney(), {}, false);
    money->AddMoney(100, {}, /*showNotification=*/false, /*earned=*/false);
    const float start = money->CollectedMoney();
    ASSERT_FLOAT_EQ(start, 100);
    EXPECT_TRUE(manager->IncreasePopulation());   // 30
    EXPECT_TRUE(manager->IncreasePopulation());   // 60
    EXPECT_FALSE(manager->IncreasePopulation());  // 90 is more than is left
    EXPECT_EQ(manager->TargetCount(), 2);
    EXPECT_FLOAT_EQ(money->CollectedMoney(), start - 90);
}

TEST_F(BotManagerTest, TheTimerRaisesThePopulation) {
    manager->SetPricePerCharacter(1);
    money->AddMoney(100, {}, /*showNotification=*/false, /*earned=*/false);
    manager->SetSpawnWithTimer(true, 2);
    Steps(int(1.9f / kDt));
    EXPECT_EQ(manager->TargetCount(), 0);
    Steps(int(0.2f / kDt));
    EXPECT_EQ(manager->TargetCount(), 1);
}

// --- Spawning --------------------------------------------------------------------------------

TEST_F(BotManagerTest, BotsSpawnOnTheMeshAtTheSpawnerOneDelayApart) {
    Steps(12);  // past the pre-spawn window
    manager->SetSpawnDelay(0.5f);
    // Starts the delay now, so the first bot is due half a second on and not at once.
    manager->_lastSpawned = float(sv::Time::time());
    manager->SetBotsCount(3);
    std::vector<int> counts;
    // About 1.6 s, just enough for spawns near 0.5, 1.0 and 1.5 s.
    for (int i = 0; i < int(1.6f / kDt); ++i) {
        engine.Step(kDt);
        // Only changes are recorded, so the sequence 0, 1, 2, 3 also rules out two bots in one
        // frame and a count that drops in between.
        if (counts.empty() || counts.back() != manager->BotsCount())
            counts.push_back(manager->BotsCount());
    }
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 2, 3}));
    for (TestBot* bot : manager->Bots()) {
        const sv::Vector3 p = bot->transform()->position();
        // Distance is measured on the floor plane from the anchor at (8, 8), since the spawner
        // picks a random point around it; height is checked apart.
        EXPECT_LT(std::hypot(p.x - 8, p.z - 8), 5.5f);
        EXPECT_NEAR(p.y, 0, 0.25f);
        EXPECT_EQ(bot->transform()->parent(), manager->transform());
        EXPECT_TRUE(bot->BotActivated());
        EXPECT_TRUE(bot->Agent()->isOnNavMesh());
        EXPECT_GE(bot->Machine()->busy->ticks, 1) << "a new bot ticks in its spawn frame";
    }
}

TEST_F(BotManagerTest, BotsHandedOutTogetherDoNotAppearOnTopOfOneAnother) {
    sv::SeededRandomSource seeded(3);
    sv::Random::SetSource(&seeded);
    Steps(12);  // past the pre-spawn window
    manager->SetSpawnDelay(0);
    manager->SetBotsCount(16);
    engine.Step(kDt);  // all sixteen in one frame, none has moved
    ASSERT_EQ(manager->BotsCount(), 16);
    float closest = 1e9f;
    const auto& bots = manager->Bots();
    for (size_t i = 0; i < bots.size(); ++i)
        for (size_t j = i + 1; j < bots.size(); ++j) {
            sv::Vector3 d = bots[i]->transform()->position() - bots[j]->transform()->position();
            d.y = 0;
            closest = std::min(closest, d.Magnitude());
        }
    sv::Random::SetSource(nullptr);
    EXPECT_GE(closest, TestBotManager::kMinSpawnGap);
}

TEST_F(BotManagerTest, FirstBotsAppearAtPreSpawnPointsInsideTheStore) {
    FixedPreSpawn inside;
    // The current provider is process-wide and points at a local, so it has to be unregistered
    // before this test returns.
    IPreSpawnPoints::SetCurrent(&inside);
    manager->SetBotsCount(2);
    // Both bots arrive in this single frame.
    Steps(1);  // game time below 0.1 s
    ASSERT_EQ(manager->BotsCount(), 2);
    for (TestBot* bot : manager->Bots())
        EXPECT_LT(
            std::hypot(bot->transform()->position().x + 6, bot->transform()->position().z + 6),
            0.3f);
    // Together with the frame above that is 13 steps, about 0.22 s, so the early window is over
    // when the third bot is asked for.
    Steps(12);
    manager->SetBotsCount(3);
    Steps(1);
    ASSERT_EQ(manager->BotsCount(), 3);
    const sv::Vector3 late = manager->Bots().back()->transform()->position();
    EXPECT_LT(std::hypot(late.x - 8, late.z - 8), 5.5f) << "later bots come in at the spawner";
    // Two requests for three bots: the late one did not consult the pre-spawn points.
    EXPECT_EQ(inside.asked, 2);
    IPreSpawnPoints::Unregister(&inside);
}

TEST_F(BotManagerTest, NoMeshNearTheSpawnerMeansNoBotAndALogLine) {
    // Moves the anchor 2000 units out, far beyond the 30-unit floor, so a search around it finds
    // no mesh.
    spawner->Transforms().front()->SetPosition({2000, 0, 2000});
    std::string logged;
    // The log writes into this local string, so the capture has to be taken off again before the
    // string goes away.
    sv::Log::SetCapture(&logged);
    manager->SetBotsCount(2);
    Steps(3);
    sv::Log::SetCapture(nullptr);
    EXPECT_EQ(manager->BotsCount(), 0);
    // Three frames ran, so at least one line per frame is expected; a manager that gave up after
    // its first failure would leave fewer.
    EXPECT_GE(std::count(logged.begin(), logged.end(), '\n'), 3)
        << "it should try again every frame: " << logged;
    EXPECT_NE(logged.find("..."), std::string::npos);
    // A missing spawner is another case the manager has to live through: the frame passes and no
    // bot appears.
    manager->SetSpawner(nullptr);
    Steps(1);
    EXPECT_EQ(manager->BotsCount(), 0);
}

TEST_F(BotManagerTest, InactiveBotsRaiseTheMaximumSoReplacementsComeIn) {
    manager->SetBotsCount(2);
    Steps(2);
    ASSERT_EQ(manager->BotsCount(), 2);
    manager->SetInactiveFactor(1.5f);
    manager->ToggleBotActive(false, manager->Bots()[0]);
    // The repeat must not add a second entry. If it did, two inactive bots would raise the limit
    // to 5 and not to 3.
    manager->ToggleBotActive(false, manager->Bots()[0]);  // once only
    EXPECT_EQ(manager->InactiveBots().size(), 1u);
    EXPECT_EQ(manager->BotsMaxCount(), 3);  // 2 + trunc(1.5)
    manager->ToggleBotActive(false, manager->Bots()[1]);
    EXPECT_EQ(manager->BotsMaxCount(), 5);  // 2 + trunc(3.0)
    Steps(1);
    // Inactive bots stay in the list and count, so the two of them plus three newcomers make five,
    // all within one frame.
    EXPECT_EQ(manager->BotsCount(), 5);
    manager->ToggleBotActive(true, manager->Bots()[1]);
    // With one inactive bot left the limit is 2 + trunc(1.5) = 3 again, worked out from the
    // current number and not kept from its peak.
    EXPECT_EQ(manager->BotsMaxCount(), 3);
}

TEST_F(BotManagerTest, ADequeuedBotGoesBackToThePoolAndComesBackFresh) {
    manager->SetBotsCount(1);
    Steps(2);
    ASSERT_EQ(manager->BotsCount(), 1);
    TestBot* bot = manager->Bots()[0];
    const int spawns = bot->spawns;
    manager->SetBotsCount(0);
    // The checks after this run without a frame in between, so the bot must leave the list, go
    // inactive and come off the mesh within the call itself.
    manager->DequeueBot(bot);
    EXPECT_EQ(manager->BotsCount(), 0);
    EXPECT_FALSE(bot->gameObject()->activeInHierarchy());
    EXPECT_FALSE(bot->Agent()->isOnNavMesh());
    // Spoils the bot's state while it lies in the pool, so finding it activated below proves that
    // spawning resets it.
    bot->SetBotActive(false);
    manager->SetBotsCount(1);
    Steps(1);
    ASSERT_EQ(manager->BotsCount(), 1);
    EXPECT_EQ(manager->Bots()[0], bot) << "the pool hands out the returned instance";
    // OnSpawn runs once more for a reused instance, not only for a newly built one.
    EXPECT_EQ(bot->spawns, spawns + 1);
    EXPECT_TRUE(bot->BotActivated());
    EXPECT_TRUE(bot->Agent()->isOnNavMesh());
}

TEST_F(BotManagerTest, ABotRemovedDuringItsTickLetsTheNextOneWaitAFrame) {
    manager->SetBotsCount(3);
    Steps(2);
    ASSERT_EQ(manager->BotsCount(), 3);
    TestBot* first = manager->Bots()[0];
    TestBot* second = manager->Bots()[1];
    TestBot* third = manager->Bots()[2];
    // With the target at 2 the removal leaves the right number, so no replacement joins and
    // disturbs the tick counts.
    manager->SetBotsCount(2);
    first->Machine()->busy->onTick = [&] {
        first->Machine()->busy->onTick = nullptr;
        manager->DequeueBot(first);
    };
    const int secondBefore = second->Machine()->busy->ticks,
              thirdBefore = third->Machine()->busy->ticks;
    // The manager walks its list by index. Slot 0 removes itself, so second moves from slot 1 to
    // slot 0 and third from 2 to 1; the walk goes on at slot 1 and meets third, passing second
    // over for this frame.
    Steps(1);
    EXPECT_EQ(second->Machine()->busy->ticks, secondBefore) << "shifted into the removed slot";
    EXPECT_EQ(third->Machine()->busy->ticks, thirdBefore + 1);
    Steps(1);
    // One tick over the two frames: the skipped frame is not made up for.
    EXPECT_EQ(second->Machine()->busy->ticks, secondBefore + 1);
}

// --- Staff -----------------------------------------------------------------------------------

TEST_F(StaffManagerTest, ASpawnAddsARecordOnlyForABotWithoutOneAndTheBotTakesItsOwn) {
    manager->_workerStats = {WorkerStats{2, 1, true}};  // as restored from a save
    manager->SetBotsCount(2);
    Steps(2);
    ASSERT_EQ(manager->BotsCount(), 2);
    EXPECT_EQ(manager->GetWorkerStats().size(), 2u);  // the saved one, and one for the new bot
    EXPECT_EQ(manager->Bots()[0]->index, 0);
    EXPECT_EQ(manager->Bots()[1]->index, 1);
    EXPECT_EQ(manager->Bots()[0]->stats, (WorkerStats{2, 1, true}));
    EXPECT_EQ(manager->Bots()[1]->stats, WorkerStats{});
    manager->UpdateStats(WorkerStats{1, 1, false}, 1);
    manager->UpdateStats(WorkerStats{9, 9, true}, 7);  // out of range: ignored
    EXPECT_EQ(manager->GetStats(1), (WorkerStats{1, 1, false}));
    EXPECT_EQ(manager->GetStats(7), WorkerStats{});
    EXPECT_EQ(manager->GetStats(-1), WorkerStats{});
    EXPECT_EQ(manager->GetWorkerStats().size(), 2u);
}

TEST_F(StaffManagerTest, StartUpPadsTheRecordsToTheTargetAndLevelsAreLookedUpByIndex) {
    manager->_targetCount = 3;
    manager->_workerStats.clear();
    manager->InitializeStartup_Additional();
    EXPECT_EQ(manager->GetWorkerStats().size(), 3u);
    manager->_workerStats.resize(7);  // what older builds left after a few restarts
    manager->InitializeStartup_Additional();
    EXPECT_EQ(manager->GetWorkerStats().size(), 3u) << "one record per staff member";
    SpeedLevelSO slow, fast;
    fast.SetLevel(1);
    slow.SetNext(&fast);
    manager->MutableSpeedLevels() = {&slow, &fast};
    EXPECT_EQ(manager->GetSpeedLevelSO(0), &slow);
    EXPECT_EQ(manager->GetSpeedLevelSO(1), &fast);
    EXPECT_EQ(manager->GetSpeedLevelSO(2), nullptr);
    EXPECT_EQ(manager->GetSpeedLevelSO(-1), nullptr);
    EXPECT_EQ(manager->GetCapacityLevelSO(0), nullptr);
    EXPECT_FLOAT_EQ(fast.Price(), 50);
}

// --- The bot itself --------------------------------------------------------------------------

TEST_F(BotManagerTest, DestinationsEnableTheAgentWithARandomPriorityAndArrivalsDropIt) {
    manager->SetBotsCount(1);
    Steps(2);
    TestBot* bot = manager->Bots()[0];
    sv::NavMeshAgent* agent = bot->Agent();
    // The priority is random, so the range is tried twenty times: 1 is allowed, the bot's border
    // itself is not.
    for (int round = 0; round < 20; ++round) {
        // SetDestination draws a new priority only when it has to enable the agent, so the agent
        // is switched off before each round.
        agent->SetEnabled(false);
        bot->SetDestination({0, 0, 0});
        EXPECT_TRUE(agent->enabled());
        EXPECT_GE(agent->avoidancePriority(), 1);
        EXPECT_LT(agent->avoidancePriority(), bot->MinAvoidanceBorder());
    }
    EXPECT_EQ(bot->Dest(), (sv::Vector3{0, 0, 0}));
    bot->ReachedDestination();
    EXPECT_EQ(agent->avoidancePriority(), 100);
    bot->SetDestination({5, 0, 5});
    EXPECT_EQ(agent->avoidancePriority(), 100) << "an enabled agent keeps its priority";
    // A path may not exist yet right after the destination is set, so the first frames don't count
    // as arrival. The loop then runs until the path is gone and none is pending, or for at most
    // 600 frames, 10 s.
    for (int i = 0; i < 600 && !(agent->hasPath() == false && !agent->pathPending() && i > 2); ++i)
        Steps(1);
    EXPECT_LT(std::hypot(bot->transform()->position().x - 5, bot->transform()->position().z - 5),
              0.3f);
}

TEST_F(BotManagerTest, APlayerShoveMakesTheBodyPushableForAMoment) {
    manager->SetBotsCount(1);
    Steps(2);
    TestBot* bot = manager->Bots()[0];
    sv::GameObject* playerObject = scene().CreateGameObject("Player");
    playerObject->SetActive(false);  // only its identity matters here
    auto* playerCollider = playerObject->AddComponent<sv::BoxCollider>();
    playerObject->AddComponent<Player>();
    sv::GameObject* crateObject = scene().CreateGameObject("Crate");
    auto* crate = crateObject->AddComponent<sv::BoxCollider>();

    // The callback is called directly, so no real contact is needed. The crate goes first, while
    // the body is still kinematic, to show that an ordinary collider leaves it so.
    bot->OnCollisionEnter(sv::Collision{crate, {}, {}});
    EXPECT_TRUE(bot->Rb()->isKinematic()) << "only the player shoves";
    bot->OnCollisionEnter(sv::Collision{playerCollider, {}, {}});
    EXPECT_FALSE(bot->Rb()->isKinematic());
    // The body is still pushable after about 0.1 s and kinematic again after about 0.2 s, so the
    // moment ends somewhere between the two.
    Steps(int(0.1f / kDt));
    EXPECT_FALSE(bot->Rb()->isKinematic());
    Steps(int(0.1f / kDt));
    EXPECT_TRUE(bot->Rb()->isKinematic());
    EXPECT_FALSE(bot->CollidedWithPlayer());
}

// --- Scene utilities -------------------------------------------------------------------------

TEST(SceneUtilities, RandomRotatorTurnsWithinItsRange) {
    sv::Engine engine;
    sv::SeededRandomSource seeded{3};
    sv::Random::SetSource(&seeded);
    std::vector<float> angles;
    for (int i = 0; i < 20; ++i) {
        sv::GameObject* go = engine.scene().CreateGameObject("Prop");
        // The rotation takes place when the object becomes active, so axis and range have to be
        // set while it is still inactive.
        go->SetActive(false);
        go->AddComponent<RandomRotator>()->SetRotation(sv::Vector3::up(), 30);
        go->SetActive(true);
        // The turn is about the up axis, so forward stays level and atan2(x, z) gives the signed
        // angle back.
        const sv::Vector3 f = go->transform()->forward();
        EXPECT_NEAR(f.y, 0, 1e-4f);
        angles.push_back(std::atan2(f.x, f.z) * sv::mathf::kRad2Deg);
    }
    sv::Random::SetSource(nullptr);
    for (float a : angles) EXPECT_LE(std::fabs(a), 30.01f);
    // The angles may lie anywhere in a 60-degree span; a spread above 10 shows that the props are
    // turned differently, not all by one angle.
    EXPECT_GT(*std::max_element(angles.begin(), angles.end()) -
                  *std::min_element(angles.begin(), angles.end()),
              10);
}

TEST(SceneUtilities, PointToCameraFacesTheScreenEveryFrame) {
    sv::Engine engine;
    sv::GameObject* eye = engine.scene().CreateGameObject("MainCamera");
    eye->AddComponent<sv::Camera>();
    eye->transform()->SetEulerAngles({30, 45, 0});
    auto* label = engine.scene().CreateGameObject("Label")->AddComponent<PointToCamera>();
    engine.Step(kDt);
    // The label takes on the camera's rotation itself, so comparing the two rotations is enough;
    // turning the camera and stepping again shows that it is not done just once.
    EXPECT_LT(sv::Quaternion::Angle(label->transform()->rotation(), eye->transform()->rotation()), 0.01f);
    eye->transform()->SetEulerAngles({10, -80, 0});
    engine.Step(kDt);
    EXPECT_LT(sv::Quaternion::Angle(label->transform()->rotation(), eye->transform()->rotation()), 0.01f);
}

TEST(SceneUtilities, NoWayOutLaysTheFourWallsAroundTheArea) {
    sv::Engine engine;
    sv::Scene& s = engine.scene();
    auto* room = s.CreateGameObject("Room")->AddComponent<NoWayOut>();
    sv::Transform* walls[4];
    for (auto& w : walls) {
        w = s.CreateGameObject("Wall")->transform();
        w->SetParent(room->transform());
    }
    room->SetWalls(walls[0], walls[1], walls[2], walls[3]);
    // An area of 10 by 6, 3 high, with walls 0.5 thick. The walls stand outside the area and
    // overlap at the corners.
    room->SetSize({10, 3, 6}, 0.5f);
    room->OnValidate();
    // The length is 10 + 2 * 0.5 = 11, and the centre lies at 6 / 2 + 0.5 / 2 = 3.25, so the inner
    // face is exactly at 3.
    EXPECT_EQ(walls[0]->localScale(), (sv::Vector3{11, 3, 0.5f}));
    EXPECT_EQ(walls[0]->localPosition(), (sv::Vector3{0, 0, 3.25f}));
    EXPECT_EQ(walls[2]->localPosition(), (sv::Vector3{0, 0, -3.25f}));
    // The side walls work the same way: 6 + 2 * 0.5 = 7 long, centred at 10 / 2 + 0.25 = 5.25.
    EXPECT_EQ(walls[1]->localScale(), (sv::Vector3{0.5f, 3, 7}));
    EXPECT_EQ(walls[1]->localPosition(), (sv::Vector3{5.25f, 0, 0}));
    EXPECT_EQ(walls[3]->localPosition(), (sv::Vector3{-5.25f, 0, 0}));
}

TEST(SceneUtilities, StuckDetectorRingSeesWhatIsCloseAndIgnoresTriggers) {
    sv::Engine engine;
    sv::Scene& s = engine.scene();
    auto* wall = s.CreateGameObject("Wall");
    wall->transform()->SetPosition({0, 0.5f, 0.6f});
    wall->AddComponent<sv::BoxCollider>()->SetSize({4, 1, 0.2f});
    auto* zone = s.CreateGameObject("Zone");
    // Lies across the path of a sideways ray at about the wall's distance, so that ray would
    // report a hit if triggers counted.
    zone->transform()->SetPosition({0.6f, 0.5f, 0});
    auto* trigger = zone->AddComponent<sv::BoxCollider>();
    trigger->SetSize({0.2f, 1, 4});
    trigger->SetTrigger(true);
    auto* detector = s.CreateGameObject("Bot")->AddComponent<StuckDetector>();
    // Four rays, 1 long, starting 0.5 above the object, a quarter turn apart.
    detector->SetRays(4, 1, 0.5f);
    engine.Step(kDt);
    const auto& rays = detector->Rays();
    ASSERT_EQ(rays.size(), 4u);
    EXPECT_TRUE(rays[0].hit);  // forward: the wall
    // The wall is centred at 0.6 and 0.2 thick, so its near face is at 0.5, and a ray that hits
    // ends there.
    EXPECT_NEAR(rays[0].to.z, 0.5f, 0.02f);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_FALSE(rays[i].hit) << i;  // the trigger to the side is ignored
    // A ray that hits nothing ends at its full length, here 1 straight back.
    EXPECT_NEAR(rays[2].to.z, -1, 1e-4f);
    EXPECT_NEAR(rays[0].from.y, 0.5f, 1e-4f);
}

TEST(SceneUtilities, SceneAreasWithoutGeneratorsAnswerSafely) {
    sv::Engine engine;
    auto* areas = engine.scene().CreateGameObject("Scene")->AddComponent<MySceneManager>();
    // With no areas set, the entrance is the zero vector and the checkbox query hands back the
    // position it was given.
    EXPECT_EQ(areas->GetEntrancePos(), sv::Vector3{});
    EXPECT_EQ(areas->GetCheckboxPos({3, 0, 4}), (sv::Vector3{3, 0, 4}));
    auto* exitObject = engine.scene().CreateGameObject("ShopExit");
    auto* anchor = engine.scene().CreateGameObject("Door", exitObject->transform());
    // The door is a child of the exit and in place before the generator is added to it.
    anchor->transform()->SetPosition({10, 0, 0});
    auto* exit = exitObject->AddComponent<RandomPointGenerator>();
    areas->SetAreas(nullptr, nullptr, nullptr, exit);
    // The point is random, so only its distance from the door is checked: up to 5, with a little
    // room for rounding.
    EXPECT_LE(sv::Vector3::Distance(areas->GetShopExit({0, 0, 0}), {10, 0, 0}), 5.01f);
}

}  // namespace
}  // namespace shopvale

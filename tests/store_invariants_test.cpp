// The run's invariants on numbers and movement, checked in process as the headless run does (every
// frame Observe, once a game second Check): a balance or a position that is not a number, and a
// character held still with somewhere to go, on a real navigation mesh. Each case says whether
// the invariant is broken and the summary names it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "simulation/store_checks.h"
#include "economy/player_manager.h"
#include "platform/engine.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"

namespace shopvale {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

constexpr const char* kBank = R"({ "scene": "Bank", "version": 1,
  "objects": [
    { "id": "boot", "components": [ { "type": "BootstrapManager", "fields": { "_initList": ["money"] } } ] },
    { "id": "bank", "components": [ { "type": "PlayerManager", "id": "money" } ] } ] })";

class StoreInvariants : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(engine.LoadSceneJson(kBank, "bank.json", &error)) << error;
        engine.Step(kDt);
        ASSERT_NE(PlayerManager::I(), nullptr);
    }
    // Runs `seconds` of game time the way the headless run checks the store.
    void Run(StoreChecks& checks, float seconds) {
        const int frames = int(seconds * 60.0f + 0.5f);
        for (int i = 1; i <= frames; ++i) {
            engine.Step(kDt);
            checks.Observe();
            if (i % 60 == 0) checks.Check();
        }
    }
    // A floor with a navigation mesh and one character standing on it.
    sv::NavMeshAgent* Walker() {
        sv::GameObject* floor = engine.scene().CreateGameObject("Floor");
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<sv::BoxCollider>()->SetSize({30, 1, 30});
        auto* surface =
            engine.scene().CreateGameObject("Surface")->AddComponent<sv::NavMeshSurface>();
        surface->SetBuildOnStart(false);
        EXPECT_TRUE(surface->BuildNavMesh());
        sv::GameObject* go = engine.scene().CreateGameObject("Shopper");
        go->transform()->SetPosition({-10, 0, 0});
        auto* agent = go->AddComponent<sv::NavMeshAgent>();
        EXPECT_TRUE(agent->isOnNavMesh());
        return agent;
    }
    std::string Violations(const StoreChecks& checks) { return checks.ToSummary().ToJson(); }

    sv::Engine engine;
};

TEST_F(StoreInvariants, NumbersThatAreNotNumbers) {
    struct Case {
        const char* what;
        float balance, earned;
        sv::Vector3 position;
        bool broken;
    };
    const Case cases[] = {
        {"all real", 80, 10, {1, 2, 3}, false},
        {"a NaN balance", kNaN, 10, {1, 2, 3}, true},
        {"NaN earnings", 80, kNaN, {1, 2, 3}, true},
        {"a NaN position", 80, 10, {1, kNaN, 3}, true},
        {"infinity is a number (the other checks judge it)", 80, 10, {1e30f, 2, 3}, false},
    };
    for (const Case& c : cases) {
        // A fresh store each time: the balance shown follows the balance, NaN too.
        engine.LoadSceneJson(kBank, "bank.json", nullptr);
        engine.Step(kDt);
        sv::GameObject* crate = engine.scene().CreateGameObject("Crate");
        sv::GameObject* apple = engine.scene().CreateGameObject("Apple", crate->transform());
        PlayerManager::I()->RestoreMoney(c.balance, c.earned);
        apple->transform()->SetLocalPosition(c.position);
        StoreChecks checks(engine);
        Run(checks, 2);
        EXPECT_EQ(checks.numbers().ok(), !c.broken) << c.what << "\n" << Violations(checks);
        EXPECT_EQ(checks.allOk(), !c.broken) << c.what << "\n" << Violations(checks);
        EXPECT_EQ(checks.ToSummary().ToJson().find("numbers_are_numbers") != std::string::npos,
                  c.broken)
            << c.what;
        if (c.broken && std::isnan(c.position.y))
            EXPECT_NE(checks.numbers().first.find("'Apple'"), std::string::npos)
                << checks.numbers().first;
    }
}

TEST_F(StoreInvariants, ACharacterHeldStillWithADestination) {
    struct Case {
        const char* what;
        float heldSeconds;
        bool hasDestination;
        bool broken;
    };
    const Case cases[] = {
        {"held still 59 s on its way", 59, true, false},
        {"held still 61 s on its way", 61, true, true},
        {"standing 61 s with nowhere to go", 61, false, false},
    };
    for (const Case& c : cases) {
        engine.LoadSceneJson(kBank, "bank.json", nullptr);
        engine.Step(kDt);
        sv::NavMeshAgent* agent = Walker();
        const float speed = agent->speed();
        StoreChecks checks(engine);
        Run(checks, 1);
        agent->SetSpeed(0);  // it has a path but cannot take a step
        if (c.hasDestination) ASSERT_TRUE(agent->SetDestination({10, 0, 0})) << c.what;
        Run(checks, c.heldSeconds);
        EXPECT_EQ(checks.stuck().ok(), !c.broken) << c.what << "\n" << Violations(checks);
        EXPECT_EQ(checks.allOk(), !c.broken) << c.what << "\n" << Violations(checks);
        if (c.broken)
            EXPECT_NE(checks.stuck().first.find("'Shopper'"), std::string::npos)
                << checks.stuck().first;

        // Let go, it walks on and arrives: no new violation.
        const uint64_t before = checks.stuck().violations;
        agent->SetSpeed(speed);
        Run(checks, 70);
        EXPECT_EQ(checks.stuck().violations, before) << c.what << "\n" << Violations(checks);
        if (c.hasDestination)
            EXPECT_LT(std::fabs(agent->transform()->position().x - 10), 0.5f) << c.what;
    }
}

}  // namespace
}  // namespace shopvale

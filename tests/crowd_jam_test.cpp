// Crowds that jam. Characters of the same importance that all give way to each other can hold
// each other still for good: every way out looks like a collision to each of them. In a long game
// thieves on their way in (every one at priority 100 since an earlier visit) froze so at the
// shoppers' spawn point, and the clump grew by one with every thief sent in after them, and with
// it the touching trigger pairs the physics delivers every step. The navigation lets a held
// agent push on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/engine.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"

namespace shopvale::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;

float FlatDistance(sv::Vector3 a, float x, float z) {
    const float dx = a.x - x, dz = a.z - z;
    return std::sqrt(dx * dx + dz * dz);
}

class CrowdJam : public ::testing::Test {
protected:
    sv::Engine engine;
};

// Two of the same importance meeting head-on in a passage one person wide: each gives way to
// the other, and neither has room to step aside.
TEST_F(CrowdJam, HeadOnInANarrowPassageBothGetThrough) {
    auto box = [&](const char* name, sv::Vector3 at, sv::Vector3 size) {
        sv::GameObject* go = engine.scene().CreateGameObject(name);
        go->transform()->SetPosition(at);
        go->AddComponent<sv::BoxCollider>()->SetSize(size);
    };
    box("Floor", {0, -0.5f, 0}, {20, 1, 6});
    box("WallNorth", {0, 1, 1.05f}, {12, 2, 1});
    box("WallSouth", {0, 1, -1.05f}, {12, 2, 1});
    auto* surface = engine.scene().CreateGameObject("Surface")->AddComponent<sv::NavMeshSurface>();
    surface->SetAgentRadius(0.3f);
    surface->SetBuildOnStart(false);
    ASSERT_TRUE(surface->BuildNavMesh());
    std::vector<sv::NavMeshAgent*> agents;
    for (float side : {-1.0f, 1.0f}) {
        sv::GameObject* go = engine.scene().CreateGameObject("Walker");
        go->transform()->SetPosition({side * 3, 0, 0});
        auto* a = go->AddComponent<sv::NavMeshAgent>();
        a->SetRadius(0.3f);
        a->SetSpeed(3.5f);
        a->SetAcceleration(12);
        a->SetStoppingDistance(0.2f);
        a->SetAvoidancePriority(100);
        ASSERT_TRUE(a->SetDestination({-side * 8, 0, 0}));
        agents.push_back(a);
    }
    for (int i = 0; i < int(20 / kDt); ++i) engine.Step(kDt);
    EXPECT_LT(FlatDistance(agents[0]->transform()->position(), 8, 0), 1.0f);
    EXPECT_LT(FlatDistance(agents[1]->transform()->position(), -8, 0), 1.0f);
}

// Two walkers already shoulder to shoulder, each walking straight at the other toward a point
// behind it: touching, so neither steers around the other, and the crowd pushes them apart
// exactly as hard as they press on, along the line they both walk. In the store two shoppers
// rounding one shelf corner from opposite sides met so and stood pressing for minutes.
TEST_F(CrowdJam, TouchingHeadOnInTheOpenBothGetThrough) {
    sv::GameObject* floor = engine.scene().CreateGameObject("Floor");
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->AddComponent<sv::BoxCollider>()->SetSize({24, 1, 8});
    auto* surface = engine.scene().CreateGameObject("Surface")->AddComponent<sv::NavMeshSurface>();
    surface->SetAgentRadius(0.3f);
    surface->SetBuildOnStart(false);
    ASSERT_TRUE(surface->BuildNavMesh());
    std::vector<sv::NavMeshAgent*> agents;
    for (float side : {-1.0f, 1.0f}) {
        sv::GameObject* go = engine.scene().CreateGameObject("Walker");
        go->transform()->SetPosition({side * 0.295f, 0, 0});
        auto* a = go->AddComponent<sv::NavMeshAgent>();
        a->SetRadius(0.3f);
        a->SetSpeed(3.5f);
        a->SetAcceleration(8);
        a->SetStoppingDistance(0.2f);
        a->SetAvoidancePriority(100);
        ASSERT_TRUE(a->SetDestination({-side * 8, 0, 0}));
        agents.push_back(a);
    }
    for (int i = 0; i < int(20 / kDt); ++i) engine.Step(kDt);
    EXPECT_LT(FlatDistance(agents[0]->transform()->position(), 8, 0), 1.0f)
        << agents[0]->transform()->position().x;
    EXPECT_LT(FlatDistance(agents[1]->transform()->position(), -8, 0), 1.0f)
        << agents[1]->transform()->position().x;
}

// Two shelves with a gap one person wide between them, as the store's rows have, and two walkers
// who met in it touching, one going in and one coming out: neither has room to step aside.
TEST_F(CrowdJam, MeetingInAOnePersonGapBetweenShelvesBothGetThrough) {
    auto box = [&](const char* name, sv::Vector3 at, sv::Vector3 size) {
        sv::GameObject* go = engine.scene().CreateGameObject(name);
        go->transform()->SetPosition(at);
        go->AddComponent<sv::BoxCollider>()->SetSize(size);
    };
    box("Floor", {0, -0.5f, 0}, {24, 1, 16});
    box("ShelfWest", {2, 0.82f, 3.5f}, {2.4f, 1.64f, 0.6f});
    box("ShelfEast", {5.5f, 0.82f, 3.5f}, {2.4f, 1.64f, 0.6f});
    auto* surface = engine.scene().CreateGameObject("Surface")->AddComponent<sv::NavMeshSurface>();
    surface->SetAgentRadius(0.3f);
    surface->SetBuildOnStart(false);
    ASSERT_TRUE(surface->BuildNavMesh());
    struct Walk {
        sv::Vector3 from, to;
    };
    const Walk walks[] = {{{3.75f, 0, 3.205f}, {3.75f, 0, 7}}, {{3.75f, 0, 3.795f}, {3.75f, 0, 0}}};
    std::vector<sv::NavMeshAgent*> agents;
    for (const Walk& w : walks) {
        sv::GameObject* go = engine.scene().CreateGameObject("Walker");
        go->transform()->SetPosition(w.from);
        auto* a = go->AddComponent<sv::NavMeshAgent>();
        a->SetRadius(0.3f);
        a->SetSpeed(3.5f);
        a->SetAcceleration(8);
        a->SetStoppingDistance(0.2f);
        a->SetAvoidancePriority(100);
        ASSERT_TRUE(a->SetDestination(w.to));
        agents.push_back(a);
    }
    for (int i = 0; i < int(30 / kDt); ++i) engine.Step(kDt);
    for (size_t i = 0; i < agents.size(); ++i) {
        const sv::Vector3 p = agents[i]->transform()->position();
        EXPECT_LT(FlatDistance(p, walks[i].to.x, walks[i].to.z), 1.0f) << p.x << ", " << p.z;
    }
}

}  // namespace
}  // namespace shopvale::test

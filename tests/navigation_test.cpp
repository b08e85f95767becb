// Navigation on real Recast meshes built from small scenes: paths around obstacles, arrival within
// the stopping distance, avoidance by priority, disabled agents, nearest-point queries with radius
// and area mask, background rebuilds that open new ways and keep the agents, rebuilds requested
// during a rebuild, the per-frame search budget, bad content and the steady-state allocation
// budget of a walking crowd, and the crowd's step beside the physics: what the fixed steps see of
// the agents, and tracks that do not depend on the thread the crowd stepped on.
#include "platform/nav/navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/nav/crowd_stepper.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/physics.h"
#include "case_names.h"

namespace {

using sv::BoxCollider;
using sv::GameObject;
using sv::NavMesh;
using sv::NavMeshAgent;
using sv::NavMeshHit;
using sv::NavMeshModifier;
using sv::NavMeshPath;
using sv::NavMeshSurface;
using sv::Vector3;

// Builds small worlds from box colliders, bakes walkable meshes from them and steps the engine at
// 60 frames a second to watch agents walk, or puts path and nearest-point queries to the mesh
// directly. NavTest holds the building helpers, and the other fixtures add parameters or a
// ready-made room to it. Order matters: a build reads the colliders as they are when it begins, so
// the scene is changed first and the build asked for afterwards. BuildNavMesh has its mesh ready
// on return, while UpdateNavMesh works in the background and its mesh comes in on a later frame or
// through FinishBuilds.
constexpr float kDt = 1.0f / 60.0f;

// Distance on the ground only. Height is left out because the mesh surface may lie a little off
// the floor, which would blur the arrival checks.
float Flat(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// An engine with helpers that build a store floor, walls and agents in code.
class NavTest : public ::testing::Test {
protected:
    sv::Engine engine;
    // Both references point into `engine` and must stay declared after it, since members are
    // initialised in the order of their declaration.
    sv::Scene& scene = engine.scene();
    sv::NavigationSystem& nav = engine.navigation();

    // A solid box with its centre at `centre` and full extents `size`.
    GameObject* Box(const char* name, Vector3 centre, Vector3 size) {
        GameObject* go = scene.CreateGameObject(name);
        go->transform()->SetPosition(centre);
        go->AddComponent<BoxCollider>()->SetSize(size);
        return go;
    }
    // A floor whose top is at y = 0.
    GameObject* Floor(Vector3 centre, float sizeX, float sizeZ) {
        // The slab is one unit thick and lowered by half of that, so `centre.y` is the height of
        // its top: a floor made at y = -5 has its top at -5.
        return Box("Floor", centre + Vector3{0, -0.5f, 0}, {sizeX, 1, sizeZ});
    }
    // Building at start is switched off so that a test decides when the mesh is made; otherwise
    // the first step could build one behind its back. Type 0 is the one new agents use.
    NavMeshSurface* Surface(int agentType = 0) {
        auto* s = scene.CreateGameObject("Surface")->AddComponent<NavMeshSurface>();
        s->SetAgentTypeID(agentType);
        s->SetBuildOnStart(false);
        return s;
    }
    // The position is set before the agent is added, so the agent joins the mesh at its own place
    // and can take a destination without a step in between.
    NavMeshAgent* Agent(const char* name, Vector3 at) {
        GameObject* go = scene.CreateGameObject(name);
        go->transform()->SetPosition(at);
        return go->AddComponent<NavMeshAgent>();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }
    // Steps until the agent has stopped following a path (or the time runs out).
    void WalkUntilStopped(NavMeshAgent* a, float seconds, std::vector<Vector3>* track = nullptr) {
        // Running out of time is not reported, so callers have to check the position or the path
        // afterwards.
        for (int i = 0; i < int(seconds / kDt); ++i) {
            engine.Step(kDt);
            if (track) track->push_back(a->transform()->position());
            // Both conditions are needed. Right after SetDestination the search is pending and
            // there is no path yet, so testing hasPath alone could end the walk before it began.
            if (!a->pathPending() && !a->hasPath()) return;
        }
    }
};

// --- Paths ---------------------------------------------------------------------------------------

TEST_F(NavTest, AgentWalksAroundAWallToItsDestination) {
    Floor({0, 0, 0}, 20, 20);
    Box("Wall", {0, 1, 0}, {1, 2, 12});  // x in [-0.5, 0.5], z in [-6, 6]
    NavMeshSurface* surface = Surface();
    ASSERT_TRUE(surface->BuildNavMesh());
    EXPECT_GT(surface->polygonCount(), 0);

    NavMeshPath path;
    // Asks the mesh without any agent, so a bad route can be told apart from bad steering in the
    // walk below.
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, &path));
    EXPECT_EQ(path.status, NavMeshPath::Status::Complete);
    ASSERT_GE(path.corners.size(), 3u);  // it must turn at the wall's end
    // The wall ends at z = 6 and -6, so a route that goes round it must have a corner at least
    // that far out. The absolute value accepts either end.
    float widest = 0;
    for (Vector3 c : path.corners) widest = std::max(widest, std::fabs(c.z));
    EXPECT_GE(widest, 6.0f);

    NavMeshAgent* agent = Agent("Shopper", {-5, 0, 0});
    ASSERT_TRUE(agent->isOnNavMesh());
    ASSERT_TRUE(agent->SetDestination({5, 0, 0}));
    std::vector<Vector3> track;
    WalkUntilStopped(agent, 30, &track);
    EXPECT_LT(Flat(agent->transform()->position(), {5, 0, 0}), 0.2f);
    float farthest = 0;
    // dx and dz say how far the point lies outside the wall's footprint along each axis, zero when
    // within its span, so their hypotenuse is the distance to the wall. A point at (0.9, 6.3)
    // gives 0.4 and 0.3, hence 0.5.
    for (Vector3 p : track) {
        // Clear of the wall by most of its radius (the mesh's corners are cut a little).
        const float dx = std::max(std::fabs(p.x) - 0.5f, 0.0f),
                    dz = std::max(std::fabs(p.z) - 6.0f, 0.0f);
        EXPECT_GT(std::hypot(dx, dz), 0.3f)
            << "walked into the wall at (" << p.x << ", " << p.z << ")";
        farthest = std::max(farthest, std::fabs(p.z));
    }
    // Confirms that the agent really went round an end, which the clearance check alone would not
    // show for one that never reached the wall.
    EXPECT_GE(farthest, 6.0f);
}

// --- Arrival -------------------------------------------------------------------------------------

class StoppingDistance : public NavTest, public ::testing::WithParamInterface<float> {};

TEST_P(StoppingDistance, AgentStopsWithinItAndStays) {
    const float stop = GetParam();
    Floor({0, 0, 0}, 24, 8);
    ASSERT_TRUE(Surface()->BuildNavMesh());
    NavMeshAgent* agent = Agent("Shopper", {-8, 0, 0});
    agent->SetStoppingDistance(stop);
    const Vector3 target{8, 0, 0};
    ASSERT_TRUE(agent->SetDestination(target));
    WalkUntilStopped(agent, 20);
    // Tells a real stop from a walk that merely ran out of its 20 seconds.
    ASSERT_FALSE(agent->hasPath());
    const Vector3 stoppedAt = agent->transform()->position();
    const float d = Flat(stoppedAt, target);
    // With a stopping distance of 3 the agent must end between 2.4 and 3.1 from the target. With 0
    // the lower bound is negative and only the upper one counts.
    EXPECT_LE(d, stop + 0.1f);
    EXPECT_GE(d, stop - 0.6f) << "walked on past the stopping distance";
    // Two more seconds show that the stop lasts: neither leftover speed nor a new search may carry
    // the agent closer.
    Steps(120);
    EXPECT_LT(Flat(agent->transform()->position(), stoppedAt), 0.01f)
        << "kept sliding after the stop";
    EXPECT_LT(agent->velocity().Magnitude(), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Navigation, StoppingDistance, ::testing::Values(0.0f, 1.0f, 3.0f),
                         [](const auto& info) { return shopvale::test::CaseName("Stop", info.param); });

// The walk runs straight along +z, so the z part of the forward vector is the cosine of the error
// in heading; 0.95 allows about 18 degrees.
TEST_F(NavTest, AgentTurnsToFaceWhereItWalks) {
    Floor({0, 0, 0}, 20, 20);
    ASSERT_TRUE(Surface()->BuildNavMesh());
    NavMeshAgent* agent = Agent("Shopper", {0, 0, -6});
    ASSERT_TRUE(agent->SetDestination({0, 0, 6}));
    Steps(120);
    const Vector3 facing = agent->transform()->forward();
    EXPECT_GT(facing.z, 0.95f);
}

// --- Avoidance -----------------------------------------------------------------------------------

struct PriorityCase {
    int first, second;  // priorities of the agents walking east and west
};

class AvoidancePriority : public NavTest, public ::testing::WithParamInterface<PriorityCase> {};

// Two agents meet head-on in an aisle: the less important one (higher number) steps aside.
TEST_P(AvoidancePriority, TheLessImportantAgentGivesWay) {
    const PriorityCase c = GetParam();
    Floor({0, 0, 0}, 30, 5);
    ASSERT_TRUE(Surface()->BuildNavMesh());
    NavMeshAgent* east = Agent("East", {-10, 0, 0});
    NavMeshAgent* west = Agent("West", {10, 0, 0});
    east->SetAvoidancePriority(c.first);
    west->SetAvoidancePriority(c.second);
    // Each agent heads for the other's starting point along z = 0, so they must meet, and the
    // absolute z of either is exactly how far it stepped aside.
    ASSERT_TRUE(east->SetDestination({10, 0, 0}));
    ASSERT_TRUE(west->SetDestination({-10, 0, 0}));
    // The agents start 20 apart, so 100 is larger than any gap they can have and the first frame
    // replaces it.
    float eastAside = 0, westAside = 0, closest = 100;
    // A fixed 15 seconds instead of WalkUntilStopped, because both agents have to finish and the
    // passing must be observed to its end.
    for (int i = 0; i < 60 * 15; ++i) {
        engine.Step(kDt);
        const Vector3 e = east->transform()->position(), w = west->transform()->position();
        eastAside = std::max(eastAside, std::fabs(e.z));
        westAside = std::max(westAside, std::fabs(w.z));
        closest = std::min(closest, Flat(e, w));
    }
    EXPECT_LT(Flat(east->transform()->position(), {10, 0, 0}), 0.3f);
    EXPECT_LT(Flat(west->transform()->position(), {-10, 0, 0}), 0.3f);
    EXPECT_GT(closest, 0.6f) << "they walked into each other";
    // Comparing the two sidesteps shows who gave way; the 0.2 limit adds that the more important
    // one hardly moved off its line.
    if (c.first < c.second) {
        EXPECT_LT(eastAside, westAside);
        EXPECT_LT(eastAside, 0.2f) << "the important agent should keep its line";
    } else {
        EXPECT_LT(westAside, eastAside);
        EXPECT_LT(westAside, 0.2f) << "the important agent should keep its line";
    }
}

// Standing agents sample no avoidance velocities (the crowd's costliest part); a walker still
// steers around them, and each samples again as soon as it walks.
TEST_F(NavTest, OnlyWalkingAgentsSampleAvoidance) {
    Floor({0, 0, 0}, 30, 5);
    ASSERT_TRUE(Surface()->BuildNavMesh());
    // Within sight of each other: a walker would give way to either.
    NavMeshAgent* standing = Agent("Standing", {0, 0, 0});
    NavMeshAgent* other = Agent("Other", {2, 0, 1.5f});
    NavMeshAgent* walker = Agent("Walker", {-3, 0, 0});
    Steps(5);
    EXPECT_EQ(nav.avoidingAgents(), 0u) << "nobody walks";
    ASSERT_TRUE(walker->SetDestination({10, 0, 0}));
    Steps(3);
    EXPECT_EQ(nav.avoidingAgents(), 1u) << "the walker, near the others";
    float closest = 100;
    for (int i = 0; i < 60 * 10 && (walker->pathPending() || walker->hasPath()); ++i) {
        engine.Step(kDt);
        closest = std::min(closest, Flat(walker->transform()->position(), standing->transform()->position()));
    }
    EXPECT_LT(Flat(walker->transform()->position(), {10, 0, 0}), 0.3f);
    EXPECT_GT(closest, 0.6f) << "walked into the one standing";
    Steps(2);
    EXPECT_EQ(nav.avoidingAgents(), 0u) << "arrived: it stands";
    ASSERT_TRUE(other->SetDestination({-5, 0, 1.5f}));
    Steps(3);
    EXPECT_EQ(nav.avoidingAgents(), 1u) << "the other one, passing the one standing";
}

INSTANTIATE_TEST_SUITE_P(Navigation, AvoidancePriority,
                         ::testing::Values(PriorityCase{10, 90}, PriorityCase{90, 10},
                                           PriorityCase{1, 100}),
    [](const auto& info) {
                             return shopvale::test::CaseName("East", info.param.first, "West", info.param.second);
                         });

// --- Enable and disable --------------------------------------------------------------------------

struct DisableCase {
    const char* name;
    bool deactivateObject;  // else the agent component is disabled
};

class DisabledAgent : public NavTest, public ::testing::WithParamInterface<DisableCase> {};

// Switching off the component and switching off its object must act alike: the agent leaves the
// mesh, refuses destinations, and comes back without its old path.
TEST_P(DisabledAgent, DoesNotMoveAndStartsAfreshWhenEnabled) {
    Floor({0, 0, 0}, 30, 6);
    ASSERT_TRUE(Surface()->BuildNavMesh());
    NavMeshAgent* agent = Agent("Worker", {-10, 0, 0});
    ASSERT_TRUE(agent->SetDestination({10, 0, 0}));
    // Half a second of walking makes sure there is a path under way to be dropped; the check on
    // `held.x` confirms that the agent had set off.
    Steps(30);
    auto off = [&](bool value) {
        if (GetParam().deactivateObject)
            agent->gameObject()->SetActive(!value);
        else
            agent->SetEnabled(!value);
    };
    off(true);
    const Vector3 held = agent->transform()->position();
    EXPECT_GT(held.x, -9.9f);
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->SetDestination({10, 0, 0}));
    Steps(120);
    // Exact equality is meant here: a disabled agent must not be touched at all, not even by a
    // tiny correction onto the mesh.
    EXPECT_EQ(agent->transform()->position(), held);

    off(false);
    // No step lies between enabling and this check, so the agent has to rejoin the mesh during the
    // call itself.
    EXPECT_TRUE(agent->isOnNavMesh());
    Steps(60);
    EXPECT_LT(Flat(agent->transform()->position(), held), 0.05f)
        << "an enabled agent forgets its old path";
    ASSERT_TRUE(agent->SetDestination({10, 0, 0}));
    WalkUntilStopped(agent, 20);
    EXPECT_LT(Flat(agent->transform()->position(), {10, 0, 0}), 0.2f);
}

// The last argument names each case after its `name` field, so those names must be unique and made
// of letters, digits or underscores, as the test framework demands.
INSTANTIATE_TEST_SUITE_P(Navigation, DisabledAgent,
                         ::testing::Values(DisableCase{"component", false},
                                           DisableCase{"object", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavTest, MovingTheCharacterTakesItsAgentAlong) {
    Floor({0, 0, 0}, 20, 20);
    ASSERT_TRUE(Surface()->BuildNavMesh());
    NavMeshAgent* agent = Agent("Thief", {-6, 0, -6});
    ASSERT_TRUE(agent->SetDestination({6, 0, -6}));
    Steps(10);
    agent->transform()->SetPosition({0, 0, 6});  // as the pool does when it hands out a bot
    // One step is enough to see which side wins: the agent must take over the new position of the
    // transform and not write its own old one back.
    Steps(1);
    EXPECT_LT(Flat(agent->transform()->position(), {0, 0, 6}), 0.2f);
    // No new destination is given, so the walk also shows that the old one survives the jump and
    // is routed afresh from the new place.
    WalkUntilStopped(agent, 20);
    EXPECT_LT(Flat(agent->transform()->position(), {6, 0, -6}), 0.2f);
}

// --- Nearest point -------------------------------------------------------------------------------

struct SampleCase {
    const char* name;
    Vector3 source;
    float radius;
    // One bit for each area number: a point counts only if the bit of its area is set.
    int mask;
    bool hit;
    float x;  // expected x of the point found (ignored when no hit)
    int area;
};

class SamplePosition : public NavTest, public ::testing::WithParamInterface<SampleCase> {};

// Floor x in [-5, 5] (walkable) and a patch x in [5, 9] of area 3; the mesh keeps 0.5 from edges.
TEST_P(SamplePosition, FindsTheNearestPointWithinTheRadiusAndMask) {
    const SampleCase c = GetParam();
    Floor({0, 0, 0}, 10, 10);
    // Centred at 7 and 4 wide, the patch touches the first floor at x = 5, so the two areas form
    // one continuous ground.
    GameObject* patch = Floor({7, 0, 0}, 4, 10);
    auto* mod = patch->AddComponent<NavMeshModifier>();
    mod->overrideArea = true;
    mod->area = 3;
    ASSERT_TRUE(Surface()->BuildNavMesh());
    NavMeshHit hit;
    EXPECT_EQ(NavMesh::SamplePosition(c.source, &hit, c.radius, c.mask), c.hit);
    // The flag inside the result has to agree with the return value, also on a miss, since callers
    // may look at either.
    EXPECT_EQ(hit.hit, c.hit);
    if (!c.hit) return;
    EXPECT_NEAR(hit.position.x, c.x, 0.25f);
    EXPECT_NEAR(hit.position.y, 0.0f, 0.25f);
    EXPECT_EQ(hit.area, c.area);
    // The distance is measured in all three dimensions: from (0, 0.3, 0) down to the floor it is
    // about 0.3, not zero.
    EXPECT_NEAR(hit.distance, (hit.position - c.source).Magnitude(), 1e-4f);
    EXPECT_LE(hit.distance, c.radius);
}

// Area 0 is the plain walkable one, so its mask is bit 0. The patch of area 3 would need bit 3 and
// is left out.
constexpr int kWalkableOnly = 1 << 0;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The radii come in pairs around the true distance. From x = -6 the mesh begins 1.5 away at -4.5,
// found with radius 2 and missed with 1. From x = 7 the plain floor begins 2 away at 5, found with
// radius 3 and missed with 1.
INSTANTIATE_TEST_SUITE_P(
    Navigation, SamplePosition,
    ::testing::Values(
        SampleCase{"OnMesh", {0, 0.3f, 0}, 1, NavMesh::AllAreas, true, 0, 0},
        SampleCase{"OffMeshWithinRadius", {-6, 0, 0}, 2, NavMesh::AllAreas, true, -4.5f, 0},
        SampleCase{"OffMeshOutsideRadius", {-6, 0, 0}, 1, NavMesh::AllAreas, false, 0, 0},
        SampleCase{"HighAboveOutsideRadius", {0, 6, 0}, 5, NavMesh::AllAreas, false, 0, 0},
        SampleCase{"OtherAreaWithAllAreas", {7, 0, 0}, 1, NavMesh::AllAreas, true, 7, 3},
        SampleCase{"OtherAreaMaskedOut", {7, 0, 0}, 1, kWalkableOnly, false, 0, 0},
        SampleCase{"MaskedOutFindsTheNextArea", {7, 0, 0}, 3, kWalkableOnly, true, 5, 0},
        SampleCase{"ZeroRadius", {0, 0, 0}, 0, NavMesh::AllAreas, false, 0, 0},
        SampleCase{"NotANumber", {kNaN, 0, 0}, 5, NavMesh::AllAreas, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A query without an agent type searches the meshes of all types, while one with a type sees only
// its own. An agent behaves like the second kind.
TEST_F(NavTest, SamplePositionOnlySeesTheSurfacesOfTheAgentType) {
    Floor({0, 0, 0}, 10, 10);
    ASSERT_TRUE(Surface(1)->BuildNavMesh());  // a workers' surface only
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, &hit, 1, NavMesh::AllAreas));
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, &hit, 1, NavMesh::AllAreas, 1));
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, &hit, 1, NavMesh::AllAreas, 0));
    NavMeshAgent* shopper = Agent("Shopper", {0, 0, 0});
    EXPECT_FALSE(shopper->isOnNavMesh());
    // Changing the type looks for a fitting mesh at once; the agent is on it without a step.
    shopper->SetAgentTypeID(1);
    EXPECT_TRUE(shopper->isOnNavMesh());
}

// --- What the build takes from the scene
// ----------------------------------------------------------

TEST_F(NavTest, BuildTakesStaticSolidCollidersAndHonoursModifiers) {
    Floor({0, 0, 0}, 20, 20);
    Box("Counter", {-5, 0.5f, 0}, {4, 1, 4})->AddComponent<NavMeshModifier>()->overrideArea = true;
    // The modifier is fetched again through the object's name because the chained line above ends
    // in an assignment and leaves no pointer to keep.
    scene.Find("Counter")->GetComponent<NavMeshModifier>()->area = sv::kNavAreaNotWalkable;
    Box("Platform", {5, 0.5f, 0}, {4, 1, 4});
    // The crate, the zone and the decor differ from the platform only in being a body, a trigger
    // and an ignored object, so each shows one reason for being left out.
    GameObject* crate = Box("Crate", {0, 0.5f, 6}, {4, 1, 4});
    crate->AddComponent<sv::Rigidbody>()->SetKinematic(
        true);  // a moving thing: not part of the layout
    Box("Zone", {0, 0.5f, -6}, {4, 1, 4})->GetComponent<BoxCollider>()->SetTrigger(true);
    Box("Decor", {0, 0.5f, 0}, {3, 1, 3})->AddComponent<NavMeshModifier>()->ignoreFromBuild = true;
    ASSERT_TRUE(Surface()->BuildNavMesh());

    NavMeshHit hit;
    // The platform's top is walkable, the not-walkable counter's is not.
    ASSERT_TRUE(NavMesh::SamplePosition({5, 1.2f, 0}, &hit, 0.5f, NavMesh::AllAreas));
    EXPECT_NEAR(hit.position.y, 1.0f, 0.25f);
    EXPECT_FALSE(NavMesh::SamplePosition({-5, 1.2f, 0}, &hit, 0.5f, NavMesh::AllAreas));
    // The floor under the counter is covered, so nothing is found there either.
    EXPECT_FALSE(NavMesh::SamplePosition({-5, 0.1f, 0}, &hit, 0.5f, NavMesh::AllAreas));
    // Bodies, triggers and ignored objects leave the floor walkable.
    for (Vector3 p : {Vector3{0, 0.1f, 6}, Vector3{0, 0.1f, -6}, Vector3{0, 0.1f, 0}}) {
        // The radius of 0.3 reaches up to a height of 0.4 at the most, well below the box tops at
        // 1, so a hit can only be the floor itself and not a box that was built in by mistake.
        ASSERT_TRUE(NavMesh::SamplePosition(p, &hit, 0.3f, NavMesh::AllAreas)) << p.x << " " << p.z;
        EXPECT_NEAR(hit.position.y, 0.0f, 0.25f);
    }
}

// Only what hangs below the surface's own object counts. The second floor is just as good a ground
// but lies outside that branch.
TEST_F(NavTest, SurfaceWithChildrenOnlyIgnoresTheRestOfTheScene) {
    NavMeshSurface* surface = Surface();
    surface->SetCollectObjects(NavMeshSurface::CollectObjects::Children);
    Floor({0, 0, 0}, 10, 10)->transform()->SetParent(surface->transform());
    Floor({30, 0, 0}, 10, 10);
    ASSERT_TRUE(surface->BuildNavMesh());
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, &hit, 0.5f, NavMesh::AllAreas));
    EXPECT_FALSE(NavMesh::SamplePosition({30, 0, 0}, &hit, 0.5f, NavMesh::AllAreas));
}

// --- Rebuilds ------------------------------------------------------------------------------------

// A closed room [-3, 3] x [-3, 3] on a big floor; the east wall can be taken away.
class RoomTest : public NavTest {
protected:
    GameObject* eastWall = nullptr;
    NavMeshSurface* surface = nullptr;
    // The walls' inner faces lie at 3 and -3, and each wall is 7 long, so they overlap at the
    // corners and leave no gap. The mesh is built with the room closed; tests that need it open
    // must ask for a rebuild.
    void SetUp() override {
        Floor({0, 0, 0}, 24, 24);
        Box("North", {0, 1, 3.25f}, {7, 2, 0.5f});
        Box("South", {0, 1, -3.25f}, {7, 2, 0.5f});
        Box("West", {-3.25f, 1, 0}, {0.5f, 2, 7});
        eastWall = Box("East", {3.25f, 1, 0}, {0.5f, 2, 7});
        surface = Surface();
        ASSERT_TRUE(surface->BuildNavMesh());
    }
    // Tells whether the room is open: from its middle to a point beyond the east wall the path is
    // Complete when open and Partial when closed. Invalid means that no path at all came back.
    NavMeshPath::Status PathOut() {
        NavMeshPath path;
        if (!NavMesh::CalculatePath({0, 0, 0}, {8, 0, 0}, NavMesh::AllAreas, &path))
            return NavMeshPath::Status::Invalid;
        return path.status;
    }
};

TEST_F(RoomTest, RemovingAWallOpensTheWayAndKeepsTheAgents) {
    EXPECT_EQ(PathOut(), NavMeshPath::Status::Partial);
    NavMeshAgent* inside = Agent("Inside", {0, 0, 0});
    NavMeshAgent* outside = Agent("Outside", {8, 0, 8});
    ASSERT_TRUE(inside->SetDestination({8, 0, 0}));
    // With no way out the agent follows the partial path as far as it leads and stops, still
    // keeping its wish to reach (8, 0, 0).
    WalkUntilStopped(inside, 10);
    EXPECT_TRUE(inside->partialPath());
    const Vector3 stuck = inside->transform()->position();
    EXPECT_LT(stuck.x, 3.0f) << "the closed room let it out";
    const Vector3 standing = outside->transform()->position();

    const uint32_t builds = surface->buildCount();
    // The wall has to go before UpdateNavMesh is called, because the build works on the scene it
    // finds then.
    eastWall->SetActive(false);  // the expansion opened and the wall shrank away
    surface->UpdateNavMesh();
    EXPECT_TRUE(surface->building());
    // Completes the build without stepping frames, so the position checks below see only what the
    // swap of meshes did to the agents, not any walking.
    nav.FinishBuilds();
    EXPECT_EQ(surface->buildCount(), builds + 1);
    EXPECT_FALSE(surface->building());
    EXPECT_EQ(PathOut(), NavMeshPath::Status::Complete);

    // Both agents are still there, where they stood, and the inside one walks out on its own.
    ASSERT_TRUE(inside->isOnNavMesh());
    ASSERT_TRUE(outside->isOnNavMesh());
    EXPECT_LT(Flat(inside->transform()->position(), stuck), 0.3f);
    EXPECT_LT(Flat(outside->transform()->position(), standing), 0.05f);
    // Nobody sets the destination again. An agent whose path was partial has to search anew by
    // itself once the mesh has changed.
    WalkUntilStopped(inside, 15);
    EXPECT_LT(Flat(inside->transform()->position(), {8, 0, 0}), 0.2f);
    EXPECT_FALSE(inside->partialPath());
    EXPECT_LT(Flat(outside->transform()->position(), standing), 0.05f);
}

// The swap is tied to a frame count and not to the worker's speed, so that the frame on which
// agents see the new mesh is the same in every run.
TEST_F(RoomTest, ABackgroundBuildArrivesAFixedNumberOfFramesLater) {
    nav.SetRebuildSwapDelayFrames(4);
    eastWall->SetActive(false);
    surface->UpdateNavMesh();
    nav.WaitForWorker();  // however early the worker is done,
    // Frames 1 to 3 must still answer from the old mesh although the new one is ready.
    for (int frame = 1; frame < 4; ++frame) {
        engine.Step(kDt);
        EXPECT_EQ(PathOut(), NavMeshPath::Status::Partial)
            << "swapped in early, at frame " << frame;
        EXPECT_TRUE(surface->building());
    }
    engine.Step(kDt);  // the mesh comes in at the start of the fourth frame
    EXPECT_FALSE(surface->building());
    EXPECT_EQ(PathOut(), NavMeshPath::Status::Complete);

    // And however late: a due build the worker is still on is waited for.
    nav.SetRebuildSwapDelayFrames(1);
    // Putting the wall back makes the change visible the other way round: the path turns from
    // Complete to Partial when the new mesh arrives.
    eastWall->SetActive(true);
    surface->UpdateNavMesh();
    engine.Step(kDt);
    EXPECT_FALSE(surface->building());
    EXPECT_EQ(PathOut(), NavMeshPath::Status::Partial);
}

// Requests made while a build runs are folded into one that starts after it. That one reads the
// scene later, so it sees the wall gone although the running build did not.
TEST_F(RoomTest, RequestDuringABuildIsServedByOneMoreBuild) {
    const uint32_t builds = surface->buildCount();
    const uint64_t started = nav.buildsStarted();
    surface->UpdateNavMesh();  // takes the closed room
    eastWall->SetActive(false);
    surface->UpdateNavMesh();  // during the first build
    surface->UpdateNavMesh();  // and again: still one follow-up
    EXPECT_TRUE(surface->rebuildPending());
    nav.FinishBuilds();
    // Three requests make two builds: the running one and a single follow-up for the other two.
    EXPECT_EQ(nav.buildsStarted(), started + 2);
    EXPECT_EQ(surface->buildCount(), builds + 2);
    EXPECT_FALSE(surface->rebuildPending());
    EXPECT_EQ(PathOut(), NavMeshPath::Status::Complete) << "the later request was lost";
}

TEST_F(RoomTest, ABuildNowOverridesAnOlderBuildInFlight) {
    surface->UpdateNavMesh();  // closed room, in flight
    eastWall->SetActive(false);
    ASSERT_TRUE(surface->BuildNavMesh());
    // Gives the older background build every chance to deliver; its closed room must be dropped,
    // since the direct build was made from a later state of the scene.
    nav.FinishBuilds();
    Steps(1);
    EXPECT_EQ(PathOut(), NavMeshPath::Status::Complete) << "the older layout came back";
}

TEST_F(RoomTest, SurfaceBuildsAtStartWhenAsked) {
    auto* other = Surface(2);
    other->SetBuildOnStart(true);
    // The surface was first enabled with building at start switched off. Disabling and enabling it
    // again makes it take notice of the new setting.
    other->SetEnabled(false);
    other->SetEnabled(true);
    // Enabling alone builds nothing; the mesh appears with the next frame, when the rest of the
    // scene has had its chance to be set up.
    EXPECT_FALSE(other->hasNavMesh());
    Steps(1);
    EXPECT_TRUE(other->hasNavMesh());
}

// --- Settings ------------------------------------------------------------------------------------

TEST_F(NavTest, PathSearchesShareTheFrameBudget) {
    // A long zigzag of walls makes the search take many iterations.
    Floor({0, 0, 0}, 60, 60);
    // Nine racks stand 6 apart from x = -24 to 24, each 52 long on a floor of 60. Shifted by 4 in
    // turn, they leave the 8-wide gap at alternating ends, so the route has to run almost the full
    // depth between one rack and the next.
    for (int i = 0; i < 9; ++i)
        Box("Rack", {-24.0f + float(i) * 6, 1, (i % 2) ? 4.0f : -4.0f}, {0.5f, 2, 52});
    ASSERT_TRUE(Surface()->BuildNavMesh());
    struct Budget {
        int iterations;
        bool pendingAfterOneFrame;
    };
    // One iteration each frame cannot finish this search in a single step, while 1000 can. Both
    // must end with the same full path, only at different times.
    for (Budget b : {Budget{1, true}, Budget{1000, false}}) {
        NavMesh::SetPathfindingIterationsPerFrame(b.iterations);
        EXPECT_EQ(NavMesh::pathfindingIterationsPerFrame(), b.iterations);
        NavMeshAgent* agent = Agent("Shopper", {-27, 0, 0});
        ASSERT_TRUE(agent->SetDestination({27, 0, 0}));
        EXPECT_TRUE(agent->pathPending());
        Steps(1);
        EXPECT_EQ(agent->pathPending(), b.pendingAfterOneFrame) << b.iterations;
        // A query in between shares the search object: the agent's search starts over, not lost.
        NavMeshPath probe;
        EXPECT_TRUE(NavMesh::CalculatePath({-27, 0, 0}, {-20, 0, 0}, NavMesh::AllAreas, &probe));
        // The bound keeps a search that never ends from hanging the test; the checks after the
        // loop then fail instead.
        for (int i = 0; i < 6000 && agent->pathPending(); ++i) Steps(1);
        EXPECT_TRUE(agent->hasPath());
        EXPECT_FALSE(agent->partialPath());
        // The agent is removed so that the next case has the frame's budget for its own search
        // alone.
        scene.Destroy(agent->gameObject());
        Steps(1);
    }
    NavMesh::SetAvoidancePredictionTime(2);
    EXPECT_FLOAT_EQ(NavMesh::avoidancePredictionTime(), 2.0f);
    // Zero is raised to 1, because with no iterations at all a pending search would never end.
    NavMesh::SetPathfindingIterationsPerFrame(0);
    EXPECT_EQ(NavMesh::pathfindingIterationsPerFrame(), 1);
}

// --- Bad content ---------------------------------------------------------------------------------

TEST_F(NavTest, NothingToBuildFromLogsAndLeavesNoMesh) {
    std::string logged;
    // The log writes into a local string, so the capture must be taken off again before that
    // string goes out of scope.
    sv::Log::SetCapture(&logged);
    NavMeshSurface* surface = Surface();
    EXPECT_FALSE(surface->BuildNavMesh());
    sv::Log::SetCapture(nullptr);
    EXPECT_FALSE(surface->hasNavMesh());
    EXPECT_NE(logged.find("no geometry"), std::string::npos) << logged;
    NavMeshAgent* agent = Agent("Shopper", {0, 0, 0});
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->SetDestination({1, 0, 0}));
    NavMeshHit hit;
    // Even a radius of 500 finds nothing, which shows that there is no mesh at all and not merely
    // none nearby.
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, &hit, 500, NavMesh::AllAreas));
}

TEST_F(NavTest, AHugeFloorIsRefusedAndTheOldMeshStays) {
    Floor({0, 0, 0}, 10, 10);
    NavMeshSurface* surface = Surface();
    ASSERT_TRUE(surface->BuildNavMesh());
    // The second floor lies 5 lower, so the first one stays a valid ground by itself and only the
    // sheer extent of the scene is the reason for the refusal.
    Floor({0, -5, 0}, 1e7f, 1e7f);
    std::string logged;
    sv::Log::SetCapture(&logged);
    // The capture spans both calls, since a background build may report its refusal at the request
    // or only while it is being finished.
    surface->UpdateNavMesh();
    nav.FinishBuilds();
    sv::Log::SetCapture(nullptr);
    EXPECT_NE(logged.find("too large"), std::string::npos) << logged;
    EXPECT_TRUE(surface->hasNavMesh());
    // A refused build is not counted, so the number stays at the one that made the mesh still in
    // use.
    EXPECT_EQ(surface->buildCount(), 1u);
}

constexpr const char* kNavScene = R"({ "objects": [
      { "id": "floor", "position": [0, -0.5, 0], "components": [
          { "type": "BoxCollider", "fields": { "size": [16, 1, 16] } } ] },
      { "id": "counter", "position": [4, 0.5, 0], "components": [
          { "type": "BoxCollider", "fields": { "size": [3, 1, 3] } },
          { "type": "NavMeshModifier", "fields": { "overrideArea": true, "area": 1 } } ] },
      { "id": "nav", "components": [
          { "type": "NavMeshSurface", "fields": { "agentTypeID": 0, "agentRadius": 0.4, "collectObjects": "All" } } ] },
      { "id": "bot", "position": [-4, 0, 0], "components": [
          { "type": "NavMeshAgent", "id": "agent", "fields": { "speed": 2, "stoppingDistance": 0.5,
              "avoidancePriority": 30, "obstacleAvoidanceType": "GoodQuality" } } ] }
    ] })";

TEST_F(NavTest, SceneFileConfiguresSurfacesModifiersAndAgents) {
    std::string error;
    ASSERT_TRUE(engine.LoadSceneJson(kNavScene, "nav_scene.json", &error)) << error;
    // Unlike those made by the Surface helper, this surface builds itself at start, so one step
    // has to pass before the mesh and the agent can be checked.
    engine.Step(kDt);
    auto* surface = engine.scene().FindObjectOfType<NavMeshSurface>();
    auto* agent = engine.scene().FindObjectOfType<NavMeshAgent>();
    ASSERT_TRUE(surface && agent);
    EXPECT_TRUE(surface->hasNavMesh());
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_FLOAT_EQ(agent->speed(), 2);
    EXPECT_EQ(agent->avoidancePriority(), 30);
    EXPECT_EQ(agent->obstacleAvoidanceType(), NavMeshAgent::ObstacleAvoidance::GoodQuality);
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition({4, 1.2f, 0}, &hit, 0.5f, NavMesh::AllAreas));
    ASSERT_TRUE(agent->SetDestination({6, 0, 6}));
    // The search runs during this step, and only then is there a remaining distance to read. The
    // straight line from (-4, 0) to (6, 6) is already about 11.7, hence the bound of 10.
    engine.Step(kDt);
    const float start = agent->remainingDistance();
    EXPECT_GT(start, 10.0f);
    // 600 frames are ten seconds, enough for 20 units at the speed of 2 set in the scene. The
    // agent then stops up to 0.5 short, which the limit of 0.6 allows for.
    for (int i = 0; i < 600 && agent->hasPath(); ++i) engine.Step(kDt);
    EXPECT_LE(Flat(agent->transform()->position(), {6, 0, 6}), 0.6f);
}

// The reload comes at an awkward moment on purpose, with a build in flight and an agent under way.
// Neither may reach into the new scene.
TEST_F(NavTest, ReloadingTheSceneDropsTheOldMeshesAndAgents) {
    std::string error;
    ASSERT_TRUE(engine.LoadSceneJson(kNavScene, "nav_scene.json", &error)) << error;
    engine.Step(kDt);
    engine.scene()
        .FindObjectOfType<NavMeshSurface>()
        ->UpdateNavMesh();  // still running at the reload
    engine.scene().FindObjectOfType<NavMeshAgent>()->SetDestination({6, 0, 6});
    ASSERT_TRUE(engine.LoadSceneJson(kNavScene, "nav_scene.json", &error)) << error;
    nav.FinishBuilds();
    engine.Step(kDt);
    // Counts of one, not two, show that the old scene's surface and agent were signed off when it
    // was dropped.
    EXPECT_EQ(nav.surfaceCount(), 1u);
    EXPECT_EQ(nav.agentCount(), 1u);
    auto* agent = engine.scene().FindObjectOfType<NavMeshAgent>();
    ASSERT_TRUE(agent && agent->isOnNavMesh());
    EXPECT_FALSE(agent->hasPath());
    // Only the new surface's own start build is counted; the result of the old one must not land
    // in it.
    EXPECT_EQ(engine.scene().FindObjectOfType<NavMeshSurface>()->buildCount(), 1u);
}

// --- Determinism ---------------------------------------------------------------------------------

// The same crowd, the same steps and a background rebuild halfway: every run walks exactly the
// same tracks, whenever the worker happened to finish.
TEST(NavigationDeterminism, SameStepsGiveTheSamePositions) {
    // `workerFirst` lets the worker finish before the next frame; otherwise it races the frames.
    auto run = [](bool workerFirst) {
        // Each run gets an engine of its own, so nothing carries over and the runs can be compared
        // from the first frame.
        sv::Engine engine;
        sv::Scene& scene = engine.scene();
        auto box = [&](Vector3 centre, Vector3 size) {
            GameObject* go = scene.CreateGameObject("Box");
            go->transform()->SetPosition(centre);
            go->AddComponent<BoxCollider>()->SetSize(size);
            return go;
        };
        box({0, -0.5f, 0}, {30, 1, 30});
        GameObject* wall = box({0, 1, 0}, {0.5f, 2, 20});
        auto* surface = scene.CreateGameObject("Surface")->AddComponent<NavMeshSurface>();
        std::vector<NavMeshAgent*> agents;
        // Even bots start on the left and odd ones on the right, each with a priority of its own
        // from 1 to 76, so there is plenty of avoidance in which a difference could grow.
        for (int i = 0; i < 16; ++i) {
            GameObject* go = scene.CreateGameObject("Bot");
            go->transform()->SetPosition({(i % 2) ? 10.0f : -10.0f, 0, -8.0f + float(i)});
            agents.push_back(go->AddComponent<NavMeshAgent>());
            agents.back()->SetAvoidancePriority(1 + i * 5);
        }
        // The surface builds in this first step. The bots were made before it and need the mesh
        // before they can accept a destination.
        engine.Step(kDt);
        // The rows are mirrored, so the paths cross: bot 0 goes from (-10, -8) to (10, 8).
        for (size_t i = 0; i < agents.size(); ++i)
            agents[i]->SetDestination({(i % 2) ? -10.0f : 10.0f, 0, 8.0f - float(i)});
        std::vector<Vector3> out;
        for (int f = 0; f < 600; ++f) {
            // Two seconds in, the bots are on their way, so the rebuild has to replace the mesh
            // under moving agents whose paths led round the wall.
            if (f == 120) {
                wall->SetActive(false);
                surface->UpdateNavMesh();
                if (workerFirst) engine.navigation().WaitForWorker();
            }
            engine.Step(kDt);
            // All positions of all frames are kept, 600 times 16 of them, so a difference that
            // later evens out is still caught.
            for (NavMeshAgent* a : agents) out.push_back(a->transform()->position());
        }
        return out;
    };
    const std::vector<Vector3> first = run(true);
    for (int i = 0; i < 3; ++i) {
        // Run 1 waits for the worker like the reference run; runs 0 and 2 race it, so both timings
        // are held against the same tracks.
        const std::vector<Vector3> again = run(i == 1);
        ASSERT_EQ(again.size(), first.size());
        size_t differing = 0;
        // Compared without a tolerance, because the smallest deviation can grow from frame to
        // frame. Counting them all shows how far two runs drifted apart.
        for (size_t k = 0; k < first.size(); ++k) differing += !(again[k] == first[k]);
        EXPECT_EQ(differing, 0u) << "run " << i;
    }
}

// --- The crowd's step beside the fixed steps -------------------------------------------------

// Records, in every fixed step, what an agent shows, and optionally acts on it there.
class FixedStepWatcher : public sv::Component {
public:
    NavMeshAgent* agent = nullptr;
    std::function<void(NavMeshAgent&)> act;  // run in each fixed step, before the records
    std::vector<bool> pending, following;
    std::vector<Vector3> next, at;
    uint8_t Ticks() const override { return kFixedUpdate; }
    void FixedUpdate() override {
        if (act) act(*agent);
        pending.push_back(agent->pathPending());
        following.push_back(agent->hasPath());
        next.push_back(agent->nextPosition());
        at.push_back(agent->transform()->position());
    }
};

// A shopper on a plain floor and a watcher of it in every fixed step.
class WatchedNavTest : public NavTest {
protected:
    void WatchShopper(Vector3 at) {
        Floor({0, 0, 0}, 20, 20);
        ASSERT_TRUE(Surface()->BuildNavMesh());
        agent = Agent("Shopper", at);
        watcher = scene.CreateGameObject("Watcher")->AddComponent<FixedStepWatcher>();
        watcher->agent = agent;
    }
    NavMeshAgent* agent = nullptr;
    FixedStepWatcher* watcher = nullptr;
};

// Until the frame's navigation update the fixed steps see each agent as it was when the frame
// began, although its search and crowd step already ran: a destination set before the frame is
// still pending there, and the agent still stands where its transform is.
TEST_F(WatchedNavTest, FixedStepsSeeTheAgentAsTheFrameBeganIt) {
    ASSERT_NO_FATAL_FAILURE(WatchShopper({-6, 0, 0}));
    Steps(3);
    ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
    ASSERT_TRUE(agent->pathPending());
    watcher->pending.clear();
    watcher->following.clear();
    while (watcher->pending.empty()) Steps(1);  // the first frame with a fixed step
    EXPECT_TRUE(watcher->pending.front());
    EXPECT_FALSE(watcher->following.front());
    EXPECT_FALSE(agent->pathPending());  // after the frame's update the search shows
    EXPECT_TRUE(agent->hasPath());
    Steps(60);
    ASSERT_GT(watcher->next.size(), 20u);
    for (size_t i = 0; i < watcher->next.size(); ++i)
        ASSERT_EQ(watcher->next[i], watcher->at[i]) << "fixed step " << i;
    EXPECT_GT(Flat(agent->transform()->position(), {-6, 0, 0}), 2.0f);
}

// A call on the agent in a fixed step shows it as it is from then on.
TEST_F(WatchedNavTest, ACallInAFixedStepShowsTheAgentAsItIs) {
    ASSERT_NO_FATAL_FAILURE(WatchShopper({-6, 0, 0}));
    ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
    Steps(30);
    ASSERT_TRUE(agent->hasPath());
    watcher->act = [](NavMeshAgent& a) { a.ResetPath(); };
    watcher->following.clear();
    while (watcher->following.empty()) Steps(1);
    EXPECT_FALSE(watcher->following.front());
    EXPECT_FALSE(agent->hasPath());
}

// Something that moves a character during the fixed steps (a shove lets physics push its body)
// takes the agent along in the same frame, although its crowd step began where it stood.
TEST_F(WatchedNavTest, ACharacterMovedInAFixedStepTakesItsAgentAlong) {
    ASSERT_NO_FATAL_FAILURE(WatchShopper({-6, 0, -6}));
    ASSERT_TRUE(agent->SetDestination({6, 0, -6}));
    Steps(10);
    bool pushed = false;
    watcher->act = [&](NavMeshAgent& a) {
        if (pushed) return;
        pushed = true;
        a.transform()->SetPosition({0, 0, 6});
    };
    while (!pushed) Steps(1);
    EXPECT_LT(Flat(agent->transform()->position(), {0, 0, 6}), 0.2f);
    EXPECT_LT(Flat(agent->nextPosition(), {0, 0, 6}), 0.2f);
    WalkUntilStopped(agent, 20);
    EXPECT_LT(Flat(agent->transform()->position(), {6, 0, -6}), 0.2f);
}

// Crowds stepped on their own thread while the physics runs walk exactly the tracks of crowds
// stepped on the main thread, with the game adding, moving, stopping and reading agents in the
// fixed steps meanwhile.
TEST(NavigationBesidePhysics, TheAgentsWalkTheSameWhereverTheCrowdSteps) {
    if (!sv::CrowdStepper::Worthwhile()) GTEST_SKIP() << "one core: the crowds step inline";
    auto run = [](bool beside) {
        sv::Engine engine;
        engine.navigation().SetCrowdsBesidePhysics(beside);
        EXPECT_EQ(engine.navigation().crowdsBesidePhysics(), beside);
        sv::Scene& scene = engine.scene();
        GameObject* floor = scene.CreateGameObject("Floor");
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->SetSize({30, 1, 30});
        GameObject* shelf = scene.CreateGameObject("Shelf");
        shelf->transform()->SetPosition({0, 1, 0});
        shelf->AddComponent<BoxCollider>()->SetSize({2, 2, 12});
        auto* surface = scene.CreateGameObject("Surface")->AddComponent<NavMeshSurface>();
        surface->SetBuildOnStart(false);
        EXPECT_TRUE(surface->BuildNavMesh());
        std::vector<NavMeshAgent*> agents;
        for (int i = 0; i < 48; ++i) {  // enough for the crowd's workers to take part
            GameObject* go = scene.CreateGameObject("Bot");
            const float z = -12.0f + float(i) * 0.5f;
            go->transform()->SetPosition({(i % 2) ? 12.0f : -12.0f, 0, z});
            agents.push_back(go->AddComponent<NavMeshAgent>());
            agents.back()->SetAvoidancePriority(1 + i * 2);
            agents.back()->SetDestination({(i % 2) ? -12.0f : 12.0f, 0, -z});
        }
        auto* watcher = scene.CreateGameObject("Watcher")->AddComponent<FixedStepWatcher>();
        watcher->agent = agents[0];
        int fixedSteps = 0;
        std::vector<Vector3> out;
        watcher->act = [&](NavMeshAgent& first) {
            const int k = fixedSteps++;
            NavMeshAgent& a = *agents[size_t(k % int(agents.size()))];
            out.push_back(a.velocity());
            if (k % 7 == 0) a.SetDestination({float(k % 9) - 4.0f, 0, float(k % 5) - 2.0f});
            if (k % 31 == 0) a.ResetPath();
            if (k % 53 == 0) a.Warp({float(k % 11) - 5.0f, 0, 9.0f});
            if (k % 97 == 0) a.gameObject()->SetActive(!a.gameObject()->activeSelf());
            if (k % 41 == 0) a.SetSpeed(2.0f + float(k % 3));
            out.push_back(first.nextPosition());
        };
        for (int f = 0; f < 400; ++f) {
            engine.Step(kDt);
            for (NavMeshAgent* a : agents) out.push_back(a->transform()->position());
        }
        EXPECT_GT(fixedSteps, 300);
        return out;
    };
    const std::vector<Vector3> inline_ = run(false);
    const std::vector<Vector3> beside = run(true);
    ASSERT_EQ(beside.size(), inline_.size());
    size_t differing = 0;
    for (size_t k = 0; k < inline_.size(); ++k) differing += !(beside[k] == inline_[k]);
    EXPECT_EQ(differing, 0u);
}

// --- Allocation ----------------------------------------------------------------------------------

TEST_F(NavTest, AWalkingCrowdAllocatesNothing) {
    Floor({0, 0, 0}, 40, 40);
    Box("Shelf", {0, 1, 0}, {2, 2, 10});
    ASSERT_TRUE(Surface()->BuildNavMesh());
    std::vector<NavMeshAgent*> agents;
    // The 24 agents face each other in two rows and swap sides round the shelf, so the measured
    // frames contain steering and avoidance and not just straight walking.
    for (int i = 0; i < 24; ++i) {
        const float z = -12.0f + float(i);
        agents.push_back(Agent("Bot", {(i % 2) ? 15.0f : -15.0f, 0, z}));
        agents.back()->SetAvoidancePriority(1 + i * 4);
        ASSERT_TRUE(agents.back()->SetDestination({(i % 2) ? -15.0f : 15.0f, 0, -z}));
    }
    Steps(30);  // searches done, crowd warm
    // Made only after the warm-up, so that what the searches and the first frames allocate does
    // not count against the crowd.
    sv::test::AllocationCounter allocations;
    for (int i = 0; i < 120; ++i) engine.Step(kDt);
    EXPECT_EQ(allocations.Count(), 0u);
    // Guards against an empty success: a crowd that stood still would allocate nothing either, so
    // more than half of the agents must really be moving.
    int moving = 0;
    for (NavMeshAgent* a : agents) moving += a->velocity().Magnitude() > 0.5f;
    EXPECT_GT(moving, 12);
}

}  // namespace

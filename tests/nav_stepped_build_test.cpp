// Navigation builds that run on the main thread a few steps a frame, as in the browser, which
// has no worker: the steps give exactly the mesh of a build in one go, the old mesh serves
// while they run, the new one comes in as a worker's does (the agents put back where they
// stand), and a newer build, the surface's end or bad content meanwhile leave no stale mesh.
#include "platform/nav/nav_build.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/nav/nav_system.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"

namespace {

using sv::GameObject;
using sv::NavMesh;
using sv::NavMeshHit;
using sv::NavMeshPath;
using sv::NavMeshSurface;
using sv::Vector3;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kStoreArea = 3;  // the floor east of the room, laid last

// --- The build's steps on their own --------------------------------------------------------------

void AddBox(sv::NavGeometry& g, Vector3 centre, Vector3 size, uint8_t area) {
    Vector3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = centre + Vector3{(i & 1) ? size.x / 2 : -size.x / 2,
                                      (i & 2) ? size.y / 2 : -size.y / 2,
                                      (i & 4) ? size.z / 2 : -size.z / 2};
    g.AddBox(corners, area);
}

// A floor of 1 m tiles (several rasterising steps' worth of triangles) with shelf rows.
sv::NavGeometry TiledStore(int tiles, int shelves) {
    sv::NavGeometry g;
    for (int x = 0; x < tiles; ++x)
        for (int z = 0; z < tiles; ++z)
            AddBox(g, {float(x) + 0.5f, -0.5f, float(z) + 0.5f}, {1, 1, 1},
                   x >= tiles / 2 ? kStoreArea : sv::kNavAreaWalkable);
    for (int i = 0; i < shelves; ++i)
        AddBox(g, {3.0f + float(i % 4) * 5, 1, 3.0f + float(i / 4) * 4}, {3, 2, 1},
               sv::kNavAreaNotWalkable);
    return g;
}

struct Outcome {
    std::vector<unsigned char> tile;
    std::string error;
};

Outcome RunToTheEnd(sv::NavMeshBuild& build) {
    while (build.Step()) {
    }
    return {build.tileData(), build.error()};
}

struct GeometryCase {
    const char* name;
    sv::NavGeometry geometry;
    const char* error;  // what a build of it says, "" when it succeeds
};

std::vector<GeometryCase> GeometryCases() {
    sv::NavGeometry solid;
    AddBox(solid, {0, 0, 0}, {4, 1, 4}, sv::kNavAreaNotWalkable);
    sv::NavGeometry huge;
    AddBox(huge, {0, -0.5f, 0}, {1e6f, 1, 1e6f}, sv::kNavAreaWalkable);
    return {{"TiledStore", TiledStore(40, 16), ""},
            {"SmallRoom", TiledStore(6, 1), ""},
            {"NothingWalkable", solid, "nothing walkable"},
            {"TooLarge", huge, "too large"},
            {"Empty", sv::NavGeometry{}, "no geometry"}};
}

// One build run straight through and one whose steps alternate with another build's give the
// same bytes of Detour data (or the same refusal), and the same as a build in one call.
TEST(NavMeshBuildSteps, GiveTheSameMeshHoweverTheyAreSpread) {
    const sv::NavGeometry other = TiledStore(12, 3);
    for (const GeometryCase& c : GeometryCases()) {
        SCOPED_TRACE(c.name);
        const sv::NavBuildSettings settings;
        sv::NavMeshBuild straight(c.geometry, settings);
        straight.KeepTileData();
        const Outcome a = RunToTheEnd(straight);

        sv::NavMeshBuild spread(c.geometry, settings), beside(other, settings);
        spread.KeepTileData();
        int steps = 0;
        for (bool more = true; more; ++steps) {
            more = spread.Step();
            beside.Step();
        }
        const Outcome b{spread.tileData(), spread.error()};
        EXPECT_TRUE(spread.done());

        std::string error;
        sv::NavBuildStats stats;
        const bool built = sv::BuildNavMesh(c.geometry, settings, &error, &stats) != nullptr;
        if (*c.error) {
            EXPECT_FALSE(built);
            EXPECT_NE(a.error.find(c.error), std::string::npos) << a.error;
            EXPECT_EQ(b.error, a.error);
            EXPECT_EQ(error, a.error);
            EXPECT_EQ(straight.TakeResult(), nullptr);
            continue;
        }
        EXPECT_TRUE(built) << error;
        EXPECT_TRUE(a.error.empty()) << a.error;
        ASSERT_FALSE(a.tile.empty());
        EXPECT_EQ(b.tile, a.tile) << "the spread build made another mesh";
        EXPECT_GT(stats.polygons, 0);
        EXPECT_NE(straight.TakeResult(), nullptr);
        EXPECT_NE(spread.TakeResult(), nullptr);
        if (c.geometry.triangleCount() > 4096) {
            EXPECT_GT(steps, 15) << "the triangles went in all at once";
        }
    }
}

// --- Builds in steps in the frames ---------------------------------------------------------------

// A closed room [-3, 3] x [-3, 3] on a tiled floor whose eastern tiles are area 3; the east wall
// can be taken away. Background builds run on the main thread.
class SteppedBuilds : public ::testing::Test {
protected:
    sv::Engine engine;
    sv::Scene& scene = engine.scene();
    sv::NavigationSystem& nav = engine.navigation();
    GameObject* eastWall = nullptr;
    NavMeshSurface* surface = nullptr;

    GameObject* Box(const char* name, Vector3 centre, Vector3 size) {
        GameObject* go = scene.CreateGameObject(name);
        go->transform()->SetPosition(centre);
        go->AddComponent<sv::BoxCollider>()->SetSize(size);
        return go;
    }
    void SetUp() override {
        nav.SetBuildsOnWorker(false);
        for (int x = -12; x < 12; ++x)
            for (int z = -12; z < 12; ++z) {
                GameObject* tile = Box("Tile", {float(x) + 0.5f, -0.5f, float(z) + 0.5f}, {1, 1, 1});
                if (x < 6) continue;
                auto* area = tile->AddComponent<sv::NavMeshModifier>();
                area->overrideArea = true;
                area->area = kStoreArea;
            }
        Box("North", {0, 1, 3.25f}, {7, 2, 0.5f});
        Box("South", {0, 1, -3.25f}, {7, 2, 0.5f});
        Box("West", {-3.25f, 1, 0}, {0.5f, 2, 7});
        eastWall = Box("East", {3.25f, 1, 0}, {0.5f, 2, 7});
        surface = scene.CreateGameObject("Surface")->AddComponent<NavMeshSurface>();
        surface->SetBuildOnStart(false);
        ASSERT_TRUE(surface->BuildNavMesh());
    }
    NavMeshPath::Status PathOut() {
        NavMeshPath path;
        if (!NavMesh::CalculatePath({0, 0, 0}, {8, 0, 0}, NavMesh::AllAreas, &path))
            return NavMeshPath::Status::Invalid;
        return path.status;
    }
    // What the mesh is, as the queries see it: the nearest point to each spot of a grid.
    std::vector<NavMeshHit> Survey() {
        std::vector<NavMeshHit> hits;
        for (float x = -11.75f; x < 12; x += 0.5f)
            for (float z = -11.75f; z < 12; z += 0.5f) {
                NavMeshHit hit;
                NavMesh::SamplePosition({x, 0.5f, z}, &hit, 1.0f, NavMesh::AllAreas);
                hits.push_back(hit);
            }
        return hits;
    }
    static bool Same(const std::vector<NavMeshHit>& a, const std::vector<NavMeshHit>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].hit != b[i].hit || a[i].area != b[i].area || !(a[i].position == b[i].position))
                return false;
        return true;
    }
    // Frames until the surface's build is in (or `limit` frames).
    int FramesUntilBuilt(int limit) {
        int frames = 0;
        while (surface->building() && frames < limit) {
            engine.Step(kDt);
            ++frames;
        }
        return frames;
    }
};

TEST_F(SteppedBuilds, OneStepAFrameBuildsTheMeshOfABuildNowAndTheOldMeshServesMeanwhile) {
    eastWall->SetActive(false);
    ASSERT_TRUE(surface->BuildNavMesh());
    const int openPolygons = surface->polygonCount();
    const std::vector<NavMeshHit> open = Survey();
    eastWall->SetActive(true);
    ASSERT_TRUE(surface->BuildNavMesh());
    ASSERT_FALSE(Same(Survey(), open)) << "the wall made no difference to the mesh";

    nav.SetBuildStepBudgetMs(0);  // one step a frame
    nav.SetRebuildSwapDelayFrames(1);
    eastWall->SetActive(false);
    surface->UpdateNavMesh();
    int frames = 0;
    while (surface->building() && frames < 200) {
        EXPECT_EQ(PathOut(), NavMeshPath::Status::Partial) << "a half-built mesh at frame " << frames;
        engine.Step(kDt);
        ++frames;
    }
    EXPECT_FALSE(surface->building());
    // 576 tiles of 12 triangles go in in seven steps, then come the eleven other stages.
    EXPECT_GE(frames, 7 + 11);
    EXPECT_EQ(surface->polygonCount(), openPolygons);
    EXPECT_TRUE(Same(Survey(), open)) << "the stepped build made another mesh";
    EXPECT_EQ(PathOut(), NavMeshPath::Status::Complete);
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({9, 0, 9}, &hit, 0.5f, 1 << kStoreArea));
    EXPECT_EQ(hit.area, kStoreArea) << "the last triangles' areas were lost";
}

TEST_F(SteppedBuilds, ABuildDoneInTimeArrivesOnItsSwapFrameAsAWorkersDoes) {
    nav.SetBuildStepBudgetMs(10000);
    nav.SetRebuildSwapDelayFrames(4);
    eastWall->SetActive(false);
    surface->UpdateNavMesh();
    for (int frame = 1; frame < 4; ++frame) {
        engine.Step(kDt);
        EXPECT_EQ(PathOut(), NavMeshPath::Status::Partial) << "swapped in early, at frame " << frame;
        EXPECT_TRUE(surface->building());
    }
    engine.Step(kDt);
    EXPECT_FALSE(surface->building());
    EXPECT_EQ(PathOut(), NavMeshPath::Status::Complete);
}

TEST_F(SteppedBuilds, TheAgentsStayWhereTheyStandAndWalkOnOverTheNewMesh) {
    auto agent = [&](const char* name, Vector3 at) {
        GameObject* go = scene.CreateGameObject(name);
        go->transform()->SetPosition(at);
        return go->AddComponent<sv::NavMeshAgent>();
    };
    sv::NavMeshAgent* inside = agent("Inside", {0, 0, 0});
    sv::NavMeshAgent* outside = agent("Outside", {-8, 0, 8});
    ASSERT_TRUE(inside->SetDestination({8, 0, 0}));
    for (int i = 0; i < 300 && (inside->pathPending() || inside->hasPath()); ++i) engine.Step(kDt);
    EXPECT_TRUE(inside->partialPath());
    const Vector3 stuck = inside->transform()->position();
    const Vector3 standing = outside->transform()->position();

    nav.SetBuildStepBudgetMs(0);
    eastWall->SetActive(false);
    surface->UpdateNavMesh();
    FramesUntilBuilt(200);
    ASSERT_FALSE(surface->building());
    ASSERT_TRUE(inside->isOnNavMesh());
    ASSERT_TRUE(outside->isOnNavMesh());
    EXPECT_LT((outside->transform()->position() - standing).Magnitude(), 0.05f);
    EXPECT_LT((inside->transform()->position() - stuck).Magnitude(), 0.3f);
    for (int i = 0; i < 900 && (inside->pathPending() || inside->hasPath()); ++i) engine.Step(kDt);
    EXPECT_LT((inside->transform()->position() - Vector3{8, 0, 0}).Magnitude(), 0.2f);
    EXPECT_FALSE(inside->partialPath());
}

TEST_F(SteppedBuilds, ARequestDuringTheStepsIsServedByOneMoreBuild) {
    nav.SetBuildStepBudgetMs(0);
    const uint32_t builds = surface->buildCount();
    const uint64_t started = nav.buildsStarted();
    surface->UpdateNavMesh();  // the closed room
    engine.Step(kDt);
    eastWall->SetActive(false);
    surface->UpdateNavMesh();  // while it runs
    surface->UpdateNavMesh();  // and again: still one follow-up
    EXPECT_TRUE(surface->rebuildPending());
    FramesUntilBuilt(400);  // the follow-up starts as the first comes in
    EXPECT_FALSE(surface->building());
    EXPECT_EQ(nav.buildsStarted(), started + 2);
    EXPECT_EQ(surface->buildCount(), builds + 2);
    EXPECT_EQ(PathOut(), NavMeshPath::Status::Complete) << "the later request was lost";
}

TEST_F(SteppedBuilds, ABuildNowOrTheSurfacesEndLeavesNoStaleMeshToCome) {
    nav.SetBuildStepBudgetMs(0);
    surface->UpdateNavMesh();  // the closed room, in steps
    engine.Step(kDt);
    eastWall->SetActive(false);
    ASSERT_TRUE(surface->BuildNavMesh());
    for (int i = 0; i < 100; ++i) engine.Step(kDt);
    EXPECT_FALSE(nav.buildsInFlight());
    EXPECT_EQ(PathOut(), NavMeshPath::Status::Complete) << "the older layout came back";

    surface->UpdateNavMesh();
    engine.Step(kDt);
    surface->gameObject()->SetActive(false);  // the surface goes mid-build
    for (int i = 0; i < 100; ++i) engine.Step(kDt);
    EXPECT_FALSE(nav.buildsInFlight());
    EXPECT_FALSE(surface->building());
}

TEST_F(SteppedBuilds, BadContentLogsAndTheOldMeshStays) {
    Box("Runaway floor", {0, -5, 0}, {1e7f, 1, 1e7f});
    std::string logged;
    sv::Log::SetCapture(&logged);
    nav.SetBuildStepBudgetMs(0);
    surface->UpdateNavMesh();
    nav.FinishBuilds();  // runs the steps to the end
    sv::Log::SetCapture(nullptr);
    EXPECT_NE(logged.find("too large"), std::string::npos) << logged;
    EXPECT_FALSE(surface->building());
    EXPECT_TRUE(surface->hasNavMesh());
    EXPECT_EQ(surface->buildCount(), 1u);
    EXPECT_EQ(PathOut(), NavMeshPath::Status::Partial);
}

}  // namespace

// Navigation costs on a store-sized layout (40 x 30 m floor, outer walls, shelf rows, counters
// and a wall closing off the next expansion):
//   BM_NavCrowdFrame      one engine frame with 125 agents walking between shelves (the crowd
//                         step dominates it) and its heap allocations (the goal is none),
//   BM_NavFullBuild       a full build of the store's mesh on the calling thread,
//   BM_NavCopyOut         copying the layout out for a background build (main thread),
//   BM_NavRebuildStall    what a background rebuild costs the main thread: copying the layout
//                         out plus the frame that swaps the new mesh in and puts the 125 agents
//                         back on it (the goal is less than a 16.7 ms frame),
//   BM_NavSteppedRebuildWorstFrame  the same rebuild where there is no worker (the browser): the
//                         build runs in steps within each frame's budget; the worst frame from
//                         the request to the swap (the goal is less than a 16.7 ms frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "alloc_hook.h"
#include "platform/engine.h"
#include "platform/nav/nav_geometry.h"
#include "platform/nav/nav_system.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"

namespace {

using sv::Vector3;
constexpr float kDt = 1.0f / 60.0f;

struct Store {
    sv::Engine engine;
    sv::NavMeshSurface* surface = nullptr;
    sv::GameObject* expansionWall = nullptr;
    std::vector<sv::NavMeshAgent*> agents;
    std::vector<Vector3> spots;
    size_t nextSpot = 0;

    sv::GameObject* Box(Vector3 centre, Vector3 size) {
        sv::GameObject* go = engine.scene().CreateGameObject("Box");
        go->transform()->SetPosition(centre);
        go->AddComponent<sv::BoxCollider>()->SetSize(size);
        return go;
    }

    explicit Store(int agentCount) {
        Box({0, -0.5f, 0}, {40, 1, 30});
        Box({0, 1.5f, 15.25f}, {40, 3, 0.5f});
        Box({0, 1.5f, -15.25f}, {40, 3, 0.5f});
        Box({-20.25f, 1.5f, 0}, {0.5f, 3, 31});
        Box({20.25f, 1.5f, 0}, {0.5f, 3, 31});
        expansionWall = Box({8, 1.5f, 0}, {0.5f, 3, 30});  // the next expansion lies east of it
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                Box({-16.0f + float(col) * 8, 1, -10.0f + float(row) * 5}, {5, 2, 1.2f});
        for (int i = 0; i < 3; ++i) Box({-6.0f + float(i) * 5, 0.5f, 12}, {2, 1, 1});
        for (int row = 0; row < 3; ++row) Box({14, 1, -8.0f + float(row) * 8}, {6, 2, 1.2f});
        surface = engine.scene().CreateGameObject("Surface")->AddComponent<sv::NavMeshSurface>();
        surface->SetBuildOnStart(false);
        surface->SetMaxAgents(256);
        surface->BuildNavMesh();
        sv::NavMesh::SetAvoidancePredictionTime(2);
        sv::NavMesh::SetPathfindingIterationsPerFrame(1000);
        for (int x = 0; x < 6; ++x)
            for (int z = 0; z < 6; ++z)
                spots.push_back({-18.0f + float(x) * 5, 0, -12.5f + float(z) * 5});
        for (int i = 0; i < agentCount; ++i) {
            sv::GameObject* go = engine.scene().CreateGameObject("Bot");
            go->transform()->SetPosition(spots[size_t(i) % spots.size()] +
                                         Vector3{float(i % 3) * 0.6f, 0, 0});
            auto* a = go->AddComponent<sv::NavMeshAgent>();
            a->SetAvoidancePriority(1 + i % 79);
            agents.push_back(a);
        }
    }

    // Bots that arrived walk on to the next spot, as shoppers move from shelf to shelf.
    void KeepWalking() {
        for (sv::NavMeshAgent* a : agents)
            if (!a->hasPath() && !a->pathPending()) {
                a->SetDestination(spots[nextSpot]);
                nextSpot = (nextSpot + 7) % spots.size();
            }
    }
};

void BM_NavCrowdFrame(benchmark::State& state) {
    Store store(int(state.range(0)));
    for (int i = 0; i < 120; ++i) {
        store.KeepWalking();
        store.engine.Step(kDt);
    }
    const uint64_t before = bench::Allocations();
    for (auto _ : state) {
        store.KeepWalking();
        store.engine.Step(kDt);
    }
    const uint64_t allocations = bench::Allocations() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(allocations) / double(state.iterations()));
    state.counters["agents_on_mesh"] = double(store.engine.navigation().agentCount());
    if (allocations != 0) state.SkipWithError("a steady-state crowd frame allocated on the heap");
}
BENCHMARK(BM_NavCrowdFrame)->Arg(125)->Unit(benchmark::kMicrosecond);

void BM_NavFullBuild(benchmark::State& state) {
    Store store(0);
    for (auto _ : state) benchmark::DoNotOptimize(store.surface->BuildNavMesh());
    state.counters["polygons"] = double(store.surface->polygonCount());
}
BENCHMARK(BM_NavFullBuild)->Unit(benchmark::kMillisecond);

// The main-thread half of a background rebuild's start: copying the layout out.
void BM_NavCopyOut(benchmark::State& state) {
    Store store(int(state.range(0)));
    sv::NavGeometry geometry;
    for (auto _ : state) {
        sv::CollectNavGeometry(*store.surface, geometry);
        benchmark::DoNotOptimize(geometry.verts.data());
    }
    state.counters["triangles"] = double(geometry.triangleCount());
}
BENCHMARK(BM_NavCopyOut)->Arg(125)->Unit(benchmark::kMicrosecond);

void BM_NavRebuildStall(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Store store(int(state.range(0)));
    store.engine.navigation().SetRebuildSwapDelayFrames(1);  // the next frame takes the mesh
    for (int i = 0; i < 60; ++i) {
        store.KeepWalking();
        store.engine.Step(kDt);
    }
    bool open = false;
    double worst = 0, collect = 0, swap = 0;
    for (auto _ : state) {
        open = !open;
        store.expansionWall->SetActive(!open);
        store.KeepWalking();
        // In play rebuilds are seconds apart: the worker has long freed the previous mesh.
        store.engine.navigation().WaitForWorker();
        const auto t0 = Clock::now();
        store.surface->UpdateNavMesh();  // copies the layout out on the main thread
        const auto t1 = Clock::now();
        store.engine.navigation()
            .WaitForWorker();  // the worker builds; the main thread would run on
        const auto t2 = Clock::now();
        store.engine.Step(kDt);  // swaps the mesh in, re-places the agents, searches their paths
        const auto t3 = Clock::now();
        const double stall = std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count();
        worst = std::max(worst, stall);
        collect += std::chrono::duration<double>(t1 - t0).count();
        swap += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(stall);
    }
    state.counters["worst_stall_ms"] = worst * 1000.0;
    state.counters["copy_out_ms"] = collect * 1000.0 / double(state.iterations());
    state.counters["swap_frame_ms"] = swap * 1000.0 / double(state.iterations());
    if (worst > 1.0 / 60.0)
        state.SkipWithError("a rebuild stalled the main thread for more than a frame");
}
BENCHMARK(BM_NavRebuildStall)->Arg(125)->UseManualTime()->Unit(benchmark::kMillisecond);

// A rebuild where there is no worker (the browser): the build runs on the main thread in steps
// within the frame's budget. The worst frame of the rebuild, from the request to the swap, with
// the 125 agents walking, and the frames the build took (the goal is no frame over 16.7 ms).
void BM_NavSteppedRebuildWorstFrame(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Store store(int(state.range(0)));
    sv::NavigationSystem& nav = store.engine.navigation();
    nav.SetBuildsOnWorker(false);
    for (int i = 0; i < 60; ++i) {
        store.KeepWalking();
        store.engine.Step(kDt);
    }
    bool open = false;
    double worst = 0;
    int frames = 0;
    for (auto _ : state) {
        open = !open;
        store.expansionWall->SetActive(!open);
        store.surface->UpdateNavMesh();
        double rebuildWorst = 0;
        do {
            store.KeepWalking();
            const auto t0 = Clock::now();
            store.engine.Step(kDt);
            rebuildWorst = std::max(rebuildWorst, std::chrono::duration<double>(Clock::now() - t0).count());
            ++frames;
        } while (store.surface->building());
        worst = std::max(worst, rebuildWorst);
        state.SetIterationTime(rebuildWorst);
    }
    state.counters["worst_frame_ms"] = worst * 1000.0;
    state.counters["frames_per_rebuild"] = double(frames) / double(state.iterations());
    if (worst > 1.0 / 60.0)
        state.SkipWithError("a stepped rebuild had a frame over a sixtieth of a second");
}
BENCHMARK(BM_NavSteppedRebuildWorstFrame)->Arg(125)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The store's crowd step (sv::Crowd::update) alone, on a 30 x 30 m floor with shelf rows, its
// agents walking to and fro between the two sides:
//   BM_CrowdStep/N/W   N agents, the per-agent phases on the calling thread and W workers, every
//                      phase handed out however small the crowd. Where W workers stop paying for
//                      their hand-off against W = 0 is the crowd's inline threshold
//                      (Crowd::kDefaultInlineBelow).
#include <benchmark/benchmark.h>

#include <DetourCommon.h>

#include <string>

#include "platform/nav/crowd_internal.h"
#include "platform/nav/nav_build.h"
#include "platform/nav/nav_internal.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

void AddBox(sv::NavGeometry& g, sv::Vector3 centre, sv::Vector3 size, uint8_t area) {
    sv::Vector3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = centre + sv::Vector3{(i & 1) ? size.x / 2 : -size.x / 2, (i & 2) ? size.y / 2 : -size.y / 2,
                                          (i & 4) ? size.z / 2 : -size.z / 2};
    g.AddBox(corners, area);
}

sv::NavBuiltPtr Floor() {
    sv::NavGeometry g;
    AddBox(g, {15, -0.5f, 15}, {30, 1, 30}, sv::kNavAreaWalkable);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            AddBox(g, {6.0f + float(col) * 9, 1, 6.0f + float(row) * 6}, {5, 2, 1.2f}, sv::kNavAreaNotWalkable);
    sv::NavBuildSettings s;
    s.agentRadius = 0.3f;
    s.maxAgents = 512;
    s.maxAgentRadius = 0.6f;
    std::string error;
    return sv::BuildNavMesh(g, s, &error);
}

void BM_CrowdStep(benchmark::State& state) {
    const int agents = int(state.range(0)), workers = int(state.range(1));
    sv::NavBuiltPtr built = Floor();
    if (!built) {
        state.SkipWithError("no mesh");
        return;
    }
    sv::Crowd crowd;
    if (!crowd.init(512, 0.6f, built->mesh, workers)) {
        state.SkipWithError("no crowd");
        return;
    }
    crowd.setInlineBelow(0);
    for (int q = 0; q < 4; ++q) {
        dtObstacleAvoidanceParams p = *crowd.getObstacleAvoidanceParams(q);
        p.adaptiveDivs = 7;
        p.adaptiveRings = 2;
        p.adaptiveDepth = 2;
        crowd.setObstacleAvoidanceParams(q, &p);
    }
    dtCrowdAgentParams p{};
    p.radius = 0.3f;
    p.height = 1.8f;
    p.maxAcceleration = 8;
    p.maxSpeed = 1.5f;
    p.collisionQueryRange = 3.6f;
    p.pathOptimizationRange = 9;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = 1;
    const float ext[3] = {2, 4, 2};
    auto walk = [&](int idx, bool east) {
        const float to[3] = {east ? 28.5f : 1.5f, 0, 1.5f + float(idx % 27)};
        dtPolyRef ref = 0;
        float nearest[3];
        built->query->findNearestPoly(to, ext, crowd.getFilter(0), &ref, nearest);
        if (ref) crowd.requestMoveTarget(idx, ref, nearest);
    };
    for (int i = 0; i < agents; ++i) {
        const float at[3] = {i % 2 ? 28.5f - float(i / 54) : 1.5f + float(i / 54), 0, 1.5f + float(i / 2 % 27)};
        const int idx = crowd.addAgent(at, &p);
        walk(idx, i % 2 == 0);
    }
    auto step = [&] {
        crowd.update(kDt);
        for (int i = 0; i < agents; ++i) {
            const dtCrowdAgent* ag = crowd.getAgent(i);
            if (ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
                dtVdist2DSqr(ag->npos, ag->targetPos) < 0.25f)
                walk(i, ag->npos[0] < 15);
        }
    };
    for (int f = 0; f < 120; ++f) step();  // into the thick of it
    for (auto _ : state) step();
    state.counters["agents"] = agents;
    state.counters["workers"] = crowd.workers();
}
BENCHMARK(BM_CrowdStep)
    ->ArgsProduct({{8, 16, 32, 48, 64, 128, 256}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// The store's crowd (sv::Crowd) against DetourCrowd's own dtCrowd: the same scenario played on
// both, frame by frame, must leave every agent the same to the bit (position, velocities, state,
// corners, neighbours, corridor), with the crowd stepping on the calling thread alone, with one
// worker and with several; and the worker pool under it hands out every item exactly once.
#include "platform/nav/crowd_internal.h"

#include <gtest/gtest.h>

#include <DetourCommon.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "alloc_counter.h"
#include "platform/nav/crowd_workers.h"
#include "platform/nav/nav_build.h"
#include "platform/nav/nav_internal.h"
#include "platform/threads.h"

namespace {

using sv::Vector3;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kMaxAgents = 200;

void AddBox(sv::NavGeometry& g, Vector3 centre, Vector3 size, uint8_t area) {
    Vector3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = centre + Vector3{(i & 1) ? size.x / 2 : -size.x / 2, (i & 2) ? size.y / 2 : -size.y / 2,
                                      (i & 4) ? size.z / 2 : -size.z / 2};
    g.AddBox(corners, area);
}

// A 24 x 24 m floor with two rows of shelves to walk round.
sv::NavGeometry OpenFloor() {
    sv::NavGeometry g;
    AddBox(g, {12, -0.5f, 12}, {24, 1, 24}, sv::kNavAreaWalkable);
    for (int i = 0; i < 6; ++i) AddBox(g, {4.0f + float(i % 3) * 8, 1, 8.0f + float(i / 3) * 8}, {3, 2, 1}, sv::kNavAreaNotWalkable);
    return g;
}

// A corridor 12 m long and 1.4 m wide: two agents of radius 0.3 barely pass.
sv::NavGeometry Corridor() {
    sv::NavGeometry g;
    AddBox(g, {6, -0.5f, 0.7f}, {12, 1, 1.4f}, sv::kNavAreaWalkable);
    return g;
}

sv::NavBuiltPtr Build(const sv::NavGeometry& g) {
    sv::NavBuildSettings s;
    s.agentRadius = 0.3f;
    s.maxAgents = kMaxAgents;
    s.maxAgentRadius = 0.6f;
    std::string error;
    sv::NavBuiltPtr built = sv::BuildNavMesh(g, s, &error);
    EXPECT_TRUE(built) << error;
    return built;
}

// What a scenario does to a crowd, the same calls for either kind.
struct Ops {
    virtual ~Ops() = default;
    virtual int Add(const float* pos, const dtCrowdAgentParams& p) = 0;
    virtual void Remove(int idx) = 0;
    virtual void MoveTo(int idx, dtPolyRef ref, const float* pos) = 0;
    virtual void MoveBy(int idx, const float* vel) = 0;
    virtual void Reset(int idx) = 0;
    virtual void SetParams(int idx, const dtCrowdAgentParams& p) = 0;
    virtual void Update(float dt) = 0;
    virtual const dtCrowdAgent* Agent(int idx) = 0;
};

template <class C>
struct OpsOn : Ops {
    C* crowd;
    explicit OpsOn(C* c) : crowd(c) {}
    int Add(const float* pos, const dtCrowdAgentParams& p) override { return crowd->addAgent(pos, &p); }
    void Remove(int idx) override { crowd->removeAgent(idx); }
    void MoveTo(int idx, dtPolyRef ref, const float* pos) override { crowd->requestMoveTarget(idx, ref, pos); }
    void MoveBy(int idx, const float* vel) override { crowd->requestMoveVelocity(idx, vel); }
    void Reset(int idx) override { crowd->resetMoveTarget(idx); }
    void SetParams(int idx, const dtCrowdAgentParams& p) override { crowd->updateAgentParameters(idx, &p); }
    const dtCrowdAgent* Agent(int idx) override { return crowd->getAgent(idx); }
    void Update(float dt) override;
};
template <>
void OpsOn<dtCrowd>::Update(float dt) {
    crowd->update(dt, nullptr);
}
template <>
void OpsOn<sv::Crowd>::Update(float dt) {
    crowd->update(dt);
}

// The avoidance qualities the game sets, coarse to fine.
void AvoidanceParams(int quality, dtObstacleAvoidanceParams& p) {
    p = dtObstacleAvoidanceParams{};
    p.velBias = 0.4f;
    p.weightDesVel = 2.0f;
    p.weightCurVel = 0.75f;
    p.weightSide = 0.75f;
    p.weightToi = 2.5f;
    p.horizTime = 2.5f;
    p.gridSize = 33;
    p.adaptiveDivs = static_cast<unsigned char>(quality <= 1 ? 5 : 7);
    p.adaptiveRings = static_cast<unsigned char>(quality <= 2 ? 2 : 3);
    p.adaptiveDepth = static_cast<unsigned char>(quality <= 1 ? 1 : (quality == 2 ? 2 : 3));
}

dtCrowdAgentParams Walker(int avoidance = 2, bool avoiding = true) {
    dtCrowdAgentParams p{};
    p.radius = 0.3f;
    p.height = 1.8f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = 1.5f;
    p.collisionQueryRange = 3.6f;
    p.pathOptimizationRange = 9.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (avoiding) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = static_cast<unsigned char>(avoidance);
    return p;
}

// One scenario: who stands where at the start and what happens on which frame.
struct World {
    dtNavMeshQuery* query;
    std::vector<Ops*> crowds;
    std::vector<std::vector<int>> slots;  // per crowd: scenario agent -> crowd index

    int Add(Vector3 at, const dtCrowdAgentParams& p) {
        const float pos[3] = {at.x, at.y, at.z};
        for (size_t c = 0; c < crowds.size(); ++c) slots[c].push_back(crowds[c]->Add(pos, p));
        return int(slots[0].size()) - 1;
    }
    void MoveTo(int agent, Vector3 to) {
        const float pos[3] = {to.x, to.y, to.z}, ext[3] = {2, 4, 2};
        dtQueryFilter filter;
        dtPolyRef ref = 0;
        float nearest[3];
        query->findNearestPoly(pos, ext, &filter, &ref, nearest);
        ASSERT_NE(ref, 0u) << "no mesh near the target";
        for (size_t c = 0; c < crowds.size(); ++c) crowds[c]->MoveTo(slots[c][size_t(agent)], ref, nearest);
    }
    void MoveBy(int agent, Vector3 v) {
        const float vel[3] = {v.x, v.y, v.z};
        for (size_t c = 0; c < crowds.size(); ++c) crowds[c]->MoveBy(slots[c][size_t(agent)], vel);
    }
    void Reset(int agent) {
        for (size_t c = 0; c < crowds.size(); ++c) crowds[c]->Reset(slots[c][size_t(agent)]);
    }
    void Remove(int agent) {
        for (size_t c = 0; c < crowds.size(); ++c) crowds[c]->Remove(slots[c][size_t(agent)]);
    }
    void SetParams(int agent, const dtCrowdAgentParams& p) {
        for (size_t c = 0; c < crowds.size(); ++c) crowds[c]->SetParams(slots[c][size_t(agent)], p);
    }
};

struct Scenario {
    const char* name;
    sv::NavGeometry (*geometry)();
    int frames;
    std::function<void(World&)> start;
    std::function<void(World&, int frame)> onFrame;  // before the frame's update
    bool keepInlineThreshold = false;               // else the workers take even a small crowd
};

// Two groups of n that swap sides of the floor.
void Crossing(World& w, int n, const std::function<dtCrowdAgentParams(int)>& params) {
    for (int i = 0; i < n; ++i) {
        const float z = 2.0f + float(i % 20) * 1.0f, x = 1.0f + float(i / 20) * 0.8f;
        const bool west = i % 2 == 0;
        const int a = w.Add({west ? x : 24 - x, 0, z}, params(i));
        w.MoveTo(a, {west ? 24 - x : x, 0, 24 - z});
    }
}

std::vector<Scenario> Scenarios() {
    std::vector<Scenario> s;
    s.push_back({"OpenFloorCrossing", OpenFloor, 360,
                 [](World& w) { Crossing(w, 40, [](int) { return Walker(); }); }, nullptr});
    s.push_back({"CorridorHeadOn", Corridor, 480,
                 [](World& w) {
                     for (int i = 0; i < 3; ++i) {
                         const int east = w.Add({1.0f + float(i) * 0.8f, 0, 0.7f}, Walker());
                         w.MoveTo(east, {11.0f, 0, 0.7f});
                         const int west = w.Add({11.0f - float(i) * 0.8f, 0, 0.7f}, Walker());
                         w.MoveTo(west, {1.0f, 0, 0.7f});
                     }
                 },
                 nullptr});
    s.push_back({"NewTargetsMidwayAndResets", OpenFloor, 420,
                 [](World& w) { Crossing(w, 24, [](int) { return Walker(); }); },
                 [](World& w, int frame) {
                     if (frame == 90)
                         for (int a = 0; a < 24; a += 3) w.MoveTo(a, {12.0f, 0, 2.0f + float(a) * 0.5f});
                     if (frame == 150)
                         for (int a = 1; a < 24; a += 4) w.Reset(a);
                     if (frame == 200) w.MoveBy(5, {0.8f, 0, -0.4f});
                     if (frame == 240)
                         for (int a = 1; a < 24; a += 4) w.MoveTo(a, {20.0f, 0, 20.0f});
                     if (frame == 300) w.Reset(5);
                 }});
    s.push_back({"AgentsAddedAndRemoved", OpenFloor, 420,
                 [](World& w) { Crossing(w, 20, [](int) { return Walker(); }); },
                 [](World& w, int frame) {
                     if (frame == 60)
                         for (int a = 0; a < 20; a += 5) w.Remove(a);
                     if (frame == 90 || frame == 180)  // into the freed slots, then past them
                         for (int i = 0; i < 6; ++i) {
                             const int a = w.Add({12.0f + float(i) * 0.7f, 0, 3.0f}, Walker());
                             w.MoveTo(a, {12.0f - float(i) * 0.7f, 0, 21.0f});
                         }
                     if (frame == 240) w.Remove(21);
                 }});
    s.push_back({"AvoidanceQualitiesAndNone", OpenFloor, 360,
                 [](World& w) {
                     Crossing(w, 40, [](int i) {
                         dtCrowdAgentParams p = Walker(i % 4, i % 5 != 0);
                         if (i % 7 == 0) {  // some push off their neighbours too
                             p.updateFlags |= DT_CROWD_SEPARATION;
                             p.separationWeight = 2.0f;
                         }
                         if (i % 11 == 0) p.updateFlags = DT_CROWD_OBSTACLE_AVOIDANCE;  // straight steering
                         return p;
                     });
                 },
                 [](World& w, int frame) {
                     if (frame == 120)
                         for (int a = 0; a < 40; a += 6) w.SetParams(a, Walker(3 - a % 4, a % 4 != 0));
                 }});
    s.push_back({"CrowdAboveTheInlineThreshold", OpenFloor, 300,
                 [](World& w) { Crossing(w, 2 * sv::Crowd::kDefaultInlineBelow + 20, [](int) { return Walker(1); }); },
                 nullptr, true});
    return s;
}

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

class CrowdMatchesDetour : public testing::TestWithParam<Scenario> {};

// Every field a step writes, compared as bits.
void ExpectSameAgent(const dtCrowdAgent& want, const dtCrowdAgent& got, const std::string& where) {
    auto bits = [](const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; };
    ASSERT_EQ(want.active, got.active) << where;
    if (!want.active) return;
    EXPECT_EQ(want.state, got.state) << where;
    EXPECT_EQ(want.targetState, got.targetState) << where;
    EXPECT_EQ(want.partial, got.partial) << where;
    EXPECT_TRUE(bits(want.npos, got.npos, sizeof want.npos))
        << where << " position " << want.npos[0] << "," << want.npos[2] << " vs " << got.npos[0] << "," << got.npos[2];
    EXPECT_TRUE(bits(want.vel, got.vel, sizeof want.vel)) << where << " velocity";
    EXPECT_TRUE(bits(want.nvel, got.nvel, sizeof want.nvel)) << where << " avoidance velocity";
    EXPECT_TRUE(bits(want.dvel, got.dvel, sizeof want.dvel)) << where << " desired velocity";
    EXPECT_TRUE(bits(want.disp, got.disp, sizeof want.disp)) << where << " displacement";
    EXPECT_TRUE(bits(&want.desiredSpeed, &got.desiredSpeed, sizeof(float))) << where;
    EXPECT_TRUE(bits(&want.topologyOptTime, &got.topologyOptTime, sizeof(float))) << where;
    EXPECT_TRUE(bits(&want.targetReplanTime, &got.targetReplanTime, sizeof(float))) << where;
    EXPECT_EQ(want.targetRef, got.targetRef) << where;
    EXPECT_TRUE(bits(want.targetPos, got.targetPos, sizeof want.targetPos)) << where;
    ASSERT_EQ(want.ncorners, got.ncorners) << where;
    EXPECT_TRUE(bits(want.cornerVerts, got.cornerVerts, sizeof(float) * 3 * size_t(want.ncorners))) << where;
    EXPECT_TRUE(bits(want.cornerFlags, got.cornerFlags, size_t(want.ncorners))) << where;
    ASSERT_EQ(want.nneis, got.nneis) << where;
    for (int i = 0; i < want.nneis; ++i) {
        EXPECT_EQ(want.neis[i].idx, got.neis[i].idx) << where << " neighbour " << i;
        EXPECT_TRUE(bits(&want.neis[i].dist, &got.neis[i].dist, sizeof(float))) << where;
    }
    ASSERT_EQ(want.corridor.getPathCount(), got.corridor.getPathCount()) << where;
    EXPECT_TRUE(bits(want.corridor.getPath(), got.corridor.getPath(),
                     sizeof(dtPolyRef) * size_t(want.corridor.getPathCount())))
        << where;
    EXPECT_TRUE(bits(want.corridor.getPos(), got.corridor.getPos(), sizeof(float) * 3)) << where;
    EXPECT_TRUE(bits(want.corridor.getTarget(), got.corridor.getTarget(), sizeof(float) * 3)) << where;
    EXPECT_EQ(want.boundary.getSegmentCount(), got.boundary.getSegmentCount()) << where;
}

TEST_P(CrowdMatchesDetour, EveryAgentToTheBitEveryFrame) {
    const Scenario& sc = GetParam();
    sv::NavBuiltPtr built = Build(sc.geometry());
    ASSERT_TRUE(built);

    dtCrowd* reference = dtAllocCrowd();
    ASSERT_TRUE(reference->init(kMaxAgents, 0.6f, built->mesh));
    const int workerCounts[] = {0, 1, 3};
    std::vector<std::unique_ptr<sv::Crowd>> ours;
    for (int workers : workerCounts) {
        ours.push_back(std::make_unique<sv::Crowd>());
        ASSERT_TRUE(ours.back()->init(kMaxAgents, 0.6f, built->mesh, workers));
        ASSERT_EQ(ours.back()->workers(), sv::kThreadsAvailable ? workers : 0);
        if (!sc.keepInlineThreshold) ours.back()->setInlineBelow(0);
    }
    for (int q = 0; q < 4; ++q) {
        dtObstacleAvoidanceParams p;
        AvoidanceParams(q + 1, p);
        reference->setObstacleAvoidanceParams(q, &p);
        for (auto& c : ours) c->setObstacleAvoidanceParams(q, &p);
    }

    OpsOn<dtCrowd> refOps(reference);
    std::vector<std::unique_ptr<Ops>> ourOps;
    World w{built->query, {&refOps}, {{}}};
    for (auto& c : ours) {
        ourOps.push_back(std::make_unique<OpsOn<sv::Crowd>>(c.get()));
        w.crowds.push_back(ourOps.back().get());
        w.slots.emplace_back();
    }
    sc.start(w);
    if (sc.keepInlineThreshold) {
        ASSERT_GE(int(w.slots[0].size()), ours[0]->inlineBelow());
    }

    float moved = 0;  // the scenario has to make the agents walk for the comparison to mean much
    for (int frame = 0; frame < sc.frames; ++frame) {
        if (sc.onFrame) sc.onFrame(w, frame);
        for (Ops* c : w.crowds) c->Update(kDt);
        for (int i = 0; i < kMaxAgents; ++i) {
            const dtCrowdAgent& want = *reference->getAgent(i);
            if (want.active && want.state == DT_CROWDAGENT_STATE_WALKING) moved += dtVlen(want.vel) * kDt;
            for (size_t c = 0; c < ours.size(); ++c) {
                ExpectSameAgent(want, *ours[c]->getAgent(i),
                                "frame " + std::to_string(frame) + ", agent " + std::to_string(i) + ", " +
                                    std::to_string(workerCounts[c]) + " workers");
                if (HasFailure()) {
                    dtFreeCrowd(reference);
                    return;
                }
            }
        }
    }
    EXPECT_GT(moved, 10.0f * float(w.slots[0].size()) / 4) << "the agents hardly walked";
    dtFreeCrowd(reference);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CrowdMatchesDetour, testing::ValuesIn(Scenarios()),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// A crowd in steady state, on its workers, takes nothing from the heap.
TEST(Crowd, SteadyStepsAllocateNothing) {
    sv::NavBuiltPtr built = Build(OpenFloor());
    ASSERT_TRUE(built);
    sv::Crowd crowd;
    ASSERT_TRUE(crowd.init(kMaxAgents, 0.6f, built->mesh, 2));
    crowd.setInlineBelow(0);
    dtNavMeshQuery* q = built->query;
    for (int i = 0; i < 60; ++i) {
        const float pos[3] = {1.0f + float(i % 10) * 2, 0, 1.0f + float(i / 10) * 3};
        const dtCrowdAgentParams p = Walker();
        const int idx = crowd.addAgent(pos, &p);
        const float to[3] = {23.0f - pos[0], 0, 23.0f - pos[2]}, ext[3] = {2, 4, 2};
        dtPolyRef ref = 0;
        float nearest[3];
        q->findNearestPoly(to, ext, crowd.getFilter(0), &ref, nearest);
        crowd.requestMoveTarget(idx, ref, nearest);
    }
    for (int f = 0; f < 30; ++f) crowd.update(kDt);  // the workers start on the first
    sv::test::AllocationCounter allocations;
    for (int f = 0; f < 60; ++f) crowd.update(kDt);
    EXPECT_EQ(allocations.Count(), 0u);
}

// The pool hands each item of a loop to exactly one thread, loop after loop, whatever the chunk
// and however many items there are, in steps and between them, and every thread names itself
// within the range.
TEST(CrowdWorkers, EveryItemOnceOnAThreadOfItsOwn) {
    struct Case {
        int workers, count, chunk;
    };
    const Case cases[] = {{0, 50, 4}, {1, 1, 1}, {2, 7, 1}, {3, 100, 4}, {3, 1000, 7}, {6, 300, 300}};
    for (const Case& c : cases) {
        sv::CrowdWorkers pool(c.workers);
        struct Seen {
            std::vector<std::atomic<int>> hits;
            std::atomic<int> badThread{0};
            int participants;
        } seen{std::vector<std::atomic<int>>(size_t(c.count)), {}, pool.participants()};
        for (int loop = 0; loop < 200; ++loop) {
            // The second half in steps of a few loops each, as the crowd runs them.
            if (loop >= 100 && loop % 6 == 0) pool.BeginStep();
            pool.Run(c.count, c.chunk,
                     [](void* ctx, int begin, int end, int participant) {
                         Seen& s = *static_cast<Seen*>(ctx);
                         if (participant < 0 || participant >= s.participants) s.badThread.fetch_add(1);
                         for (int i = begin; i < end; ++i) s.hits[size_t(i)].fetch_add(1);
                     },
                     &seen);
            if (loop >= 100 && loop % 6 == 5) pool.EndStep();
        }
        for (int i = 0; i < c.count; ++i)
            ASSERT_EQ(seen.hits[size_t(i)].load(), 200) << c.workers << " workers, item " << i;
        EXPECT_EQ(seen.badThread.load(), 0) << c.workers << " workers";
    }
}

// Workers with nothing to do sleep: after a step, and in a step whose caller stopped handing out
// loops (they wait a moment for the next, then give up). Spinning workers would use a core each.
TEST(CrowdWorkers, IdleWorkersUseNoCpu) {
    const auto cpu = [] { return std::clock() / double(CLOCKS_PER_SEC); };
    for (const bool closeStep : {true, false}) {
        sv::CrowdWorkers pool(2);
        if (pool.workers() == 0) GTEST_SKIP() << "no threads in this build";
        pool.BeginStep();
        pool.Run(64, 1, [](void*, int, int, int) {}, nullptr);
        if (closeStep) pool.EndStep();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the give-up wait
        const double before = cpu();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_LT(cpu() - before, 0.1) << (closeStep ? "after the step" : "in a step left open");
    }
}

}  // namespace

// The store's crowd: DetourCrowd's agents, steering, avoidance and collisions, stepped with the
// per-agent work shared among a few worker threads. The agents are DetourCrowd's own structs and
// every step gives exactly what dtCrowd::update gives for the same crowd, to the bit, whatever
// the number of workers: each phase that only writes the agent it works on (path validity,
// neighbours and local walls, corners, steering, avoidance, integration, collisions, moving
// along the mesh) runs split by agent, and the phases that share state (path requests, the topology optimisation's
// queue, the proximity grid) run on the calling thread in dtCrowd's order.
#pragma once

#include <DetourCrowd.h>

#include <memory>
#include <vector>

#include "platform/nav/crowd_workers.h"

namespace sv {

class Crowd {
public:
    // The workers the crowd uses when none are asked for: what the machine can spare.
    static constexpr int kMachineWorkers = -1;
    // Fewer active agents than this step on the calling thread alone: handing a phase to the
    // workers costs more than they save on a small crowd.
    static constexpr int kDefaultInlineBelow = 32;

    Crowd();
    ~Crowd();
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    // As dtCrowd::init, and the number of worker threads: 0 steps all on the calling thread,
    // kMachineWorkers shares the machine's workers (CrowdWorkers::Machine) with the other crowds.
    bool init(int maxAgents, float maxAgentRadius, dtNavMesh* nav, int workers = kMachineWorkers);

    void setObstacleAvoidanceParams(int idx, const dtObstacleAvoidanceParams* params);
    const dtObstacleAvoidanceParams* getObstacleAvoidanceParams(int idx) const;

    const dtCrowdAgent* getAgent(int idx);
    dtCrowdAgent* getEditableAgent(int idx);
    int getAgentCount() const { return maxAgents_; }
    int getActiveAgents(dtCrowdAgent** agents, int maxAgents);

    int addAgent(const float* pos, const dtCrowdAgentParams* params);
    void updateAgentParameters(int idx, const dtCrowdAgentParams* params);
    void removeAgent(int idx);

    bool requestMoveTarget(int idx, dtPolyRef ref, const float* pos);
    bool requestMoveVelocity(int idx, const float* vel);
    bool resetMoveTarget(int idx);

    void update(float dt);

    const dtQueryFilter* getFilter(int i) const {
        return i >= 0 && i < DT_CROWD_MAX_QUERY_FILTER_TYPE ? &filters_[i] : nullptr;
    }
    dtQueryFilter* getEditableFilter(int i) {
        return i >= 0 && i < DT_CROWD_MAX_QUERY_FILTER_TYPE ? &filters_[i] : nullptr;
    }
    const float* getQueryHalfExtents() const { return placementHalfExtents_; }
    int getVelocitySampleCount() const { return velocitySampleCount_; }
    const dtProximityGrid* getGrid() const { return grid_; }
    const dtPathQueue* getPathQueue() const { return &pathQueue_; }
    const dtNavMeshQuery* getNavMeshQuery() const { return navQuery_; }

    int workers() const { return workers_ ? workers_->workers() : 0; }
    int inlineBelow() const { return inlineBelow_; }
    void setInlineBelow(int agents) { inlineBelow_ = agents; }

private:
    // What one thread of a step works with: its own queries, so no two threads share one.
    struct alignas(64) Scratch {
        dtNavMeshQuery* query = nullptr;  // the crowd's own for the calling thread
        dtObstacleAvoidanceQuery* avoidance = nullptr;
        int velocitySamples = 0;
    };
    struct Animation {
        bool active = false;
        float initPos[3], startPos[3], endPos[3];
        dtPolyRef polyRef = 0;
        float t = 0, tmax = 0;
    };
    using Phase = void (Crowd::*)(int begin, int end, Scratch& scratch);

    void purge();
    int agentIndex(const dtCrowdAgent* ag) const { return int(ag - agents_.get()); }
    bool requestMoveTargetReplan(int idx, dtPolyRef ref, const float* pos);
    void updateMoveRequest();
    void updateTopologyOptimization(float dt);
    void updateOffMeshAnimations(float dt);

    // Runs one phase over the active agents, split among the workers when the crowd is big
    // enough.
    void runPhase(Phase phase);
    bool parallel() const;  // whether this step's phases go to the workers
    static void runSlice(void* context, int begin, int end, int participant);
    // The phases, each over active agents [begin, end).
    void checkPathValidity(int begin, int end, Scratch& scratch);
    void senseAndSteer(int begin, int end, Scratch& scratch);
    void planAndIntegrate(int begin, int end, Scratch& scratch);
    void collide(int begin, int end, Scratch& scratch);

    int maxAgents_ = 0;
    std::unique_ptr<dtCrowdAgent[]> agents_;
    std::vector<dtCrowdAgent*> active_;
    int nactive_ = 0;
    std::unique_ptr<Animation[]> animations_;
    dtPathQueue pathQueue_;
    dtObstacleAvoidanceParams avoidanceParams_[DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS];
    dtProximityGrid* grid_ = nullptr;
    std::vector<dtPolyRef> pathResult_;
    float placementHalfExtents_[3] = {0, 0, 0};
    dtQueryFilter filters_[DT_CROWD_MAX_QUERY_FILTER_TYPE];
    float maxAgentRadius_ = 0;
    int velocitySampleCount_ = 0;
    dtNavMeshQuery* navQuery_ = nullptr;

    CrowdWorkers* workers_ = nullptr;
    std::unique_ptr<CrowdWorkers> ownWorkers_;
    std::vector<Scratch> scratch_;
    int inlineBelow_ = kDefaultInlineBelow;
    float dt_ = 0;           // the step's, for its phases
    Phase phase_ = nullptr;  // the phase in hand, for the workers
    int collisionPass_ = 0;
    // The collision passes move every agent from one buffer of positions to the other (pool
    // index * 3), so each reads only positions no one writes in that pass; the velocities of the
    // integration wait in newVel_ until the avoidance of every agent has seen the old ones.
    std::vector<float> positions_[2];
    std::vector<float> newVel_;
};

}  // namespace sv

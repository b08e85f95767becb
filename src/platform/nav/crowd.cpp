// The crowd's step follows DetourCrowd's dtCrowd (DetourCrowd.cpp of recastnavigation,
// Copyright (c) 2009-2010 Mikko Mononen, zlib licence) phase by phase and line by line, so that
// it gives the same agents to the bit; what differs is only who runs the per-agent phases, and
// that those that read other agents read a copy no one writes meanwhile.
#include <DetourCommon.h>
#include <DetourNavMesh.h>

#include <algorithm>
#include <cstring>

#include "platform/nav/crowd_internal.h"

namespace sv {

namespace {

constexpr int kMaxItersPerUpdate = 100;
constexpr int kMaxPathQueueNodes = 4096;
constexpr int kMaxCommonNodes = 512;
constexpr int kMaxPathResult = 256;
constexpr int kCollisionPasses = 4;
constexpr float kCollisionResolveFactor = 0.7f;
constexpr int kMinChunk = 4;  // agents a worker takes at a time, at least

float Tween(float t, float t0, float t1) {
    return dtClamp((t - t0) / (t1 - t0), 0.0f, 1.0f);
}

// dtCrowd's integrate(), from the agent's velocity and position into `vel` and `pos`.
void Integrate(const dtCrowdAgent* ag, float dt, float* vel, float* pos) {
    // Fake dynamic constraint.
    const float maxDelta = ag->params.maxAcceleration * dt;
    float dv[3];
    dtVsub(dv, ag->nvel, ag->vel);
    const float ds = dtVlen(dv);
    if (ds > maxDelta) dtVscale(dv, dv, maxDelta / ds);
    dtVadd(vel, ag->vel, dv);
    dtVcopy(pos, ag->npos);
    if (dtVlen(vel) > 0.0001f)
        dtVmad(pos, pos, vel, dt);
    else
        dtVset(vel, 0, 0, 0);
}

bool OverOffmeshConnection(const dtCrowdAgent* ag, float radius) {
    if (!ag->ncorners) return false;
    const bool offMeshConnection =
        (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) != 0;
    if (offMeshConnection) {
        const float distSq = dtVdist2DSqr(ag->npos, &ag->cornerVerts[(ag->ncorners - 1) * 3]);
        if (distSq < radius * radius) return true;
    }
    return false;
}

float DistanceToGoal(const dtCrowdAgent* ag, float range) {
    if (!ag->ncorners) return range;
    const bool endOfPath = (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END) != 0;
    if (endOfPath)
        return dtMin(dtVdist2D(ag->npos, &ag->cornerVerts[(ag->ncorners - 1) * 3]), range);
    return range;
}

void SmoothSteerDirection(const dtCrowdAgent* ag, float* dir) {
    if (!ag->ncorners) {
        dtVset(dir, 0, 0, 0);
        return;
    }
    const int ip0 = 0;
    const int ip1 = dtMin(1, ag->ncorners - 1);
    const float* p0 = &ag->cornerVerts[ip0 * 3];
    const float* p1 = &ag->cornerVerts[ip1 * 3];
    float dir0[3], dir1[3];
    dtVsub(dir0, p0, ag->npos);
    dtVsub(dir1, p1, ag->npos);
    dir0[1] = 0;
    dir1[1] = 0;
    const float len0 = dtVlen(dir0);
    const float len1 = dtVlen(dir1);
    if (len1 > 0.001f) dtVscale(dir1, dir1, 1.0f / len1);
    dir[0] = dir0[0] - dir1[0] * len0 * 0.5f;
    dir[1] = 0;
    dir[2] = dir0[2] - dir1[2] * len0 * 0.5f;
    dtVnormalize(dir);
}

void StraightSteerDirection(const dtCrowdAgent* ag, float* dir) {
    if (!ag->ncorners) {
        dtVset(dir, 0, 0, 0);
        return;
    }
    dtVsub(dir, &ag->cornerVerts[0], ag->npos);
    dir[1] = 0;
    dtVnormalize(dir);
}

// Inserts a neighbour by distance.
int AddNeighbour(int idx, float dist, dtCrowdNeighbour* neis, int nneis, int maxNeis) {
    dtCrowdNeighbour* nei = nullptr;
    if (!nneis) {
        nei = &neis[nneis];
    } else if (dist >= neis[nneis - 1].dist) {
        if (nneis >= maxNeis) return nneis;
        nei = &neis[nneis];
    } else {
        int i;
        for (i = 0; i < nneis; ++i)
            if (dist <= neis[i].dist) break;
        const int tgt = i + 1;
        const int n = dtMin(nneis - i, maxNeis - tgt);
        if (n > 0) std::memmove(&neis[tgt], &neis[i], sizeof(dtCrowdNeighbour) * size_t(n));
        nei = &neis[i];
    }
    *nei = dtCrowdNeighbour{};
    nei->idx = idx;
    nei->dist = dist;
    return dtMin(nneis + 1, maxNeis);
}

// The neighbours of `skip` by the proximity grid, as indices into `agents`.
int Neighbours(const float* pos, float height, float range, const dtCrowdAgent* skip,
               dtCrowdNeighbour* result, int maxResult, dtCrowdAgent* const* agents,
               const dtProximityGrid* grid) {
    int n = 0;
    constexpr int kMaxNeis = 32;
    unsigned short ids[kMaxNeis];
    const int nids = grid->queryItems(pos[0] - range, pos[2] - range, pos[0] + range,
                                      pos[2] + range, ids, kMaxNeis);
    for (int i = 0; i < nids; ++i) {
        const dtCrowdAgent* ag = agents[ids[i]];
        if (ag == skip) continue;
        // Check for overlap.
        float diff[3];
        dtVsub(diff, pos, ag->npos);
        if (dtMathFabsf(diff[1]) >= (height + ag->params.height) / 2.0f) continue;
        diff[1] = 0;
        const float distSqr = dtVlenSqr(diff);
        if (distSqr > dtSqr(range)) continue;
        n = AddNeighbour(ids[i], distSqr, result, n, maxResult);
    }
    return n;
}

// Inserts into a queue kept longest wait first (the wait is the agent's field `since`: the time
// since its last optimisation or replan); a full queue drops whoever waited least.
int AddByLongestWait(dtCrowdAgent* newag, dtCrowdAgent** agents, int nagents, int maxAgents,
                     float dtCrowdAgent::*since) {
    int slot = 0;
    if (!nagents) {
        slot = nagents;
    } else if (newag->*since <= agents[nagents - 1]->*since) {
        if (nagents >= maxAgents) return nagents;
        slot = nagents;
    } else {
        int i;
        for (i = 0; i < nagents; ++i)
            if (newag->*since >= agents[i]->*since) break;
        const int tgt = i + 1;
        const int n = dtMin(nagents - i, maxAgents - tgt);
        if (n > 0) std::memmove(&agents[tgt], &agents[i], sizeof(dtCrowdAgent*) * size_t(n));
        slot = i;
    }
    agents[slot] = newag;
    return dtMin(nagents + 1, maxAgents);
}

bool Targetless(const dtCrowdAgent* ag) {
    return ag->targetState == DT_CROWDAGENT_TARGET_NONE ||
           ag->targetState == DT_CROWDAGENT_TARGET_VELOCITY;
}

}  // namespace

Crowd::Crowd() = default;

Crowd::~Crowd() {
    purge();
}

void Crowd::purge() {
    ownWorkers_.reset();  // joins its threads (idle between steps) before their queries go
    workers_ = nullptr;
    for (Scratch& s : scratch_) {
        if (s.query != navQuery_) dtFreeNavMeshQuery(s.query);
        dtFreeObstacleAvoidanceQuery(s.avoidance);
    }
    scratch_.clear();
    agents_.reset();
    active_.clear();
    animations_.reset();
    pathResult_.clear();
    dtFreeProximityGrid(grid_);
    grid_ = nullptr;
    dtFreeNavMeshQuery(navQuery_);
    navQuery_ = nullptr;
    maxAgents_ = 0;
    nactive_ = 0;
}

bool Crowd::init(int maxAgents, float maxAgentRadius, dtNavMesh* nav, int workers) {
    purge();
    maxAgents_ = maxAgents;
    maxAgentRadius_ = maxAgentRadius;
    // Larger than agent radius because it is also used for agent recovery.
    dtVset(placementHalfExtents_, maxAgentRadius_ * 2.0f, maxAgentRadius_ * 1.5f,
           maxAgentRadius_ * 2.0f);
    grid_ = dtAllocProximityGrid();
    if (!grid_ || !grid_->init(maxAgents_ * 4, maxAgentRadius * 3)) return false;

    std::memset(avoidanceParams_, 0, sizeof(avoidanceParams_));
    for (dtObstacleAvoidanceParams& p : avoidanceParams_) {
        p.velBias = 0.4f;
        p.weightDesVel = 2.0f;
        p.weightCurVel = 0.75f;
        p.weightSide = 0.75f;
        p.weightToi = 2.5f;
        p.horizTime = 2.5f;
        p.gridSize = 33;
        p.adaptiveDivs = 7;
        p.adaptiveRings = 2;
        p.adaptiveDepth = 5;
    }

    pathResult_.assign(kMaxPathResult, 0);
    if (!pathQueue_.init(kMaxPathResult, kMaxPathQueueNodes, nav)) return false;
    agents_.reset(new dtCrowdAgent[size_t(maxAgents_)]());
    active_.assign(size_t(maxAgents_), nullptr);
    animations_.reset(new Animation[size_t(maxAgents_)]());
    for (int i = 0; i < maxAgents_; ++i) {
        agents_[size_t(i)].active = false;
        if (!agents_[size_t(i)].corridor.init(kMaxPathResult)) return false;
    }
    // The query is mostly used for local searches, no need for a large node pool.
    navQuery_ = dtAllocNavMeshQuery();
    if (!navQuery_ || dtStatusFailed(navQuery_->init(nav, kMaxCommonNodes))) return false;

    if (workers == kMachineWorkers) {
        workers_ = &CrowdWorkers::Machine();
    } else {
        ownWorkers_ = std::make_unique<CrowdWorkers>(workers);
        workers_ = ownWorkers_.get();
    }
    scratch_.resize(size_t(workers_->participants()));
    for (size_t i = 0; i < scratch_.size(); ++i) {
        Scratch& s = scratch_[i];
        if (i == 0) {
            s.query = navQuery_;
        } else {
            s.query = dtAllocNavMeshQuery();
            if (!s.query || dtStatusFailed(s.query->init(nav, kMaxCommonNodes))) return false;
        }
        s.avoidance = dtAllocObstacleAvoidanceQuery();
        if (!s.avoidance || !s.avoidance->init(6, 8)) return false;
    }
    for (std::vector<float>& p : positions_) p.assign(size_t(maxAgents_) * 3, 0.0f);
    newVel_.assign(size_t(maxAgents_) * 3, 0.0f);
    return true;
}

void Crowd::setObstacleAvoidanceParams(int idx, const dtObstacleAvoidanceParams* params) {
    if (idx >= 0 && idx < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS) avoidanceParams_[idx] = *params;
}

const dtObstacleAvoidanceParams* Crowd::getObstacleAvoidanceParams(int idx) const {
    return idx >= 0 && idx < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS ? &avoidanceParams_[idx] : nullptr;
}

const dtCrowdAgent* Crowd::getAgent(int idx) {
    return getEditableAgent(idx);
}

dtCrowdAgent* Crowd::getEditableAgent(int idx) {
    return idx >= 0 && idx < maxAgents_ ? &agents_[size_t(idx)] : nullptr;
}

int Crowd::getActiveAgents(dtCrowdAgent** agents, int maxAgents) {
    int n = 0;
    for (int i = 0; i < maxAgents_; ++i) {
        if (!agents_[size_t(i)].active) continue;
        if (n < maxAgents) agents[n++] = &agents_[size_t(i)];
    }
    return n;
}

void Crowd::updateAgentParameters(int idx, const dtCrowdAgentParams* params) {
    if (idx < 0 || idx >= maxAgents_) return;
    std::memcpy(&agents_[size_t(idx)].params, params, sizeof(dtCrowdAgentParams));
}

int Crowd::addAgent(const float* pos, const dtCrowdAgentParams* params) {
    int idx = -1;
    for (int i = 0; i < maxAgents_; ++i) {
        if (!agents_[size_t(i)].active) {
            idx = i;
            break;
        }
    }
    if (idx == -1) return -1;
    dtCrowdAgent* ag = &agents_[size_t(idx)];
    updateAgentParameters(idx, params);
    // Find nearest position on navmesh and place the agent there.
    float nearest[3];
    dtPolyRef ref = 0;
    dtVcopy(nearest, pos);
    const dtStatus status = navQuery_->findNearestPoly(
        pos, placementHalfExtents_, &filters_[ag->params.queryFilterType], &ref, nearest);
    if (dtStatusFailed(status)) {
        dtVcopy(nearest, pos);
        ref = 0;
    }
    ag->corridor.reset(ref, nearest);
    ag->boundary.reset();
    ag->partial = false;
    ag->topologyOptTime = 0;
    ag->targetReplanTime = 0;
    ag->nneis = 0;
    dtVset(ag->dvel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->vel, 0, 0, 0);
    dtVcopy(ag->npos, nearest);
    ag->desiredSpeed = 0;
    ag->state = ref ? DT_CROWDAGENT_STATE_WALKING : DT_CROWDAGENT_STATE_INVALID;
    ag->targetState = DT_CROWDAGENT_TARGET_NONE;
    ag->active = true;
    return idx;
}

void Crowd::removeAgent(int idx) {
    if (idx >= 0 && idx < maxAgents_) agents_[size_t(idx)].active = false;
}

bool Crowd::requestMoveTargetReplan(int idx, dtPolyRef ref, const float* pos) {
    if (idx < 0 || idx >= maxAgents_) return false;
    dtCrowdAgent* ag = &agents_[size_t(idx)];
    ag->targetRef = ref;
    dtVcopy(ag->targetPos, pos);
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = true;
    ag->targetState = ag->targetRef ? DT_CROWDAGENT_TARGET_REQUESTING : DT_CROWDAGENT_TARGET_FAILED;
    return true;
}

bool Crowd::requestMoveTarget(int idx, dtPolyRef ref, const float* pos) {
    if (idx < 0 || idx >= maxAgents_ || !ref) return false;
    dtCrowdAgent* ag = &agents_[size_t(idx)];
    ag->targetRef = ref;
    dtVcopy(ag->targetPos, pos);
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetState = DT_CROWDAGENT_TARGET_REQUESTING;
    return true;
}

bool Crowd::requestMoveVelocity(int idx, const float* vel) {
    if (idx < 0 || idx >= maxAgents_) return false;
    dtCrowdAgent* ag = &agents_[size_t(idx)];
    ag->targetRef = 0;
    dtVcopy(ag->targetPos, vel);
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetState = DT_CROWDAGENT_TARGET_VELOCITY;
    return true;
}

bool Crowd::resetMoveTarget(int idx) {
    if (idx < 0 || idx >= maxAgents_) return false;
    dtCrowdAgent* ag = &agents_[size_t(idx)];
    ag->targetRef = 0;
    dtVset(ag->targetPos, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetState = DT_CROWDAGENT_TARGET_NONE;
    return true;
}

// --- The phases on the calling thread ------------------------------------------------------------

void Crowd::updateMoveRequest() {
    constexpr int kPathMaxAgents = 8;
    dtCrowdAgent* queue[kPathMaxAgents];
    int nqueue = 0;

    // Fire off new requests.
    for (int i = 0; i < maxAgents_; ++i) {
        dtCrowdAgent* ag = &agents_[size_t(i)];
        if (!ag->active || ag->state == DT_CROWDAGENT_STATE_INVALID || Targetless(ag)) continue;

        if (ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING) {
            const dtPolyRef* path = ag->corridor.getPath();
            const int npath = ag->corridor.getPathCount();

            constexpr int kMaxRes = 32;
            float reqPos[3];
            dtPolyRef reqPath[kMaxRes];  // the path to the request location
            int reqPathCount = 0;

            // Quick search towards the goal.
            constexpr int kMaxIter = 20;
            navQuery_->initSlicedFindPath(path[0], ag->targetRef, ag->npos, ag->targetPos,
                                          &filters_[ag->params.queryFilterType]);
            navQuery_->updateSlicedFindPath(kMaxIter, nullptr);
            dtStatus status = 0;
            if (ag->targetReplan) {
                // Try to use the existing steady path during a replan if possible.
                status = navQuery_->finalizeSlicedFindPathPartial(path, npath, reqPath,
                                                                  &reqPathCount, kMaxRes);
            } else {
                // Try to move towards the target when the goal changes.
                status = navQuery_->finalizeSlicedFindPath(reqPath, &reqPathCount, kMaxRes);
            }

            if (!dtStatusFailed(status) && reqPathCount > 0) {
                if (reqPath[reqPathCount - 1] != ag->targetRef) {
                    // Partial path, constrain the target position inside the last polygon.
                    status = navQuery_->closestPointOnPoly(reqPath[reqPathCount - 1], ag->targetPos,
                                                           reqPos, nullptr);
                    if (dtStatusFailed(status)) reqPathCount = 0;
                } else {
                    dtVcopy(reqPos, ag->targetPos);
                }
            } else {
                reqPathCount = 0;
            }

            if (!reqPathCount) {
                // Could not find a path, start the request from the current location.
                dtVcopy(reqPos, ag->npos);
                reqPath[0] = path[0];
                reqPathCount = 1;
            }

            ag->corridor.setCorridor(reqPos, reqPath, reqPathCount);
            ag->boundary.reset();
            ag->partial = false;

            if (reqPath[reqPathCount - 1] == ag->targetRef) {
                ag->targetState = DT_CROWDAGENT_TARGET_VALID;
                ag->targetReplanTime = 0.0;
            } else {
                // The path is longer or potentially unreachable, full plan.
                ag->targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE;
            }
        }

        if (ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE)
            nqueue = AddByLongestWait(ag, queue, nqueue, kPathMaxAgents,
                                      &dtCrowdAgent::targetReplanTime);
    }

    for (int i = 0; i < nqueue; ++i) {
        dtCrowdAgent* ag = queue[i];
        ag->targetPathqRef =
            pathQueue_.request(ag->corridor.getLastPoly(), ag->targetRef, ag->corridor.getTarget(),
                               ag->targetPos, &filters_[ag->params.queryFilterType]);
        if (ag->targetPathqRef != DT_PATHQ_INVALID)
            ag->targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
    }

    pathQueue_.update(kMaxItersPerUpdate);

    // Process path results.
    for (int i = 0; i < maxAgents_; ++i) {
        dtCrowdAgent* ag = &agents_[size_t(i)];
        if (!ag->active || Targetless(ag)) continue;
        if (ag->targetState != DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) continue;

        dtStatus status = pathQueue_.getRequestStatus(ag->targetPathqRef);
        if (dtStatusFailed(status)) {
            // Path find failed, retry if the target location is still valid.
            ag->targetPathqRef = DT_PATHQ_INVALID;
            ag->targetState =
                ag->targetRef ? DT_CROWDAGENT_TARGET_REQUESTING : DT_CROWDAGENT_TARGET_FAILED;
            ag->targetReplanTime = 0.0;
        } else if (dtStatusSucceed(status)) {
            const dtPolyRef* path = ag->corridor.getPath();
            const int npath = ag->corridor.getPathCount();

            float targetPos[3];
            dtVcopy(targetPos, ag->targetPos);

            dtPolyRef* res = pathResult_.data();
            const int maxPathResult = int(pathResult_.size());
            bool valid = true;
            int nres = 0;
            status = pathQueue_.getPathResult(ag->targetPathqRef, res, &nres, maxPathResult);
            if (dtStatusFailed(status) || !nres) valid = false;
            ag->partial = dtStatusDetail(status, DT_PARTIAL_RESULT);

            // Merge the result and the existing path: the agent may have moved while the request
            // was served, but the end of its path is where the request was issued.
            if (valid && path[npath - 1] != res[0]) valid = false;

            if (valid) {
                // Put the old path in front of the new one.
                if (npath > 1) {
                    if ((npath - 1) + nres > maxPathResult) nres = maxPathResult - (npath - 1);
                    std::memmove(res + npath - 1, res, sizeof(dtPolyRef) * size_t(nres));
                    std::memcpy(res, path, sizeof(dtPolyRef) * size_t(npath - 1));
                    nres += npath - 1;

                    // Remove trackbacks.
                    for (int j = 0; j < nres; ++j) {
                        if (j - 1 >= 0 && j + 1 < nres) {
                            if (res[j - 1] == res[j + 1]) {
                                std::memmove(res + (j - 1), res + (j + 1),
                                             sizeof(dtPolyRef) * size_t(nres - (j + 1)));
                                nres -= 2;
                                j -= 2;
                            }
                        }
                    }
                }

                if (res[nres - 1] != ag->targetRef) {
                    // Partial path, constrain the target position inside the last polygon.
                    float nearest[3];
                    status =
                        navQuery_->closestPointOnPoly(res[nres - 1], targetPos, nearest, nullptr);
                    if (dtStatusSucceed(status))
                        dtVcopy(targetPos, nearest);
                    else
                        valid = false;
                }
            }

            if (valid) {
                ag->corridor.setCorridor(targetPos, res, nres);
                ag->boundary.reset();  // force a boundary update
                ag->targetState = DT_CROWDAGENT_TARGET_VALID;
            } else {
                ag->targetState = DT_CROWDAGENT_TARGET_FAILED;
            }
            ag->targetReplanTime = 0.0;
        }
    }
}

void Crowd::updateTopologyOptimization(float dt) {
    if (!nactive_) return;
    constexpr float kOptTimeThr = 0.5f;  // seconds
    constexpr int kOptMaxAgents = 1;
    dtCrowdAgent* queue[kOptMaxAgents];
    int nqueue = 0;
    for (int i = 0; i < nactive_; ++i) {
        dtCrowdAgent* ag = active_[size_t(i)];
        if (ag->state != DT_CROWDAGENT_STATE_WALKING || Targetless(ag)) continue;
        if ((ag->params.updateFlags & DT_CROWD_OPTIMIZE_TOPO) == 0) continue;
        ag->topologyOptTime += dt;
        if (ag->topologyOptTime >= kOptTimeThr)
            nqueue =
                AddByLongestWait(ag, queue, nqueue, kOptMaxAgents, &dtCrowdAgent::topologyOptTime);
    }
    for (int i = 0; i < nqueue; ++i) {
        dtCrowdAgent* ag = queue[i];
        ag->corridor.optimizePathTopology(navQuery_, &filters_[ag->params.queryFilterType]);
        ag->topologyOptTime = 0;
    }
}


void Crowd::updateOffMeshAnimations(float dt) {
    for (int i = 0; i < nactive_; ++i) {
        dtCrowdAgent* ag = active_[size_t(i)];
        Animation* anim = &animations_[size_t(agentIndex(ag))];
        if (!anim->active) continue;
        anim->t += dt;
        if (anim->t > anim->tmax) {
            // Done: the agent walks on.
            anim->active = false;
            ag->state = DT_CROWDAGENT_STATE_WALKING;
            continue;
        }
        const float ta = anim->tmax * 0.15f;
        const float tb = anim->tmax;
        if (anim->t < ta) {
            const float u = Tween(anim->t, 0.0, ta);
            dtVlerp(ag->npos, anim->initPos, anim->startPos, u);
        } else {
            const float u = Tween(anim->t, ta, tb);
            dtVlerp(ag->npos, anim->startPos, anim->endPos, u);
        }
        dtVset(ag->vel, 0, 0, 0);
        dtVset(ag->dvel, 0, 0, 0);
    }
}

// --- The step ------------------------------------------------------------------------------------

void Crowd::update(float dt) {
    velocitySampleCount_ = 0;
    dt_ = dt;
    nactive_ = getActiveAgents(active_.data(), maxAgents_);
    const bool shared = parallel();
    if (shared) workers_->BeginStep();

    runPhase(&Crowd::checkPathValidity);
    updateMoveRequest();
    updateTopologyOptimization(dt);

    // Register agents to the proximity grid.
    grid_->clear();
    for (int i = 0; i < nactive_; ++i) {
        const dtCrowdAgent* ag = active_[size_t(i)];
        const float* p = ag->npos;
        const float r = ag->params.radius;
        grid_->addItem(static_cast<unsigned short>(i), p[0] - r, p[2] - r, p[0] + r, p[2] + r);
    }

    for (Scratch& s : scratch_) s.velocitySamples = 0;
    runPhase(&Crowd::senseAndSteer);
    runPhase(&Crowd::planAndIntegrate);
    for (collisionPass_ = 0; collisionPass_ < kCollisionPasses; ++collisionPass_)
        runPhase(&Crowd::collide);
    if (shared) workers_->EndStep();
    for (const Scratch& s : scratch_) velocitySampleCount_ += s.velocitySamples;

    updateOffMeshAnimations(dt);
}

void Crowd::runSlice(void* context, int begin, int end, int participant) {
    Crowd& c = *static_cast<Crowd*>(context);
    (c.*c.phase_)(begin, end, c.scratch_[size_t(participant)]);
}

bool Crowd::parallel() const {
    return nactive_ >= inlineBelow_ && workers_->workers() > 0;
}

void Crowd::runPhase(Phase phase) {
    if (!parallel()) {
        (this->*phase)(0, nactive_, scratch_[0]);
        return;
    }
    phase_ = phase;
    const int chunk = std::max(kMinChunk, nactive_ / (workers_->participants() * 4));
    workers_->Run(nactive_, chunk, &Crowd::runSlice, this);
}

// Whether each agent still stands on the mesh and its corridor and target still hold: each agent
// reads and writes only its own path here.
void Crowd::checkPathValidity(int begin, int end, Scratch& scratch) {
    dtNavMeshQuery* query = scratch.query;
    const float dt = dt_;
    constexpr int kCheckLookahead = 10;
    constexpr float kTargetReplanDelay = 1.0;  // seconds

    for (int i = begin; i < end; ++i) {
        dtCrowdAgent* ag = active_[size_t(i)];
        if (ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
        const dtQueryFilter* filter = &filters_[ag->params.queryFilterType];
        ag->targetReplanTime += dt;
        bool replan = false;

        // First check that the current location is valid.
        const int idx = agentIndex(ag);
        float agentPos[3];
        dtPolyRef agentRef = ag->corridor.getFirstPoly();
        dtVcopy(agentPos, ag->npos);
        if (!query->isValidPolyRef(agentRef, filter)) {
            // Current location is not valid, try to reposition.
            float nearest[3];
            dtVcopy(nearest, agentPos);
            agentRef = 0;
            query->findNearestPoly(ag->npos, placementHalfExtents_, filter, &agentRef, nearest);
            dtVcopy(agentPos, nearest);
            if (!agentRef) {
                // Could not find a location on the mesh: the agent is lost.
                ag->corridor.reset(0, agentPos);
                ag->partial = false;
                ag->boundary.reset();
                ag->state = DT_CROWDAGENT_STATE_INVALID;
                continue;
            }
            // Make sure the first polygon is valid, but leave other valid polygons in the path so
            // that the replanner can adjust the path better.
            ag->corridor.fixPathStart(agentRef, agentPos);
            ag->boundary.reset();
            dtVcopy(ag->npos, agentPos);
            replan = true;
        }

        // Without a move target, or steered by velocity, there is no target to recover or replan.
        if (Targetless(ag)) continue;

        // Try to recover the move request position.
        if (ag->targetState != DT_CROWDAGENT_TARGET_NONE &&
            ag->targetState != DT_CROWDAGENT_TARGET_FAILED) {
            if (!query->isValidPolyRef(ag->targetRef, filter)) {
                // Current target is not valid, try to reposition.
                float nearest[3];
                dtVcopy(nearest, ag->targetPos);
                ag->targetRef = 0;
                query->findNearestPoly(ag->targetPos, placementHalfExtents_, filter,
                                           &ag->targetRef, nearest);
                dtVcopy(ag->targetPos, nearest);
                replan = true;
            }
            if (!ag->targetRef) {
                // Failed to reposition the target, fail the move request.
                ag->corridor.reset(agentRef, agentPos);
                ag->partial = false;
                ag->targetState = DT_CROWDAGENT_TARGET_NONE;
            }
        }

        // If the nearby corridor is not valid, replan.
        if (!ag->corridor.isValid(kCheckLookahead, query, filter)) replan = true;

        // If the end of the path is near and it is not the requested location, replan.
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
            if (ag->targetReplanTime > kTargetReplanDelay &&
                ag->corridor.getPathCount() < kCheckLookahead &&
                ag->corridor.getLastPoly() != ag->targetRef)
                replan = true;
        }

        if (replan && ag->targetState != DT_CROWDAGENT_TARGET_NONE)
            requestMoveTargetReplan(idx, ag->targetRef, ag->targetPos);
    }
}

// Local walls and neighbours, corners, off-mesh connections and steering: each agent reads the
// others' positions and sizes, which no one writes here.
void Crowd::senseAndSteer(int begin, int end, Scratch& scratch) {
    dtNavMeshQuery* query = scratch.query;
    for (int i = begin; i < end; ++i) {
        dtCrowdAgent* ag = active_[size_t(i)];
        if (ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
        const dtQueryFilter* filter = &filters_[ag->params.queryFilterType];

        // Update the collision boundary after a certain distance has been passed or if it has
        // become invalid.
        const float updateThr = ag->params.collisionQueryRange * 0.25f;
        if (dtVdist2DSqr(ag->npos, ag->boundary.getCenter()) > dtSqr(updateThr) ||
            !ag->boundary.isValid(query, filter))
            ag->boundary.update(ag->corridor.getFirstPoly(), ag->npos,
                                ag->params.collisionQueryRange, query, filter);

        // Query neighbour agents.
        ag->nneis = Neighbours(ag->npos, ag->params.height, ag->params.collisionQueryRange, ag,
                               ag->neis, DT_CROWDAGENT_MAX_NEIGHBOURS, active_.data(), grid_);
        for (int j = 0; j < ag->nneis; j++)
            ag->neis[j].idx = agentIndex(active_[size_t(ag->neis[j].idx)]);

        if (!Targetless(ag)) {
            // Find corners for steering.
            ag->ncorners =
                ag->corridor.findCorners(ag->cornerVerts, ag->cornerFlags, ag->cornerPolys,
                                         DT_CROWDAGENT_MAX_CORNERS, query, filter);
            // Check whether the corner after the next one is directly visible, and shortcut to it.
            if ((ag->params.updateFlags & DT_CROWD_OPTIMIZE_VIS) && ag->ncorners > 0) {
                const float* target = &ag->cornerVerts[dtMin(1, ag->ncorners - 1) * 3];
                ag->corridor.optimizePathVisibility(target, ag->params.pathOptimizationRange, query,
                                                    filter);
            }

            // Trigger off-mesh connections (depends on corners).
            const float triggerRadius = ag->params.radius * 2.25f;
            if (OverOffmeshConnection(ag, triggerRadius)) {
                Animation* anim = &animations_[size_t(agentIndex(ag))];
                dtPolyRef refs[2];
                if (ag->corridor.moveOverOffmeshConnection(ag->cornerPolys[ag->ncorners - 1], refs,
                                                           anim->startPos, anim->endPos, query)) {
                    dtVcopy(anim->initPos, ag->npos);
                    anim->polyRef = refs[1];
                    anim->active = true;
                    anim->t = 0.0f;
                    anim->tmax =
                        (dtVdist2D(anim->startPos, anim->endPos) / ag->params.maxSpeed) * 0.5f;
                    ag->state = DT_CROWDAGENT_STATE_OFFMESH;
                    ag->ncorners = 0;
                    ag->nneis = 0;
                    continue;
                }
                // Otherwise the path validity check replans a bad or blocked connection.
            }
        }

        // Calculate steering.
        if (ag->targetState == DT_CROWDAGENT_TARGET_NONE) continue;
        float dvel[3] = {0, 0, 0};
        if (ag->targetState == DT_CROWDAGENT_TARGET_VELOCITY) {
            dtVcopy(dvel, ag->targetPos);
            ag->desiredSpeed = dtVlen(ag->targetPos);
        } else {
            if (ag->params.updateFlags & DT_CROWD_ANTICIPATE_TURNS)
                SmoothSteerDirection(ag, dvel);
            else
                StraightSteerDirection(ag, dvel);
            // The speed scale slows the agent down at the end of the path.
            const float slowDownRadius = ag->params.radius * 2;
            const float speedScale = DistanceToGoal(ag, slowDownRadius) / slowDownRadius;
            ag->desiredSpeed = ag->params.maxSpeed;
            dtVscale(dvel, dvel, ag->desiredSpeed * speedScale);
        }

        // Separation.
        if (ag->params.updateFlags & DT_CROWD_SEPARATION) {
            const float separationDist = ag->params.collisionQueryRange;
            const float invSeparationDist = 1.0f / separationDist;
            const float separationWeight = ag->params.separationWeight;
            float w = 0;
            float disp[3] = {0, 0, 0};
            for (int j = 0; j < ag->nneis; ++j) {
                const dtCrowdAgent* nei = &agents_[size_t(ag->neis[j].idx)];
                float diff[3];
                dtVsub(diff, ag->npos, nei->npos);
                diff[1] = 0;
                const float distSqr = dtVlenSqr(diff);
                if (distSqr < 0.00001f) continue;
                if (distSqr > dtSqr(separationDist)) continue;
                const float dist = dtMathSqrtf(distSqr);
                const float weight = separationWeight * (1.0f - dtSqr(dist * invSeparationDist));
                dtVmad(disp, disp, diff, weight / dist);
                w += 1.0f;
            }
            if (w > 0.0001f) {
                // Adjust the desired velocity, clamped to the desired speed.
                dtVmad(dvel, dvel, disp, 1.0f / w);
                const float speedSqr = dtVlenSqr(dvel);
                const float desiredSqr = dtSqr(ag->desiredSpeed);
                if (speedSqr > desiredSqr) dtVscale(dvel, dvel, desiredSqr / speedSqr);
            }
        }
        dtVcopy(ag->dvel, dvel);
    }
}

// Velocity planning, then integration: the avoidance reads the neighbours' positions and
// velocities, so the integrated ones go to newVel_ and positions_[0] and are taken up by the
// first collision pass.
void Crowd::planAndIntegrate(int begin, int end, Scratch& scratch) {
    dtObstacleAvoidanceQuery* avoidance = scratch.avoidance;
    for (int i = begin; i < end; ++i) {
        dtCrowdAgent* ag = active_[size_t(i)];
        const size_t at = size_t(agentIndex(ag)) * 3;
        if (ag->state != DT_CROWDAGENT_STATE_WALKING) {
            dtVcopy(&positions_[0][at], ag->npos);
            continue;
        }
        if (ag->params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE) {
            avoidance->reset();
            // Add neighbours as obstacles.
            for (int j = 0; j < ag->nneis; ++j) {
                const dtCrowdAgent* nei = &agents_[size_t(ag->neis[j].idx)];
                avoidance->addCircle(nei->npos, nei->params.radius, nei->vel, nei->dvel);
            }
            // Append neighbour segments as obstacles.
            for (int j = 0; j < ag->boundary.getSegmentCount(); ++j) {
                const float* s = ag->boundary.getSegment(j);
                if (dtTriArea2D(ag->npos, s, s + 3) < 0.0f) continue;
                avoidance->addSegment(s, s + 3);
            }
            // Sample a new safe velocity.
            const dtObstacleAvoidanceParams* params =
                &avoidanceParams_[ag->params.obstacleAvoidanceType];
            scratch.velocitySamples +=
                avoidance->sampleVelocityAdaptive(ag->npos, ag->params.radius, ag->desiredSpeed,
                                                  ag->vel, ag->dvel, ag->nvel, params, nullptr);
        } else {
            // Without velocity planning the new velocity is the desired one.
            dtVcopy(ag->nvel, ag->dvel);
        }
        Integrate(ag, dt_, &newVel_[at], &positions_[0][at]);
    }
}

// One pass of collision handling: every agent's displacement from the positions of the pass
// before (Jacobi, as dtCrowd applies them only once all are known). The last pass moves the
// agents along the mesh.
void Crowd::collide(int begin, int end, Scratch& scratch) {
    const float* from = positions_[collisionPass_ & 1].data();
    float* to = positions_[(collisionPass_ + 1) & 1].data();
    const bool first = collisionPass_ == 0, last = collisionPass_ == kCollisionPasses - 1;
    for (int i = begin; i < end; ++i) {
        dtCrowdAgent* ag = active_[size_t(i)];
        const int idx0 = agentIndex(ag);
        const float* pos = &from[size_t(idx0) * 3];
        float* next = &to[size_t(idx0) * 3];
        if (ag->state != DT_CROWDAGENT_STATE_WALKING) {
            dtVcopy(next, pos);
            continue;
        }
        if (first) dtVcopy(ag->vel, &newVel_[size_t(idx0) * 3]);

        dtVset(ag->disp, 0, 0, 0);
        float w = 0;
        for (int j = 0; j < ag->nneis; ++j) {
            const int idx1 = ag->neis[j].idx;
            const dtCrowdAgent* nei = &agents_[size_t(idx1)];
            float diff[3];
            dtVsub(diff, pos, &from[size_t(idx1) * 3]);
            diff[1] = 0;
            float dist = dtVlenSqr(diff);
            if (dist > dtSqr(ag->params.radius + nei->params.radius)) continue;
            dist = dtMathSqrtf(dist);
            float pen = (ag->params.radius + nei->params.radius) - dist;
            if (dist < 0.0001f) {
                // Agents on top of each other, try to choose diverging separation directions.
                if (idx0 > idx1)
                    dtVset(diff, -ag->dvel[2], 0, ag->dvel[0]);
                else
                    dtVset(diff, ag->dvel[2], 0, -ag->dvel[0]);
                pen = 0.01f;
            } else {
                pen = (1.0f / dist) * (pen * 0.5f) * kCollisionResolveFactor;
            }
            dtVmad(ag->disp, ag->disp, diff, pen);
            w += 1.0f;
        }
        if (w > 0.0001f) {
            const float iw = 1.0f / w;
            dtVscale(ag->disp, ag->disp, iw);
        }
        dtVadd(next, pos, ag->disp);
        if (!last) continue;

        // Move along the navmesh and take the valid constrained position back.
        dtVcopy(ag->npos, next);
        ag->corridor.movePosition(ag->npos, scratch.query, &filters_[ag->params.queryFilterType]);
        dtVcopy(ag->npos, ag->corridor.getPos());
        // Without a path, the corridor shrinks to the one polygon.
        if (Targetless(ag)) {
            ag->corridor.reset(ag->corridor.getFirstPoly(), ag->npos);
            ag->partial = false;
        }
    }
}

}  // namespace sv

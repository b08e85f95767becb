// The guard's own states and the conditions of its machine. After taking the goods back the
// guard puts them away with the worker's placing states (worker_states.h).
//
//   SecurityWorkerGetThief  every 0.5 s: the first revealed thief (the thief manager's inactive
//                           list, in order) with goods that nobody hunts; mark it as hunted
//   MoveToThief             follow the thief while it is not farther from the old destination
//                           than the guard (plus 0.5)
//   CollectThiefResources   keep following, and take one item per frame from its hands
//
// Distances are straight-line distances from the guard's position.
#pragma once

#include "characters/security_worker.h"
#include "core/state_machine.h"

namespace shopvale {

// Base of the guard's own states: the guard it drives.
class SecurityWorkerState : public IState {
public:
    explicit SecurityWorkerState(SecurityWorker* guard) : securityWorker(guard) {}
    SecurityWorker* Guard() const { return securityWorker; }

protected:
    SecurityWorker* securityWorker;
};

class SecurityWorkerGetThief : public SecurityWorkerState {
public:
    static constexpr float kSearchPeriod = 0.5f;  // seconds between two searches
    using SecurityWorkerState::SecurityWorkerState;
    void OnEnter() override;
    void Tick() override;

    double nextTime = 0;
};

class MoveToThief : public SecurityWorkerState {
public:
    static constexpr float kFollowMargin = 0.5f;
    using SecurityWorkerState::SecurityWorkerState;
    void Tick() override;
};

class CollectThiefResources : public SecurityWorkerState {
public:
    using SecurityWorkerState::SecurityWorkerState;
    void Tick() override;
    void OnExit() override;
};

namespace SecurityConditions {

inline constexpr float kReachedThief = 1.5f;

bool Activated(const SecurityWorker& g);
bool HasThiefDestination(const SecurityWorker& g);
bool ReachedThief(const SecurityWorker& g);
bool CollectedAsMuchAsPossible(const SecurityWorker& g);
bool HasOutputDestination(const SecurityWorker& g);
// The guard's hands are empty.
bool EmptyHands(const SecurityWorker& g);
// The hunted thief is back in the pool or has nothing left.
bool ThiefDeactivated(const SecurityWorker& g);

}  // namespace SecurityConditions

}  // namespace shopvale

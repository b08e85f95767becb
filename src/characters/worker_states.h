// The worker's states and the conditions between them. WorkerStateMachine wires them together;
// the guard machine reuses the three placing states (find a place, go to shelf, place) with its
// own transitions.
//
//   WorkerGetTask               every 0.5 s: a cashbox that needs a cashier first, else a
//                               restocking task (source and shelf) from the registry
//   MoveToInputCollector        walk to the source's worker point
//   CollectResources            take from the source, announcing each item to the shelf
//   MoveToOutputCollector       walk to the shelf's worker point
//   PlaceResources              one item per frame onto the shelf
//   WorkerFindShelfToDumpItems  every 0.25 s: a shelf that takes the first carried item, else
//                               the nearest trash can
//   WorkerMoveToCashbox         stand at the checker spot, turned toward the counter
//
// Times are scaled game time. Distances are straight-line distances from the worker's position.
#pragma once

#include "characters/ai_person.h"
#include "characters/worker.h"
#include "core/state_machine.h"

namespace shopvale {

// Base of the worker's states: the worker it drives.
class WorkerState : public IState {
public:
    explicit WorkerState(Worker* worker) : bot(worker) {}
    Worker* Bot() const { return bot; }

protected:
    Worker* bot;
};

class WorkerGetTask : public WorkerState {
public:
    static constexpr float kSearchPeriod = 0.5f;  // seconds between two searches
    using WorkerState::WorkerState;
    // Drops the old task; a worker beyond the manager's maximum leaves the store here.
    void OnEnter() override;
    void Tick() override;

    double nextTime = 0;  // game time of the next search
};

class MoveToInputCollector : public AIPersonState {
public:
    using AIPersonState::AIPersonState;
    void OnEnter() override;
};

class CollectResources : public WorkerState {
public:
    using WorkerState::WorkerState;
    void OnEnter() override;
    void Tick() override;
};

class MoveToOutputCollector : public WorkerState {
public:
    using WorkerState::WorkerState;
    void OnEnter() override;
    // The carried items stop counting as incoming: they are about to be placed (or not).
    void OnExit() override;
};

class PlaceResources : public WorkerState {
public:
    using WorkerState::WorkerState;
    void OnEnter() override;
    void Tick() override;
    void OnExit() override;

    float timer = 0;  // cleared on exit; nothing reads it
};

class WorkerFindShelfToDumpItems : public WorkerState {
public:
    static constexpr float kSearchPeriod = 0.25f;  // seconds between two searches
    using WorkerState::WorkerState;
    void OnEnter() override;
    void Tick() override;

    double nextTime = 0;
};

class WorkerMoveToCashbox : public WorkerState {
public:
    static constexpr float kTurnDistance = 0.5f;  // starts turning this near to the spot
    static constexpr float kTurnRate = 4.0f;      // share of the turn per second
    using WorkerState::WorkerState;
    void OnEnter() override;
    void Tick() override;
    // Releases the cashbox (which makes the worker forget it).
    void OnExit() override;
};

// The conditions of the worker's transitions (the guard uses RefillDoneNotEmptyHands and
// ReachedOutputShelf too).
namespace WorkerConditions {

inline constexpr float kReachedCollector = 1.5f;

bool Activated(const Worker& w);
bool HandsNotEmpty(const Worker& w);
bool HasCashboxDestination(const Worker& w);
bool HasDestination(const Worker& w);
bool TaskAborted(const Worker& w);
bool InputCollectorIsEmpty(const Worker& w);
bool ReachedInputCollector(const Worker& w);
bool CollectedEnoughResources(const Worker& w);
bool ReachedOutputShelf(const Worker& w);
bool EmptyHands(const Worker& w);
bool RefillDoneNotEmptyHands(const Worker& w);
bool RefillDone(const Worker& w);
bool QueueEmpty(const Worker& w);

}  // namespace WorkerConditions

}  // namespace shopvale

// SecurityStateMachine: the guard's behaviour. It starts in Idle; the security manager ticks it
// through AIPerson::Tick. No any-state transitions; for one source state the first true
// condition in this order wins:
//
//   #   from                        to                          condition
//   1   Idle                        Look for a thief            Activated
//   2   Look for a thief            Chase                       HasThiefDestination
//   3   Chase                       Take the goods              ReachedThief (1.5)
//   4   Take the goods              Find a place for the goods  CollectedAsMuchAsPossible
//   5   Find a place for the goods  Go to shelf                 HasOutputDestination
//   6   Go to shelf                 Place                       ReachedOutputShelf (1.5)
//   7   Place                       Find a place for the goods  RefillDoneNotEmptyHands
//   8   Place                       Idle                        EmptyHands (guard's)
//   9   Chase                       Idle                        ThiefDeactivated
//   10  Take the goods              Find a place for the goods  ThiefDeactivated
//
// Find a place, Go to shelf and Place are the worker's states.
//
// Scene fields: guard (the guard; the one on the same object when unset).
#pragma once

#include "characters/security_states.h"
#include "characters/security_worker.h"
#include "characters/worker_states.h"
#include "core/state_machine.h"
#include "platform/reflect.h"

namespace shopvale {

class SecurityStateMachine : public StateMachine {
    SV_COMPONENT(SecurityStateMachine)
public:
    static void Reflect(sv::FieldTable<SecurityStateMachine>& t) {
        t.Field("guard", &SecurityStateMachine::guard);
    }

    SecurityWorker* Guard() const { return guard; }

    IdleState* Idle() const { return _idle; }
    SecurityWorkerGetThief* LookForThief() const { return _lookForThief; }
    MoveToThief* Chase() const { return _chase; }
    CollectThiefResources* TakeTheGoods() const { return _takeGoods; }
    WorkerFindShelfToDumpItems* FindPlace() const { return _findPlace; }
    MoveToOutputCollector* GoToShelf() const { return _goToShelf; }
    PlaceResources* Place() const { return _place; }

protected:
    void SetupStateMachine() override;

    SecurityWorker* guard = nullptr;

private:
    IdleState* _idle = nullptr;
    SecurityWorkerGetThief* _lookForThief = nullptr;
    MoveToThief* _chase = nullptr;
    CollectThiefResources* _takeGoods = nullptr;
    WorkerFindShelfToDumpItems* _findPlace = nullptr;
    MoveToOutputCollector* _goToShelf = nullptr;
    PlaceResources* _place = nullptr;
};

}  // namespace shopvale

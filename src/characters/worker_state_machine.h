// WorkerStateMachine: the worker's behaviour. It starts in Idle; the worker manager ticks it
// through AIPerson::Tick. The any-state transition is checked before the current state's own:
//
//   #   from                        to                          condition
//   1   Idle                        Find a place for leftovers  HandsNotEmpty
//   2   Idle                        Get task                    Activated
//   3   Get task                    Man the cashbox             HasCashboxDestination
//   4   Get task                    Go to source                HasDestination
//   5   any state                   Get task                    TaskAborted
//   6   Go to source                Get task                    InputCollectorIsEmpty
//   7   Go to source                Take from source            ReachedInputCollector
//   8   Take from source            Go to shelf                 CollectedEnoughResources
//   9   Go to shelf                 Place                       ReachedOutputShelf
//   10  Go to shelf                 Get task                    EmptyHands
//   11  Place                       Find a place for leftovers  RefillDoneNotEmptyHands
//   12  Place                       Get task                    RefillDone
//   13  Find a place for leftovers  Place                       ReachedOutputShelf
//   14  Man the cashbox             Idle                        QueueEmpty
//
// A worker with no source, shelf or cashbox is sent to Get task ahead of everything else, so a
// fresh worker in Idle goes straight there; Get task's own transitions are only looked at once
// one of its ticks has found a cashbox or a task. The states and conditions are in
// worker_states.h.
//
// Scene fields: worker (the worker; the one on the same object when unset).
#pragma once

#include "characters/worker.h"
#include "characters/worker_states.h"
#include "core/state_machine.h"
#include "platform/reflect.h"

namespace shopvale {

class WorkerStateMachine : public StateMachine {
    SV_COMPONENT(WorkerStateMachine)
public:
    static void Reflect(sv::FieldTable<WorkerStateMachine>& t) {
        t.Field("worker", &WorkerStateMachine::worker);
    }

    Worker* GetWorker() const { return worker; }

    // The state objects, one of each (for diagnostics and tests).
    IdleState* Idle() const { return _idle; }
    WorkerGetTask* GetTask() const { return _getTask; }
    MoveToInputCollector* GoToSource() const { return _goToSource; }
    CollectResources* TakeFromSource() const { return _takeFromSource; }
    MoveToOutputCollector* GoToShelf() const { return _goToShelf; }
    PlaceResources* Place() const { return _place; }
    WorkerFindShelfToDumpItems* FindPlaceForLeftovers() const { return _findPlace; }
    WorkerMoveToCashbox* ManTheCashbox() const { return _manCashbox; }

protected:
    void SetupStateMachine() override;

    Worker* worker = nullptr;

private:
    IdleState* _idle = nullptr;
    WorkerGetTask* _getTask = nullptr;
    MoveToInputCollector* _goToSource = nullptr;
    CollectResources* _takeFromSource = nullptr;
    MoveToOutputCollector* _goToShelf = nullptr;
    PlaceResources* _place = nullptr;
    WorkerFindShelfToDumpItems* _findPlace = nullptr;
    WorkerMoveToCashbox* _manCashbox = nullptr;
};

}  // namespace shopvale

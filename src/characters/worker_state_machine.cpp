/*
 * Creates the worker's states and wires them with numbered transitions. The conditions only read
 * the worker, and the states' own work changes what they read, so control passes from state to
 * state without direct calls. Every state and condition shares the same Worker, which must be
 * found before anything is created.
 */
#include "characters/worker_state_machine.h"

#include "platform/log.h"

namespace shopvale {

SV_REGISTER_COMPONENT(WorkerStateMachine);

void WorkerStateMachine::SetupStateMachine() {
    if (!worker) worker = GetComponent<Worker>();
    if (!worker) {
        sv::Log::Error("{}: WorkerStateMachine has no worker to drive", gameObject()->name());
        // No state is created or set in this case.
        return;
    }
    _idle = CreateState<IdleState>(worker);
    _getTask = CreateState<WorkerGetTask>(worker);
    _goToSource = CreateState<MoveToInputCollector>(worker);
    _takeFromSource = CreateState<CollectResources>(worker);
    _goToShelf = CreateState<MoveToOutputCollector>(worker);
    _place = CreateState<PlaceResources>(worker);
    _findPlace = CreateState<WorkerFindShelfToDumpItems>(worker);
    _manCashbox = CreateState<WorkerMoveToCashbox>(worker);

    namespace C = WorkerConditions;
    // The lambdas copy this pointer, so assigning another worker later would not redirect them.
    Worker* w = worker;
    At(_idle, _findPlace, [w] { return C::HandsNotEmpty(*w); });                       // 1
    At(_idle, _getTask, [w] { return C::Activated(*w); });                             // 2
    // 3 and 4 do not compete: WorkerGetTask::Tick returns as soon as it has taken a cashbox.
    At(_getTask, _manCashbox, [w] { return C::HasCashboxDestination(*w); });           // 3
    At(_getTask, _goToSource, [w] { return C::HasDestination(*w); });                  // 4
    AAt(_getTask, [w] { return C::TaskAborted(*w); });                                 // 5
    At(_goToSource, _getTask, [w] { return C::InputCollectorIsEmpty(*w); });           // 6
    At(_goToSource, _takeFromSource, [w] { return C::ReachedInputCollector(*w); });    // 7
    At(_takeFromSource, _goToShelf, [w] { return C::CollectedEnoughResources(*w); });  // 8
    At(_goToShelf, _place, [w] { return C::ReachedOutputShelf(*w); });                 // 9
    At(_goToShelf, _getTask, [w] { return C::EmptyHands(*w); });                       // 10
    // A full shelf with items still in hand satisfies both 11 and 12, so the outcome depends on
    // which is checked first.
    At(_place, _findPlace, [w] { return C::RefillDoneNotEmptyHands(*w); });            // 11
    At(_place, _getTask, [w] { return C::RefillDone(*w); });                           // 12
    At(_findPlace, _place, [w] { return C::ReachedOutputShelf(*w); });                 // 13
    At(_manCashbox, _idle, [w] { return C::QueueEmpty(*w); });                         // 14
    SetState(_idle);
}

}  // namespace shopvale

/*
 * Builds the guard's behaviour as a table of states and conditions around one SecurityWorker. The
 * guard's own states write its target and destination, and the conditions read the guard back to
 * pick the next state. Among rows with the same source state the earlier one wins, so their order
 * matters.
 */
#include "characters/security_state_machine.h"

#include "platform/log.h"

namespace shopvale {

SV_REGISTER_COMPONENT(SecurityStateMachine);

void SecurityStateMachine::SetupStateMachine() {
    if (!guard) guard = GetComponent<SecurityWorker>();
    if (!guard) {
        sv::Log::Error("{}: SecurityStateMachine has no guard to drive", gameObject()->name());
        // Returning here leaves no states created and no start state set.
        return;
    }
    _idle = CreateState<IdleState>(guard);
    _lookForThief = CreateState<SecurityWorkerGetThief>(guard);
    _chase = CreateState<MoveToThief>(guard);
    _takeGoods = CreateState<CollectThiefResources>(guard);
    _findPlace = CreateState<WorkerFindShelfToDumpItems>(guard);
    _goToShelf = CreateState<MoveToOutputCollector>(guard);
    _place = CreateState<PlaceResources>(guard);

    namespace C = SecurityConditions;
    namespace W = WorkerConditions;
    SecurityWorker* g = guard;
    At(_idle, _lookForThief, [g] { return C::Activated(*g); });                    // 1
    At(_lookForThief, _chase, [g] { return C::HasThiefDestination(*g); });         // 2
    At(_chase, _takeGoods, [g] { return C::ReachedThief(*g); });                   // 3
    At(_takeGoods, _findPlace, [g] { return C::CollectedAsMuchAsPossible(*g); });  // 4
    At(_findPlace, _goToShelf, [g] { return C::HasOutputDestination(*g); });       // 5
    At(_goToShelf, _place, [g] { return W::ReachedOutputShelf(*g); });             // 6
    At(_place, _findPlace, [g] { return W::RefillDoneNotEmptyHands(*g); });        // 7
    At(_place, _idle, [g] { return C::EmptyHands(*g); });                          // 8
    At(_chase, _idle, [g] { return C::ThiefDeactivated(*g); });                    // 9
    // Row 4 stays false when the thief's object goes inactive with goods left while the guard's
    // hands still have room; this row ends the collecting in that case.
    At(_takeGoods, _findPlace, [g] { return C::ThiefDeactivated(*g); });           // 10
    SetState(_idle);
}

}  // namespace shopvale

/*
 * Wires a thief's behaviour graph: seven states share one ThiefVisitor, and each transition tests
 * that same thief to decide when to move on. A visit goes from idle to the entrance, loops between
 * choosing a shelf, walking to it and taking from it, then returns to the entrance and leaves.
 * Ending in idle again lets one pooled thief repeat the round.
 */
#include "characters/thief_state_machine.h"

#include "platform/log.h"

namespace shopvale {

SV_REGISTER_COMPONENT(ThiefStateMachine);

void ThiefStateMachine::SetupStateMachine() {
    if (!thief) thief = GetComponent<ThiefVisitor>();
    if (!thief) {
        sv::Log::Error("{}: ThiefStateMachine has no thief to drive", gameObject()->name());
        return;
    }
    _idle = CreateState<IdleState>(thief);
    _enter = CreateState<ThiefVisitorEnterTheMall>(thief);
    _getShelf = CreateState<VisitorGetShelf>(thief);
    _moveToShelf = CreateState<VisitorMoveToShelf>(thief);
    _takeFromShelf = CreateState<VisitorCollectResources>(thief);
    _backToEntrance = CreateState<VisitorGoToEntranceToLeaveTheMall>(thief);
    _leave = CreateState<ThiefVisitorLeaveShop>(thief);

    namespace V = VisitorConditions;
    namespace C = ThiefConditions;
    // Captured by value, so the conditions stay bound to the thief found here even if the member
    // is reassigned later.
    ThiefVisitor* t = thief;
    At(_idle, _enter, [t] { return V::Activated(*t); });                                      // 1
    At(_enter, _getShelf, [t] { return V::ReachedDestination(*t); });                         // 2
    At(_getShelf, _moveToShelf, [t] { return V::HasInputShelf(*t); });                        // 3
    At(_getShelf, _backToEntrance, [t] { return V::ShoppingListIsEmptyHandsNotEmpty(*t); });  // 4
    // A thief with an empty list and empty hands still walks to the entrance first; a shopper
    // choosing a shelf goes directly to Leave.
    At(_getShelf, _backToEntrance, [t] { return C::BuyListEmptyHasNoItems(*t); });            // 5
    At(_backToEntrance, _leave, [t] { return V::ReachedDestination(*t); });                   // 6
    At(_moveToShelf, _takeFromShelf, [t] { return C::ReachedShelf(*t); });                    // 7
    // Tested after row 7, so a thief already within 1.5 of a shelf that has just emptied enters
    // Take from shelf instead of choosing again.
    At(_moveToShelf, _getShelf, [t] { return C::EmptyInputShelf(*t); });                      // 8
    At(_takeFromShelf, _getShelf, [t] { return V::CollectedFromShelf(*t); });                 // 9
    At(_takeFromShelf, _backToEntrance, [t] { return C::BuyListEmptyHasItems(*t); });         // 10
    At(_takeFromShelf, _backToEntrance, [t] { return C::BuyListEmptyHasNoItems(*t); });       // 11
    At(_backToEntrance, _leave, [t] { return V::ReachedDestination(*t); });                   // 12
    At(_leave, _idle, [t] { return V::ReachedExit(*t); });                                    // 13
    SetState(_idle);
}

}  // namespace shopvale

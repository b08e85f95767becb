/*
 * Wires a shopper's behaviour graph: twelve states share one Visitor, and the transitions test
 * that visitor to pick the next step. The main route loops over the shelves until the list is
 * done, passes through the checkout zone to a cashbox queue, takes the scanned items back and
 * leaves by the shop exit. Side routes let a shopper with nothing to buy, or one that gives up
 * queuing, leave early. Both kinds of route end in idle, ready for another visit.
 */
#include "characters/visitor_state_machine.h"

#include "platform/log.h"

namespace shopvale {

SV_REGISTER_COMPONENT(VisitorStateMachine);

void VisitorStateMachine::SetupStateMachine() {
    if (!vis) vis = GetComponent<Visitor>();
    if (!vis) {
        sv::Log::Error("{}: VisitorStateMachine has no visitor to drive", gameObject()->name());
        // Stops before any state is created, so the state getters keep returning null.
        return;
    }
    _idle = CreateState<IdleState>(vis);
    _enter = CreateState<VisitorEnterTheMall>(vis);
    _getShelf = CreateState<VisitorGetShelf>(vis);
    _moveToShelf = CreateState<VisitorMoveToShelf>(vis);
    _takeFromShelf = CreateState<VisitorCollectResources>(vis);
    _goToCheckoutZone = CreateState<VisitorGoToCheckboxZone>(vis);
    _moveToCashbox = CreateState<VisitorMoveToCashbox>(vis);
    _queued = CreateState<VisitorServedInQueue>(vis);
    _takeBack = CreateState<CollectResourcesFromCashbox>(vis);
    _goToShopExit = CreateState<VisitorGoToShopExit>(vis);
    _leave = CreateState<VisitorLeaveShop>(vis);
    _backToEntrance = CreateState<VisitorGoToEntranceToLeaveTheMall>(vis);

    namespace C = VisitorConditions;
    // The conditions copy this pointer, and the states were given the same one, so changing vis
    // after setup redirects neither.
    Visitor* v = vis;
    At(_idle, _enter, [v] { return C::Activated(*v); });                                        // 1
    At(_enter, _getShelf, [v] { return C::ReachedDestination(*v); });                           // 2
    At(_getShelf, _moveToShelf, [v] { return C::HasInputShelf(*v); });                          // 3
    At(_getShelf, _goToCheckoutZone, [v] { return C::ShoppingListIsEmptyHandsNotEmpty(*v); });  // 4
    At(_getShelf, _leave, [v] { return C::BuyListEmptyHasNoItems(*v); });                       // 5
    At(_goToCheckoutZone, _moveToCashbox, [v] { return C::ReachedDestination(*v); });           // 6
    // Stands before row 14, so a shopper who reaches the cashbox with nothing left to buy or pay
    // for heads for the exit instead of queuing.
    At(_moveToCashbox, _goToShopExit, [v] { return C::BuyListEmptyHasNoItems(*v); });           // 7
    At(_moveToShelf, _takeFromShelf, [v] { return C::ReachedShelf(*v); });                      // 8
    At(_moveToShelf, _getShelf, [v] { return C::EmptyInputShelf(*v); });                        // 9
    At(_takeFromShelf, _getShelf, [v] { return C::CollectedFromShelf(*v); });            // 10
    At(_takeFromShelf, _goToCheckoutZone, [v] { return C::BuyListEmptyHasItems(*v); });  // 11
    // Finishing at a shelf with nothing leads out by way of the entrance, whereas row 5 goes to
    // Leave directly.
    At(_takeFromShelf, _backToEntrance, [v] { return C::BuyListEmptyHasNoItems(*v); });  // 12
    At(_backToEntrance, _leave, [v] { return C::ReachedDestination(*v); });              // 13
    At(_moveToCashbox, _queued, [v] { return C::ReachedCashbox(*v); });                  // 14
    At(_queued, _goToShopExit, [v] { return C::HandsNotEmptyLeaver(*v); });              // 15
    At(_queued, _goToShopExit, [v] { return C::HandsEmptyLeaver(*v); });                 // 16
    // The two leaver rows come first; only a shopper that has emptied its hands and is not giving
    // up goes on to collect its purchase.
    At(_queued, _takeBack, [v] { return C::HandsEmptyNotLeaver(*v); });                  // 17
    At(_takeBack, _goToShopExit, [v] { return C::FinishedThePurchase(*v); });            // 18
    At(_goToShopExit, _leave, [v] { return C::ReachedDestination(*v); });                // 19
    At(_leave, _idle, [v] { return C::ReachedExit(*v); });                               // 20
    // Idle is entered last, once the states and transitions it leads to exist.
    SetState(_idle);
}

}  // namespace shopvale

// VisitorStateMachine: the shopper's behaviour. It starts in Idle; the visitor's manager ticks it
// through AIPerson::Tick. No any-state transitions; for one source state the first true
// condition in this order wins:
//
//   #   from                     to                       condition
//   1   Idle                     Enter                    Activated
//   2   Enter                    Get shelf                ReachedDestination
//   3   Get shelf                Move to shelf            HasInputShelf
//   4   Get shelf                Go to checkout zone      ShoppingListIsEmptyHandsNotEmpty
//   5   Get shelf                Leave                    BuyListEmptyHasNoItems
//   6   Go to checkout zone      Move to cashbox          ReachedDestination
//   7   Move to cashbox          Go to shop exit          BuyListEmptyHasNoItems
//   8   Move to shelf            Take from shelf          ReachedShelf
//   9   Move to shelf            Get shelf                EmptyInputShelf
//   10  Take from shelf          Get shelf                CollectedFromShelf
//   11  Take from shelf          Go to checkout zone      BuyListEmptyHasItems
//   12  Take from shelf          Back to entrance         BuyListEmptyHasNoItems
//   13  Back to entrance         Leave                    ReachedDestination
//   14  Move to cashbox          Queued                   ReachedCashbox
//   15  Queued                   Go to shop exit          HandsNotEmptyLeaver
//   16  Queued                   Go to shop exit          HandsEmptyLeaver
//   17  Queued                   Take back scanned items  HandsEmptyNotLeaver
//   18  Take back scanned items  Go to shop exit          FinishedThePurchase
//   19  Go to shop exit          Leave                    ReachedDestination
//   20  Leave                    Idle                     ReachedExit
//
// The states and conditions are in visitor_states.h.
//
// Scene fields: vis (the visitor; the one on the same object when unset).
#pragma once

#include "characters/ai_person.h"
#include "characters/visitor_states.h"
#include "core/state_machine.h"
#include "platform/reflect.h"

namespace shopvale {

class VisitorStateMachine : public StateMachine {
    SV_COMPONENT(VisitorStateMachine)
public:
    static void Reflect(sv::FieldTable<VisitorStateMachine>& t) {
        t.Field("vis", &VisitorStateMachine::vis);
    }

    Visitor* Vis() const { return vis; }

    // The state objects, one of each (for diagnostics and tests).
    IdleState* Idle() const { return _idle; }
    VisitorEnterTheMall* Enter() const { return _enter; }
    VisitorGetShelf* GetShelf() const { return _getShelf; }
    VisitorMoveToShelf* MoveToShelf() const { return _moveToShelf; }
    VisitorCollectResources* TakeFromShelf() const { return _takeFromShelf; }
    VisitorGoToCheckboxZone* GoToCheckoutZone() const { return _goToCheckoutZone; }
    VisitorMoveToCashbox* MoveToCashbox() const { return _moveToCashbox; }
    VisitorServedInQueue* Queued() const { return _queued; }
    CollectResourcesFromCashbox* TakeBack() const { return _takeBack; }
    VisitorGoToShopExit* GoToShopExit() const { return _goToShopExit; }
    VisitorLeaveShop* Leave() const { return _leave; }
    VisitorGoToEntranceToLeaveTheMall* BackToEntrance() const { return _backToEntrance; }

protected:
    void SetupStateMachine() override;

    Visitor* vis = nullptr;

private:
    IdleState* _idle = nullptr;
    VisitorEnterTheMall* _enter = nullptr;
    VisitorGetShelf* _getShelf = nullptr;
    VisitorMoveToShelf* _moveToShelf = nullptr;
    VisitorCollectResources* _takeFromShelf = nullptr;
    VisitorGoToCheckboxZone* _goToCheckoutZone = nullptr;
    VisitorMoveToCashbox* _moveToCashbox = nullptr;
    VisitorServedInQueue* _queued = nullptr;
    CollectResourcesFromCashbox* _takeBack = nullptr;
    VisitorGoToShopExit* _goToShopExit = nullptr;
    VisitorLeaveShop* _leave = nullptr;
    VisitorGoToEntranceToLeaveTheMall* _backToEntrance = nullptr;
};

}  // namespace shopvale

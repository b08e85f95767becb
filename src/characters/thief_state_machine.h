// ThiefStateMachine: the thief's behaviour. It starts in Idle; the thief manager ticks it through
// AIPerson::Tick. No any-state transitions; for one source state the first true condition in this
// order wins:
//
//   #   from              to                condition
//   1   Idle              Enter             Activated
//   2   Enter             Get shelf         ReachedDestination (2.5)
//   3   Get shelf         Move to shelf     HasInputShelf
//   4   Get shelf         Back to entrance  ShoppingListIsEmptyHandsNotEmpty
//   5   Get shelf         Back to entrance  BuyListEmptyHasNoItems (thief's)
//   6   Back to entrance  Leave             ReachedDestination
//   7   Move to shelf     Take from shelf   ReachedShelf (thief's, 1.5)
//   8   Move to shelf     Get shelf         EmptyInputShelf (thief's: set and empty)
//   9   Take from shelf   Get shelf         CollectedFromShelf
//   10  Take from shelf   Back to entrance  BuyListEmptyHasItems (thief's: or hands full)
//   11  Take from shelf   Back to entrance  BuyListEmptyHasNoItems (thief's)
//   12  Back to entrance  Leave             ReachedDestination (again; never reached)
//   13  Leave             Idle              ReachedExit (1.5)
//
// Get shelf, Move to shelf, Take from shelf and Back to entrance are the shopper's states.
//
// Scene fields: thief (the thief; the one on the same object when unset).
#pragma once

#include "characters/thief_states.h"
#include "characters/thief_visitor.h"
#include "core/state_machine.h"
#include "platform/reflect.h"

namespace shopvale {

class ThiefStateMachine : public StateMachine {
    SV_COMPONENT(ThiefStateMachine)
public:
    static void Reflect(sv::FieldTable<ThiefStateMachine>& t) {
        t.Field("thief", &ThiefStateMachine::thief);
    }

    ThiefVisitor* Thief() const { return thief; }

    IdleState* Idle() const { return _idle; }
    ThiefVisitorEnterTheMall* Enter() const { return _enter; }
    VisitorGetShelf* GetShelf() const { return _getShelf; }
    VisitorMoveToShelf* MoveToShelf() const { return _moveToShelf; }
    VisitorCollectResources* TakeFromShelf() const { return _takeFromShelf; }
    VisitorGoToEntranceToLeaveTheMall* BackToEntrance() const { return _backToEntrance; }
    ThiefVisitorLeaveShop* Leave() const { return _leave; }

protected:
    void SetupStateMachine() override;

    ThiefVisitor* thief = nullptr;

private:
    IdleState* _idle = nullptr;
    ThiefVisitorEnterTheMall* _enter = nullptr;
    VisitorGetShelf* _getShelf = nullptr;
    VisitorMoveToShelf* _moveToShelf = nullptr;
    VisitorCollectResources* _takeFromShelf = nullptr;
    VisitorGoToEntranceToLeaveTheMall* _backToEntrance = nullptr;
    ThiefVisitorLeaveShop* _leave = nullptr;
};

}  // namespace shopvale

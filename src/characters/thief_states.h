// The thief's own states and the conditions of its machine. The thief shops with four of the
// shopper's states (Get shelf, Move to shelf, Take from shelf, Back to entrance; see
// visitor_states.h); these two add the disguise and the getaway:
//
//   ThiefVisitorEnterTheMall  walk to an entrance point undisguised (TurnToThief(false));
//                             leaving it draws the shopping list as a shopper's does
//   ThiefVisitorLeaveShop     reveal (TurnToThief(true)) and walk to the street exit; leaving
//                             it deletes the goods, or with empty hands lowers the thief count,
//                             and returns the thief to the pool
#pragma once

#include "characters/thief_visitor.h"
#include "characters/visitor_states.h"
#include "core/state_machine.h"

namespace shopvale {

// Base of the thief's own states: the thief it drives.
class ThiefVisitorState : public IState {
public:
    explicit ThiefVisitorState(ThiefVisitor* t) : thief(t) {}
    ThiefVisitor* Thief() const { return thief; }

protected:
    ThiefVisitor* thief;
};

class ThiefVisitorEnterTheMall : public ThiefVisitorState {
public:
    using ThiefVisitorState::ThiefVisitorState;
    void OnEnter() override;
    // The shopping list: between one kind and as many as the hands hold.
    void OnExit() override;
};

class ThiefVisitorLeaveShop : public ThiefVisitorState {
public:
    using ThiefVisitorState::ThiefVisitorState;
    void OnEnter() override;
    void OnExit() override;
};

// Where the thief's conditions differ from the shopper's (distances from the thief).
namespace ThiefConditions {

inline constexpr float kReachedShelf = 1.5f;

// The input shelf is set and has nothing left.
bool EmptyInputShelf(const ThiefVisitor& t);
bool ReachedShelf(const ThiefVisitor& t);
// The list is done and nothing is held.
bool BuyListEmptyHasNoItems(const ThiefVisitor& t);
// The list is done with something held, or the hands are full.
bool BuyListEmptyHasItems(const ThiefVisitor& t);

}  // namespace ThiefConditions

}  // namespace shopvale

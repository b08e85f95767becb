// The shopper's states and the conditions between them. VisitorStateMachine wires them together
// for shoppers; the thief machine reuses several of them with its own transitions.
//
//   VisitorEnterTheMall                walk to an entrance point; leaving it draws the list
//   VisitorGetShelf                    every 0.25 s ask the registry for a shelf with a listed
//                                      kind; from the second search on drop one random entry
//   VisitorMoveToShelf                 walk to the shelf's interaction point
//   VisitorCollectResources            pull one item into the hands (give up after 0.33 s)
//   VisitorGoToCheckboxZone            off the population count, walk to the checkout zone
//   VisitorMoveToCashbox               choose a cashbox, head for its next free place
//   VisitorServedInQueue               queue, lose patience, lay the items on the belt
//   CollectResourcesFromCashbox        take the scanned items back from the output
//   VisitorGoToShopExit                walk to the shop exit
//   VisitorLeaveShop                   walk to the street exit; leaving it returns the shopper
//                                      to the pool with its items deleted
//   VisitorGoToEntranceToLeaveTheMall  nothing found and nothing held: back out the entrance
//
// Times are scaled game time. Distances are straight-line distances from the shopper's position.
#pragma once

#include "characters/visitor.h"
#include "core/state_machine.h"

namespace shopvale {

// Base of every shopper state: the shopper it drives.
class VisitorState : public IState {
public:
    explicit VisitorState(Visitor* visitor) : vis(visitor) {}
    Visitor* Vis() const { return vis; }

protected:
    Visitor* vis;
};

class VisitorEnterTheMall : public VisitorState {
public:
    using VisitorState::VisitorState;
    void OnEnter() override;
    // The shopping list: between one kind and as many as the hands hold.
    void OnExit() override;
};

class VisitorGetShelf : public VisitorState {
public:
    static constexpr float kSearchPeriod = 0.25f;  // seconds between two searches
    using VisitorState::VisitorState;
    void OnEnter() override;
    void Tick() override;

    double nextTime = 0;  // game time of the next search
    int tryCount = 0;
};

class VisitorMoveToShelf : public VisitorState {
public:
    using VisitorState::VisitorState;
    void OnEnter() override;
    void OnExit() override;
};

class VisitorCollectResources : public VisitorState {
public:
    static constexpr float kGiveUpTime = 0.33f;  // seconds of failing before giving up
    using VisitorState::VisitorState;
    void Tick() override;

    // Seconds spent in this state over the shopper's whole life: set when the state is made and
    // never reset, so once it passes the give-up time a shelf that refuses gives up at once.
    float tryTimer = 0;
};

class VisitorGoToCheckboxZone : public VisitorState {
public:
    using VisitorState::VisitorState;
    void OnEnter() override;
};

class VisitorMoveToCashbox : public VisitorState {
public:
    using VisitorState::VisitorState;
    void OnEnter() override;
};

class VisitorServedInQueue : public VisitorState {
public:
    static constexpr float _maxTimeInQueue = 14.0f;  // seconds of weighted waiting
    static constexpr float kMannedRate = 0.6f;       // patience rate while the checkout serves
    using VisitorState::VisitorState;
    void OnEnter() override;
    void Tick() override;
    void OnExit() override;

    float TimeInQueue() const { return _timeInQueue; }

private:
    float _timeInQueue = 0;
};

// Takes one item per tick once within the agent's stopping distance + 0.05 of the output's
// interaction point, measured in the floor plane.
class CollectResourcesFromCashbox : public VisitorState {
public:
    static constexpr float kReachMargin = 0.05f;  // beyond the agent's stopping distance
    using VisitorState::VisitorState;
    void OnEnter() override;
    void Tick() override;
    void OnExit() override;
};

class VisitorGoToShopExit : public VisitorState {
public:
    using VisitorState::VisitorState;
    void OnEnter() override;
};

class VisitorLeaveShop : public VisitorState {
public:
    using VisitorState::VisitorState;
    void OnEnter() override;
    void OnExit() override;
};

class VisitorGoToEntranceToLeaveTheMall : public VisitorState {
public:
    using VisitorState::VisitorState;
    void OnEnter() override;
};

// The conditions of the shopper's transitions (shared with the thief machine).
namespace VisitorConditions {

inline constexpr float kReachedDestination = 2.5f;
inline constexpr float kReachedShelf = 1.0f;
inline constexpr float kReachedCashbox = 1.5f;
inline constexpr float kReachedExit = 1.5f;

float DistanceToDestination(const Visitor& v);
bool Activated(const Visitor& v);
bool ReachedDestination(const Visitor& v);
bool HasInputShelf(const Visitor& v);
bool ShoppingListIsEmptyHandsNotEmpty(const Visitor& v);
bool BuyListEmptyHasNoItems(const Visitor& v);
bool ReachedShelf(const Visitor& v);
bool EmptyInputShelf(const Visitor& v);
bool CollectedFromShelf(const Visitor& v);
bool BuyListEmptyHasItems(const Visitor& v);
bool ReachedCashbox(const Visitor& v);
bool HandsNotEmptyLeaver(const Visitor& v);
bool HandsEmptyLeaver(const Visitor& v);
bool HandsEmptyNotLeaver(const Visitor& v);
bool FinishedThePurchase(const Visitor& v);
bool ReachedExit(const Visitor& v);

}  // namespace VisitorConditions

}  // namespace shopvale

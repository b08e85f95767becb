// The one finite-state machine behind every phased behaviour of the store: generator shelves,
// transformers, cashboxes, unlockers and the four kinds of computer-driven characters.
//
//   class CashboxStateMachine : public StateMachine {
//       SV_COMPONENT(CashboxStateMachine)
//   protected:
//       void SetupStateMachine() override {
//           auto* idle = CreateState<CashboxIdle>(cashbox);
//           auto* scan = CreateState<CashboxScan>(cashbox);
//           At(idle, scan, [this] { return HasCustomer(); });
//           AAt(idle, [this] { return IsBroken(); });
//           SetState(idle);                      // the first state set becomes the default
//       }
//   };
//
// Rules every machine relies on:
//  * Transitions are keyed by the run-time class of the source state, not by the object: all
//    states of one class share one list of outgoing transitions. Two states that need different
//    exits need two classes.
//  * Tick(): any-transitions first, then the current class's own transitions, each in the order
//    added; the first true condition wins and the conditions behind it are not evaluated. At most
//    one change per tick; then the (possibly new) current state's Tick() runs.
//  * SetState(current) does nothing: no exit, no enter. A true condition that leads to the current
//    state therefore still "wins" and hides every transition behind it on that tick.
//  * A class without outgoing transitions uses the shared empty list; transitions added for that
//    class later are seen only after a state of it is entered again.
//  * The machine never ticks itself: its owner calls Tick(), so a disabled owner stops its machine.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/object.h"

namespace shopvale {

// Base of every state (a class with do-nothing defaults, despite the I). States are plain objects,
// not components; they usually keep a pointer to the owner they work on.
class IState {
  public:
    virtual ~IState() = default;
    // Once per machine tick while this state is current, after any transition of that tick.
    virtual void Tick() {}
    // When the machine enters this state (right before its first Tick of that visit).
    virtual void OnEnter() {}
    // When the machine leaves this state, before the next state's OnEnter.
    virtual void OnExit() {}
};

class StateMachine : public sv::Component {
  public:
    // Guarded edge to a target state. Immutable once made.
    class Transition {
      public:
        using Predicate = std::function<bool()>;
        Transition(IState* to, Predicate condition) : Condition(std::move(condition)), To(to) {}

        const Predicate Condition;  // evaluated each tick while this edge is a candidate
        IState* const To;
    };
    using TransitionList = std::vector<Transition>;

    // Shared by every machine as the current list of a class with no outgoing transitions.
    // Never added to.
    static const TransitionList EmptyTransitions;

    // Not ticked by the scene: the owner decides when the machine runs.
    uint8_t Ticks() const override { return 0; }
    // Builds the graph. A subclass that overrides Awake must call StateMachine::Awake().
    void Awake() override;

    // One step: at most one transition, then the current state's Tick().
    void Tick();
    // Enters `state` now (exit the current one, enter the new one); nothing when it is already
    // current. The first state ever set becomes the default state. `state` must not be null.
    void SetState(IState* state);
    // Back to the default state through the normal exit/enter, unless already there or no state
    // was ever set.
    void Reset();

    // Edge from every state of `from`'s class to `to`, taken when `condition` is true.
    void At(IState* from, IState* to, Transition::Predicate condition) {
        AddTransition(from, to, std::move(condition));
    }
    // Edge from any state to `to`; any-transitions are evaluated before the class's own ones.
    void AAt(IState* to, Transition::Predicate condition) {
        AddAnyTransition(to, std::move(condition));
    }

    IState* CurrentState() const { return _currentState; }
    IState* DefaultState() const { return _defaultState; }
    // Class name of the current state ("VisitorEnterTheMall"), "" before any state was set. For
    // diagnostics only; no game rule reads it.
    std::string stringState() const;

    // The list Tick() consults after the any-transitions: the current state's class's list, or
    // EmptyTransitions. For diagnostics and tests.
    const TransitionList& CurrentTransitions() const { return *_currentTransitions; }

  protected:
    // Makes a state object that lives as long as this machine. Set-up code creates its states
    // this way; states owned elsewhere may be used as well, as long as they outlive the machine.
    template <class S, class... Args>
    S* CreateState(Args&&... args) {
        auto owned = std::make_unique<S>(std::forward<Args>(args)...);
        S* raw = owned.get();
        _ownedStates.push_back(std::move(owned));
        return raw;
    }

    // Called once at the component's creation. Concrete machines create their states, add the
    // transitions with At/AAt and finish with SetState(initial), which runs the initial state's
    // OnEnter at once, before the owner ever ticks the machine. Does nothing here.
    virtual void SetupStateMachine() {}

  private:
    void AddTransition(IState* from, IState* to, Transition::Predicate predicate);
    void AddAnyTransition(IState* state, Transition::Predicate predicate);
    // The first transition whose condition is true (any-transitions first), or nullptr.
    const Transition* GetTransition() const;

    IState* _defaultState = nullptr;
    IState* _currentState = nullptr;
    // Node-based map: a list's address stays valid while others are added, so
    // _currentTransitions can point into it.
    std::unordered_map<std::type_index, TransitionList> _transitions;
    const TransitionList* _currentTransitions = &EmptyTransitions;
    TransitionList _anyTransitions;
    std::vector<std::unique_ptr<IState>> _ownedStates;
};

// Unqualified name of a class from its typeid ("IdleState"); the compiler's name when it is not
// a plain (possibly namespaced) class name.
std::string ReadableClassName(const std::type_info& type);

}  // namespace shopvale

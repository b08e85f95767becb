#include "core/state_machine.h"

#include <cassert>
#include <cctype>
#include <string_view>

namespace shopvale {

const StateMachine::TransitionList StateMachine::EmptyTransitions{};

void StateMachine::Awake() {
    SetupStateMachine();
}

void StateMachine::Tick() {
    if (const Transition* t = GetTransition()) SetState(t->To);
    if (_currentState) _currentState->Tick();
}

void StateMachine::SetState(IState* state) {
    assert(state && "StateMachine::SetState needs a state");
    if (!state || state == _currentState) return;
    if (!_defaultState) _defaultState = state;
    if (_currentState) _currentState->OnExit();
    _currentState = state;
    auto it = _transitions.find(std::type_index(typeid(*state)));
    _currentTransitions = it != _transitions.end() ? &it->second : &EmptyTransitions;
    state->OnEnter();
}

void StateMachine::Reset() {
    if (_defaultState) SetState(_defaultState);
}

std::string StateMachine::stringState() const {
    return _currentState ? ReadableClassName(typeid(*_currentState)) : std::string();
}

void StateMachine::AddTransition(IState* from, IState* to, Transition::Predicate predicate) {
    assert(from && to && "StateMachine::At needs both states");
    if (!from || !to) return;
    // Keyed by the class of `from`, so every state object of that class shares the list. When
    // the list is new, a current state of that class keeps the shared empty list until it is
    // entered again.
    _transitions[std::type_index(typeid(*from))].emplace_back(to, std::move(predicate));
}

void StateMachine::AddAnyTransition(IState* state, Transition::Predicate predicate) {
    assert(state && "StateMachine::AAt needs a state");
    if (!state) return;
    _anyTransitions.emplace_back(state, std::move(predicate));
}

const StateMachine::Transition* StateMachine::GetTransition() const {
    // Index loops that re-read the size: a condition that adds a transition must not leave an
    // iterator dangling.
    for (size_t i = 0; i < _anyTransitions.size(); ++i)
        if (_anyTransitions[i].Condition()) return &_anyTransitions[i];
    const TransitionList& own = *_currentTransitions;
    for (size_t i = 0; i < own.size(); ++i)
        if (own[i].Condition()) return &own[i];
    return nullptr;
}

// Reads the compiler's (Itanium C++ ABI) name of a plain class: "9IdleState" or a nested name
// "N8shopvale9IdleStateE". Anything else (templates, local classes) is returned as given.
std::string ReadableClassName(const std::type_info& type) {
    std::string_view mangled = type.name();
    if (!mangled.empty() && mangled.front() == '*') mangled.remove_prefix(1);
    std::string_view s = mangled;
    const bool nested = !s.empty() && s.front() == 'N';
    if (nested) s.remove_prefix(1);
    std::string_view last;
    while (!s.empty() && std::isdigit(static_cast<unsigned char>(s.front()))) {
        size_t len = 0;
        while (!s.empty() && std::isdigit(static_cast<unsigned char>(s.front()))) {
            len = len * 10 + size_t(s.front() - '0');
            s.remove_prefix(1);
        }
        if (len == 0 || len > s.size()) return std::string(mangled);
        last = s.substr(0, len);
        s.remove_prefix(len);
        if (!nested) break;
    }
    if (nested) {
        if (s != "E") return std::string(mangled);
    } else if (!s.empty()) {
        return std::string(mangled);
    }
    return last.empty() ? std::string(mangled) : std::string(last);
}

}  // namespace shopvale

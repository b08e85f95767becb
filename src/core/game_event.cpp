/*
 * Ties each listener's place on an event's list to its enabled state. OnEnable registers and
 * remembers the event, Raise calls the list in order, and OnDisable unregisters through the
 * remembered handle, so changing gameEvent meanwhile still clears the right list.
 */
#include "core/game_event.h"

#include <algorithm>

#include "platform/log.h"

namespace shopvale {

SV_REGISTER_ASSET(GameEvent);
SV_REGISTER_COMPONENT(GameEventListener);

void GameEvent::Raise() {
    // Index loop over the live size, so a misbehaving response cannot leave an iterator dangling.
    for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i]->OnEventRaised();
}

void GameEvent::AddListener(GameEventListener* listener) {
    if (!listener) return;
    // A second entry would answer twice per raise and outlive RemoveListener, which erases one.
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
    listeners_.push_back(listener);
}

void GameEvent::RemoveListener(GameEventListener* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end()) listeners_.erase(it);
}

void GameEventListener::OnEnable() {
    if (!gameEvent) {
        sv::Log::Warn("GameEventListener on '{}' has no gameEvent; it answers nothing",
                      gameObject()->name());
        return;
    }
    gameEvent->AddListener(this);
    registeredWith_ = gameEvent;
}

void GameEventListener::OnDisable() {
    if (GameEvent* e = registeredWith_.Get()) e->RemoveListener(this);
    registeredWith_.Reset();
}

}  // namespace shopvale

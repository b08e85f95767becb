// A scene-configured event channel: a GameEvent data asset that scene objects raise, and
// GameEventListener components that answer it. Raisers and responses are wired in the scene,
// not in code.
//
//   listener->gameEvent = doorbell;                              // or "gameEvent": "doorbell"
//   listener->response.AddListener([&] { bell.Play(); });      // code binds the response
//   doorbell->Raise();                                           // every enabled listener answers
//
// A listener is on the event's list exactly while it is enabled on an active object: it adds
// itself in OnEnable and removes itself in OnDisable (which also runs before it is destroyed).
// Unlike sv::Event, the event holds each listener at most once.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/asset.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace shopvale {

class GameEventListener;

class GameEvent : public sv::Asset {
    SV_ASSET(GameEvent)
  public:
    // Calls every listener's OnEventRaised, first added first. Listeners must not add or remove
    // listeners of this event from their response.
    void Raise();
    // Appends the listener unless the list already holds it. nullptr is ignored.
    void AddListener(GameEventListener* listener);
    // Removes the listener if the list holds it.
    void RemoveListener(GameEventListener* listener);

    const std::vector<GameEventListener*>& listeners() const { return listeners_; }

  private:
    std::vector<GameEventListener*> listeners_;  // filled at run time, never from files
};

class GameEventListener : public sv::Component {
    SV_COMPONENT(GameEventListener)
  public:
    // Only the event is configured in files; the response is bound by code.
    static void Reflect(sv::FieldTable<GameEventListener>& t) {
        t.Field("gameEvent", &GameEventListener::gameEvent);
    }

    uint8_t Ticks() const override { return 0; }
    void OnEnable() override;
    void OnDisable() override;

    // Invokes the response.
    void OnEventRaised() { response.Invoke(); }

    // The event this listener answers. Changing it takes effect at the next enable.
    GameEvent* gameEvent = nullptr;
    // What to do when the event is raised.
    sv::Event<> response;

  private:
    // The event OnEnable registered with; a handle, so that a listener outliving its event
    // does not touch a deleted asset on disable.
    sv::Handle<GameEvent> registeredWith_;
};

}  // namespace shopvale

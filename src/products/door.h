// Doors that swing open and shut, and the Opener that works a set of them together.
//
// Door.Open() / Close(): the running swing (if any) stops where it is and a new one turns the
// door's world rotation to (0, angle, 0) over 0.5 s, the short way round, with the tween
// facility's default easing; the tween is released when it completes and killed when the door
// goes away. So opening a door that is closing turns it back from wherever it got to.
//
// Opener.Open() / Close() apply to every door of `openables`, in order. The scene decides what
// opens them: with _trigger set, the player entering that trigger opens them and leaving
// closes them.
#pragma once

#include <vector>

#include "core/interfaces.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/tween.h"

namespace shopvale {

class ColliderTriggerer;

class Door : public sv::Component, public IOpenable {
    SV_COMPONENT(Door)
public:
    static constexpr float kSwingSeconds = 0.5f;

    // File fields: _closedAngle, _openedAngle (degrees about the vertical axis).
    static void Reflect(sv::FieldTable<Door>& t) {
        t.Field("_closedAngle", &Door::_closedAngle);
        t.Field("_openedAngle", &Door::_openedAngle);
    }

    uint8_t Ticks() const override { return 0; }
    void OnDestroy() override;

    void Open() override { RotateTo(_openedAngle); }
    void Close() override { RotateTo(_closedAngle); }

    float ClosedAngle() const { return _closedAngle; }
    float OpenedAngle() const { return _openedAngle; }
    // The running swing (stale once it completed or was killed).
    sv::TweenHandle Rotation() const { return _rotation; }

private:
    void RotateTo(float angle);

    float _closedAngle = 0;
    float _openedAngle = 90;
    sv::TweenHandle _rotation{};
};

class Opener : public sv::Component {
    SV_COMPONENT(Opener)
public:
    // File fields: openables, _trigger.
    static void Reflect(sv::FieldTable<Opener>& t) {
        t.Field("openables", &Opener::openables);
        t.Field("_trigger", &Opener::_trigger);
    }

    uint8_t Ticks() const override { return 0; }
    void OnEnable() override;
    void OnDisable() override;

    void Open();
    void Close();

    std::vector<Door*> openables;

    void SetTrigger(ColliderTriggerer* trigger) { _trigger = trigger; }

private:
    ColliderTriggerer* _trigger = nullptr;
    sv::ListenerId _enterListener{};
    sv::ListenerId _leaveListener{};
};

}  // namespace shopvale

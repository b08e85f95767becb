// CirclePointer: a circle on the screen that tracks a world object (a spotlight mask). It follows
// the target smoothly (_focusPoint moves toward the target at _focusTime per second), sits where
// the camera sees that point inside its parent rectangle, and shrinks as the point moves away
// from the camera. Activate(true) grows it to _zoomedInFactor over _duration (OutQuad);
// Activate(false) widens it to _zoomedOutFactor (InQuad) and switches it off at the end, so the
// circle opens up as it goes. The game hides it at start; nothing else in the store uses it yet.
//
// Sizes: the mask's size as configured is its size at scale 1 (screen pixels of a 720-high
// screen); its drawn size is that times its scale.
#pragma once

#include "core/interfaces.h"
#include "core/singleton.h"
#include "platform/math.h"
#include "platform/reflect.h"
#include "platform/tween.h"

namespace sv {
class Camera;
class UiElement;
}  // namespace sv

namespace shopvale {

class CirclePointer : public Singleton<CirclePointer> {
    SV_COMPONENT(CirclePointer)
public:
    // File fields: _parent, _target, _mask, _cam, _duration, _zoomedInFactor, _zoomedOutFactor,
    // _focusTime.
    static void Reflect(sv::FieldTable<CirclePointer>& t);

    // Base start-up, then Activate(false).
    void InitializeStartup() override;
    uint8_t Ticks() const override { return kLateUpdate; }
    void LateUpdate() override;
    void OnDestroy() override;

    void SetFocusObject(IHoverable* hoverable);
    void Activate(bool value);

    bool IsActivated() const { return isActivated; }
    sv::Transform* Target() const { return _target; }
    sv::Vector3 FocusPoint() const { return _focusPoint; }
    sv::Vector3 ScaleTweened() const { return _scaleTweened; }
    sv::UiElement* Mask() const { return _mask; }

    // Set-up from code (tools, tests); the scene file normally configures these.
    void Configure(sv::UiElement* parent, sv::UiElement* mask, sv::Camera* cam) {
        _parent = parent;
        _mask = mask;
        _cam = cam;
    }

private:
    sv::GameObject* MaskObject() const;

    sv::UiElement* _parent = nullptr;
    sv::Transform* _target = nullptr;
    sv::UiElement* _mask = nullptr;
    sv::Camera* _cam = nullptr;
    sv::TweenHandle tweenScale{};
    bool isActivated = false;
    float _duration = 0.25f;  // seconds
    float _zoomedInFactor = 10;
    float _zoomedOutFactor = 30;
    sv::Vector3 _scaleTweened{180, 180, 180};
    sv::Vector3 _focusPoint{};
    float _focusTime = 0.5f;  // per second
    sv::Vector2 _maskBaseSize{};
};

}  // namespace shopvale

// ArrowPointer: the tutorial's 3D arrow. While the target is on screen it stands over the target
// and points down onto it; while the target is off screen it stands at the player and turns
// toward the target, so the player knows which way to walk. It glides between the two
// (_focusedOnTarget, smoothed at _lerpSpeed per second).
//
// On screen means: 4 units (_distanceToObject) inside the camera's view frustum inset by 2 units
// (_distanceToCameraPlanes) before the arrow jumps onto the target, and 4 units beyond it before it
// leaves again (a hysteresis, so the arrow does not flicker at the edge).
//
// Activate(true) switches the arrow on at once and grows it to _arrowScale over _duration
// (OutQuad); Activate(false) shrinks it (InQuad) and switches it off when it has shrunk.
// Placement runs after all per-frame updates, only while on and with a target.
#pragma once

#include "core/interfaces.h"
#include "core/singleton.h"
#include "platform/math.h"
#include "platform/reflect.h"
#include "platform/render/geometry.h"
#include "platform/tween.h"

namespace shopvale {

class ArrowPointer : public Singleton<ArrowPointer> {
    SV_COMPONENT(ArrowPointer)
public:
    // File fields: _target, _player, _duration, _arrow, _distanceToCameraPlanes,
    // _distanceToObject, _lerpSpeed, _arrowScale, camTransform, _leadDistance, _hoverHeight,
    // _groundLift.
    // _leadDistance (metres, 0): off screen the arrow stands this far ahead of the player toward
    // the target, so it reads as pointing away from the player, not at them; _hoverHeight
    // (metres, 0): on screen it hangs this high above the target, pointing down at it;
    // _groundLift (metres, 0): beside the player it floats this high, clear of the floor.
    static void Reflect(sv::FieldTable<ArrowPointer>& t);

    // Base start-up, the built-in arrow model when the scene gives none, then Activate(false).
    void InitializeStartup() override;
    uint8_t Ticks() const override { return kLateUpdate; }
    // The player and the main camera, when the scene does not name them.
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // Points at `hoverable`'s Center; none keeps the previous target.
    void SetFocusObject(IHoverable* hoverable);
    void Activate(bool value);
    // The target is on screen (with the hysteresis of the file comment).
    bool IsVisible(sv::Vector3 target);
    // Between the player (0) and the target (1).
    void SetPosition(float val);

    sv::Transform* Target() const { return _target; }
    bool IsActivated() const { return isActivated; }
    bool LastFocused() const { return _lastFocused; }
    float FocusedOnTarget() const { return _focusedOnTarget; }
    sv::Vector3 ScaleTweened() const { return _scaleTweened; }
    float ArrowScale() const { return _arrowScale; }
    float Duration() const { return _duration; }
    sv::GameObject* Arrow() const { return _arrow; }

    // Set-up from code (tools, tests); the scene file normally configures these.
    void SetPlayer(sv::Transform* player) { _player = player; }
    void SetCamera(sv::Transform* camera) { camTransform = camera; }

private:
    void FindPlayerAndCamera();

    sv::Transform* _target = nullptr;
    sv::Transform* _player = nullptr;
    sv::TweenHandle tweenScale{};
    bool isActivated = false;
    float _duration = 0.25f;  // seconds
    sv::Vector3 _scaleTweened{180, 180, 180};
    sv::Vector3 _focusPoint{};
    sv::GameObject* _arrow = nullptr;
    sv::Plane _planes[6]{};
    float _distanceToCameraPlanes = 2;  // world units
    float _distanceToObject = 4;        // world units
    float _focusedOnTarget = 0;
    float _lerpSpeed = 5;  // per second
    float _arrowScale = 5;
    float _leadDistance = 0;
    float _hoverHeight = 0;
    float _groundLift = 0;
    sv::Transform* camTransform = nullptr;
    bool _lastFocused = false;
};

}  // namespace shopvale

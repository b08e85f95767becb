// LevelObject: an object that comes or goes with the store's stages — a shelf, a counter or a
// decoration of an expansion, or a wall of the old layout that disappears when the store reaches
// _disableOnLevel.
//
// It remembers how it was placed (local scale, world position and its collider's world bounds).
// Growing in: it appears at the centre of those bounds at 1/10000 of its scale and, after a delay
// of (distance from the player) x (delay per unit), scales up and moves back to its place.
// Shrinking away: after the same kind of delay it shrinks to 1/10000 of its scale toward the
// centre and is then deactivated. Only one motion runs at a time: a new one replaces the old.
// When a motion ends the navigation meshes are asked to follow the new layout (far objects
// finish long after the level-up rebuild was taken).
//
// Placement: the scene may give _originalScale, _originalPos and _bounds; when it gives no scale
// (zero), the object records its pose as placed when it wakes, or before its first motion if that
// comes first (a stage opened during start-up).
#pragma once

#include <cstdint>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/tween.h"

namespace sv {
class Collider;
}

namespace shopvale {

// A box as centre and half extents, world units.
struct LevelObjectBounds {
    sv::Vector3 center{};
    sv::Vector3 extents{};
    static void Reflect(sv::FieldTable<LevelObjectBounds>& t) {
        t.Field("center", &LevelObjectBounds::center);
        t.Field("extents", &LevelObjectBounds::extents);
    }
};

class LevelObject : public sv::Component {
    SV_COMPONENT(LevelObject)
public:
    // The scale factor of a grown-out or shrunk-away object.
    static constexpr float kHiddenScale = 0.0001f;

    // Scene fields, in order: _disableOnLevel, _collider, _originalScale, _originalPos, _bounds.
    static void Reflect(sv::FieldTable<LevelObject>& t);

    uint8_t Ticks() const override { return 0; }
    // Records the placement when the scene gave none.
    void Awake() override;
    // First activation: an object already removed at the store's level deactivates itself.
    void Start() override;
    // Its running motion dies with it.
    void OnDestroy() override;

    // Grows into place (see the file comment). Seconds; a zero duration and delay place it at once.
    void EnableLevelObject(sv::Vector3 playerPos, float animationDuration,
                           float distanceDelayMultiplier, sv::Ease ease);
    // Shrinks away, then deactivates. Zero duration and delay: at once.
    void DisableLevelObject(sv::Vector3 playerPos, float animationDuration,
                            float distanceDelayMultiplier, sv::Ease ease);
    void SetDisableOn(int level) { _disableOnLevel = level; }
    // Active when `value` and (never removed, or `level` is below its removal level).
    void DebugTestActivation(bool value, int level);
    // Takes the current local scale, world position and collider bounds as the placement.
    void RecordPlacement();

    // The store level that removes it; 0 = never.
    int DisableOn() const { return _disableOnLevel; }
    sv::Collider* Collider() const { return _collider; }
    void SetCollider(sv::Collider* collider) { _collider = collider; }
    sv::Vector3 OriginalScale() const { return _originalScale; }
    sv::Vector3 OriginalPos() const { return _originalPos; }
    const LevelObjectBounds& Bounds() const { return _bounds; }
    // A grow or shrink is running (or waiting out its delay).
    bool Animating() const;

    // The running motion (move and scale), or stale handles.
    sv::TweenHandle posTween;
    sv::TweenHandle scaleTween;

private:
    void KillTweens();
    // Records the placement unless the scene gave one or it was already taken.
    void EnsurePlacement();
    // Starts the two tweens of a motion; `removing` deactivates the object at the end.
    void StartMotion(sv::Vector3 fromPos, sv::Vector3 toPos, sv::Vector3 fromScale,
                     sv::Vector3 toScale, float duration, float delay, sv::Ease ease,
                     bool removing);
    void MotionDone(bool removing);

    int _disableOnLevel = 0;
    sv::Collider* _collider = nullptr;
    sv::Vector3 _originalScale{};  // zero = not recorded yet
    sv::Vector3 _originalPos{};
    LevelObjectBounds _bounds;
};

}  // namespace shopvale

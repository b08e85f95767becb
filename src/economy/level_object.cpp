/*
 * Moves a level object between its recorded placement and a tiny speck at the centre of its
 * bounds. Enabling and disabling both stop the running motion, make sure a placement exists and
 * hand their start and end poses to StartMotion. That either applies the end pose at once or runs
 * a scale and a position tween side by side. Both routes finish in MotionDone, which deactivates a
 * removed object and asks the level manager for a navigation rebuild.
 */
#include "economy/level_object.h"

#include "core/extensions.h"
#include "economy/level_object_manager.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"

namespace shopvale {

SV_REGISTER_COMPONENT(LevelObject);

void LevelObject::Reflect(sv::FieldTable<LevelObject>& t) {
    t.Field("_disableOnLevel", &LevelObject::_disableOnLevel);
    t.Field("_collider", &LevelObject::_collider);
    t.Field("_originalScale", &LevelObject::_originalScale);
    t.Field("_originalPos", &LevelObject::_originalPos);
    t.Field("_bounds", &LevelObject::_bounds);
}

void LevelObject::Awake() {
    EnsurePlacement();
}

void LevelObject::EnsurePlacement() {
    // The collider is looked up first because RecordPlacement takes the bounds from it.
    if (!_collider) _collider = GetComponent<sv::Collider>();
    // A nonzero scale skips the whole recording, so a scene that gives the scale has to give
    // position and bounds too.
    if (_originalScale == sv::Vector3{}) RecordPlacement();
}

void LevelObject::Start() {
    LevelObjectManager* levels = LevelObjectManager::I();
    if (_disableOnLevel != 0 && levels && levels->CurrentLevel() >= _disableOnLevel)
        gameObject()->SetActive(false);
}

void LevelObject::OnDestroy() {
    KillTweens();
}

void LevelObject::RecordPlacement() {
    _originalScale = transform()->localScale();
    _originalPos = transform()->position();
    if (_collider) {
        sv::Vector3 min, max;
        _collider->GetBounds(min, max);
        // Per axis, a box from 2 to 6 gives centre 4 and half extent 2.
        _bounds.center = (min + max) * 0.5f;
        _bounds.extents = (max - min) * 0.5f;
    } else {
        _bounds.center = _originalPos;
        _bounds.extents = {};
    }
}

bool LevelObject::Animating() const {
    auto* engine = sv::Engine::Current();
    return engine && (engine->tweens().IsActive(scaleTween) || engine->tweens().IsActive(posTween));
}

void LevelObject::KillTweens() {
    if (auto* engine = sv::Engine::Current()) {
        engine->tweens().Kill(posTween);
        engine->tweens().Kill(scaleTween);
    }
    posTween = {};
    scaleTween = {};
}

void LevelObject::EnableLevelObject(sv::Vector3 playerPos, float animationDuration,
                                    float distanceDelayMultiplier, sv::Ease ease) {
    KillTweens();
    // A stage may open at start-up, before its objects woke: the placement is taken first.
    EnsurePlacement();
    gameObject()->SetActive(true);
    // Distance is measured to the centre of the bounds, not the pivot. At 5 units and 0.1 s per
    // unit, the motion starts after 0.5 s.
    const float d = Vector3Extensions::Distance(playerPos, _bounds.center);
    transform()->SetPosition(_bounds.center);
    transform()->SetLocalScale(_originalScale * kHiddenScale);
    StartMotion(_bounds.center, _originalPos, transform()->localScale(), _originalScale,
                animationDuration, d * distanceDelayMultiplier, ease, false);
}

void LevelObject::DisableLevelObject(sv::Vector3 playerPos, float animationDuration,
                                     float distanceDelayMultiplier, sv::Ease ease) {
    KillTweens();
    EnsurePlacement();
    const float d = Vector3Extensions::Distance(playerPos, _bounds.center);
    // Starting from the present pose, not the recorded one, lets an object caught halfway through
    // growing shrink from there without a jump.
    const sv::Vector3 scale = transform()->localScale();
    StartMotion(transform()->position(), _bounds.center, scale, scale * kHiddenScale,
                animationDuration, d * distanceDelayMultiplier, ease, true);
}

void LevelObject::StartMotion(sv::Vector3 fromPos, sv::Vector3 toPos, sv::Vector3 fromScale,
                              sv::Vector3 toScale, float duration, float delay, sv::Ease ease,
                              bool removing) {
    auto* engine = sv::Engine::Current();
    // A zero duration with a positive delay still takes the tween path, so the object waits its
    // turn before changing.
    if (!engine || (!(duration > 0) && !(delay > 0))) {
        // Start-up removals and zero-length motions: the end state now, not a frame later.
        transform()->SetLocalScale(toScale);
        transform()->SetPosition(toPos);
        MotionDone(removing);
        return;
    }
    sv::TweenManager& tweens = engine->tweens();
    const uint64_t link = Id().Key();  // the tweens die with this component
    scaleTween = tweens.To(fromScale, toScale, duration,
                           [this](sv::Vector3 s) { transform()->SetLocalScale(s); });
    tweens.SetEase(scaleTween, ease);
    tweens.SetDelay(scaleTween, delay);
    tweens.SetLink(scaleTween, link);
    // Only the scale tween reports completion, so MotionDone runs once per motion; the position
    // tween has the same duration, delay and ease.
    tweens.OnComplete(scaleTween, [this, removing] { MotionDone(removing); });

    posTween =
        tweens.To(fromPos, toPos, duration, [this](sv::Vector3 p) { transform()->SetPosition(p); });
    tweens.SetEase(posTween, ease);
    tweens.SetDelay(posTween, delay);
    tweens.SetLink(posTween, link);
}

void LevelObject::MotionDone(bool removing) {
    if (removing) gameObject()->SetActive(false);
    if (LevelObjectManager* levels = LevelObjectManager::I()) levels->RequestNavMeshUpdate();
}

void LevelObject::DebugTestActivation(bool value, int level) {
    // With a removal level of 3, the object shows at level 2 and is hidden at 3.
    gameObject()->SetActive(value && (_disableOnLevel == 0 || level < _disableOnLevel));
}

}  // namespace shopvale

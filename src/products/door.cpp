/*
 * Swings doors with rotation tweens and ties groups of them to a trigger. While enabled, an Opener
 * listens to the trigger's enter and leave events and passes them on to its doors. Each door keeps
 * the handle of its latest swing so that the next one can replace it.
 */
#include "products/door.h"

#include "platform/engine.h"
#include "products/collider_triggerer.h"

namespace shopvale {

SV_REGISTER_COMPONENT(Door);
SV_REGISTER_COMPONENT(Opener);

void Door::RotateTo(float angle) {
    sv::Engine* engine = sv::Engine::Current();
    if (!engine) return;
    sv::TweenManager& tweens = engine->tweens();
    // Without this, an unfinished swing would keep writing the rotation alongside the new one.
    tweens.Kill(_rotation);
    sv::Transform* t = transform();
    // Quaternion tweens interpolate the short way round.
    _rotation = tweens.To(t->rotation(), sv::Quaternion::Euler(0, angle, 0), kSwingSeconds,
                          [t](sv::Quaternion q) { t->SetRotation(q); });
    // The setter holds a raw transform pointer, so the tween must not outlive the door.
    tweens.SetLink(_rotation, Id().Key());
}

void Door::OnDestroy() {
    if (sv::Engine* engine = sv::Engine::Current()) engine->tweens().Kill(_rotation);
    _rotation = {};
}

void Opener::OnEnable() {
    if (!_trigger) return;
    // Lambdas cannot be compared for removal, so the returned ids are kept for OnDisable.
    _enterListener = _trigger->TriggerEnterEvent().AddListener([this](IPlayer*) { Open(); });
    _leaveListener = _trigger->TriggerLeaveEvent().AddListener([this](IPlayer*) { Close(); });
}

void Opener::OnDisable() {
    if (!_trigger) return;
    _trigger->TriggerEnterEvent().RemoveListener(_enterListener);
    _trigger->TriggerLeaveEvent().RemoveListener(_leaveListener);
    _enterListener = {};
    _leaveListener = {};
}

void Opener::Open() {
    for (Door* door : openables)
        if (door) door->Open();
}

void Opener::Close() {
    for (Door* door : openables)
        if (door) door->Close();
}

}  // namespace shopvale

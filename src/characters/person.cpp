#include "characters/person.h"

#include <algorithm>
#include <cmath>

#include "services/sounds_manager.h"
#include "platform/engine.h"
#include "platform/time.h"

namespace shopvale {

SV_REGISTER_COMPONENT(Person);

Person::Person() = default;
Person::~Person() = default;

void Person::OnDestroy() {
    // The tween's callback captures this, so it must not outlive the person.
    if (sv::Engine* engine = sv::Engine::Current()) engine->tweens().Kill(_holdingTween);
    _holdingTween = {};
    // Uses the remembered collector rather than _col, which SetCollector may have changed since
    // the listener was added.
    if (HandsCollector* col = _listenedCol.Get())
        col->OnObjectsChange.RemoveListener(this, &Person::UpdateHoldingAnimation);
    _listenedCol.Reset();
}

sv::Vector3 Person::HoverAbove() const {
    return transform()->TransformPoint(_UIOffset);
}

void Person::OnValidateBase() {
    if (!_characterSkin) _characterSkin = GetComponentInChildren<CharacterSkin>(true);
    if (!_walkParticles) _walkParticles = GetComponentInChildren<WalkParticles>(true);
    if (!_audioSource) _audioSource = GetComponentInChildren<sv::AudioSource>(true);
}

void Person::BaseAnimationSetup() {
    // Must come before UpdateAnimations below; otherwise a respawned bot would measure the jump
    // from its old position as speed.
    _lastPosition = transform()->position();

    if (_animator) {
        _holdingLayerHash = _animator->GetLayerIndex(kHoldingLayer);
        ApplyHoldingWeight(_holdingObjectFloat);
    }

    // Listen to the carried stack once: a pooled bot sets up on every spawn, and its stack
    // must not call it once more per spawn.
    if (HandsCollector* old = _listenedCol.Get())
        old->OnObjectsChange.RemoveListener(this, &Person::UpdateHoldingAnimation);
    _listenedCol.Reset();
    if (_col) {
        _col->OnObjectsChange.AddListener(this, &Person::UpdateHoldingAnimation);
        _listenedCol = _col;
    }

    UpdateAnimations();
    // A bot still marked as holding from its previous spawn starts fading out here; for the rest
    // this does nothing.
    UpdateHoldingAnimation(0, 0);

    if (_characterSkin && _defaultSkin) _characterSkin->ApplyCostume(_defaultSkin);
}

// Reading consumes the change: a second call in the same frame returns zero, so call it, and
// SmoothChange, once per frame.
sv::Vector3 Person::GetPositionChange() {
    const sv::Vector3 now = transform()->position();
    const sv::Vector3 change = now - _lastPosition;
    _lastPosition = now;
    return change;
}

sv::Vector3 Person::SmoothChange() {
    const float dt = sv::Time::deltaTime();
    // At 24 per second and a 1/60 s frame, t is 0.4, so 40% of the gap closes. The clamp prevents
    // overshoot on frames longer than 1/24 s.
    const float t = sv::mathf::Clamp(_lerpValue * dt, 0, 1);
    // A frame of zero length divides 0 by 0: the smoothed velocity turns NaN, and the next
    // visible update (UpdateAnimations) puts it right.
    const sv::Vector3 velocity = GetPositionChange() / dt;
    _lastSmoothVector.x += (velocity.x - _lastSmoothVector.x) * t;
    _lastSmoothVector.y += (velocity.y - _lastSmoothVector.y) * t;
    _lastSmoothVector.z += (velocity.z - _lastSmoothVector.z) * t;
    return _lastSmoothVector * _lerpScale;
}

float Person::CurrentSpeed() const {
    // The scale is applied on reading; the stored vector stays unscaled. A steady 8 units per
    // second reads as 6 with the default 0.75.
    const float speed = _lastSmoothVector.Magnitude() * _lerpScale;
    return speed < kMinSpeed ? kMinSpeed : speed;  // NaN stays NaN
}

float Person::SpeedShare() const {
    const float share = CurrentSpeed() / _maxSpeed;
    return share < 0 ? 0 : share;
}

float Person::LerpSpeedShare() const {
    const float share = _lerpedCurrentSpeed / _maxSpeed;
    // A NaN fails the comparison and passes through, which the check in UpdateAnimations relies
    // on.
    return share < 0 ? 0 : share;
}

void Person::UpdateAnimations() {
    SmoothChange();
    const float dt = sv::Time::deltaTime();
    _lerpedCurrentSpeed += (CurrentSpeed() - _lerpedCurrentSpeed) * sv::mathf::Clamp(dt * 10, 0, 1);

    // Off-screen characters keep measuring but leave the animator and the dust alone.
    sv::SkinnedMeshRenderer* merged = _characterSkin ? _characterSkin->Merged() : nullptr;
    if (!merged || !merged->isVisible()) return;

    const float share = LerpSpeedShare();
    // Resets both smoothing stages, since a NaN left in either would spread back into the other
    // results. The animator keeps its last value for this frame.
    if (std::isnan(share)) {
        _lerpedCurrentSpeed = 0.1f;
        _lastSmoothVector = sv::Vector3::one();
    } else if (_animator) {
        _animator->SetFloat(kSpeedParameter, share);
    }

    if (_walkParticles) _walkParticles->UpdateEmission(LerpSpeedShare());
}

void Person::StepsSystem() {
    const float s = CurrentSpeed();
    // At speed 4 the trigger gains 2 per second, so the default 0.75 gives a step about every
    // 0.375 s; at speed 1, every 0.75 s.
    if (s > kStepSpeedThreshold) _stepTrigger += std::sqrt(s) * sv::Time::deltaTime();
    // Stopping partway through a stride plays one last step. The non-zero test keeps a standing
    // character silent afterwards.
    if (_stepTrigger >= _stepFrequency || (_stepTrigger != 0 && s <= kStepSpeedThreshold)) {
        _stepTrigger = 0;
        PlayStepSound();
    }
}

void Person::PlayStepSound() {
    if (!_audioSource) return;
    SoundsManager* sounds = SoundsManager::I();
    if (!sounds) return;  // no effects volume, no step clips: silent
    _audioSource->SetVolume(LerpSpeedShare() * sounds->SfxVolume());
    if (sv::AudioClip* clip = sounds->GetStepAudio()) {
        _audioSource->SetClip(clip);
        _audioSource->Play();
    }
}

void Person::ApplyHoldingWeight(float weight) {
    if (_animator && _holdingLayerHash >= 0) _animator->SetLayerWeight(_holdingLayerHash, weight);
}

void Person::UpdateHoldingAnimation(int count, int /*displayValue*/) {
    const bool holding = count > 0;
    // Only a change between empty and non-empty matters; going from 1 item to 2 must not restart
    // the fade.
    if (holding == _holdingObj) return;
    _holdingObj = holding;

    sv::Engine* engine = sv::Engine::Current();
    const float target = holding ? 1.0f : 0.0f;
    if (!engine) {  // no clock to fade with: go there at once
        _holdingObjectFloat = target;
        ApplyHoldingWeight(target);
        return;
    }
    sv::TweenManager& tweens = engine->tweens();
    // Two live tweens would both write the same weight. The new one starts from the current
    // weight, so a fade reversed at 0.4 continues from 0.4 without a jump.
    tweens.Kill(_holdingTween);
    _holdingTween =
        tweens.To(_holdingObjectFloat, target, _holdingTransitionDuration, [this](float v) {
            _holdingObjectFloat = v;
            ApplyHoldingWeight(v);
        });
    tweens.SetLink(_holdingTween, Id().Key());
}

}  // namespace shopvale

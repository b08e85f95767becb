// Person: the body every character shares — the player and every computer-driven character
// (shoppers, workers, thieves, guards). It owns the carried stack, measures how fast the
// character really moves from its position change (whatever moves it: physics for the player,
// the navigation agent for bots), drives the animator's "Speed" parameter and "Holding" layer
// weight from that, sounds footsteps at a rate that follows the speed, sets the dust emitter's
// rate, and is the hover anchor of world labels and the camera.
//
// Person has no per-frame callback of its own: the owner calls UpdateAnimations() and
// StepsSystem() once per frame (the player from its Update, a bot from its manager's tick), and
// BaseAnimationSetup() once at start (and on every spawn for pooled bots).
//
// Subclasses (Player, AIPerson) add their own fields after Person's in their Reflect:
//
//   static void Reflect(sv::FieldTable<Player>& t) {
//       ReflectPerson(t);
//       t.Field("_joystick", &Player::_joystick);
//   }
//
// Scene fields, in order: _maxSpeed, _characterSkin, _defaultSkin, _rb, _col, _animator,
// _holdingTransitionDuration, _lerpValue, _lerpScale, _center, _stepFrequency, _playHaptics,
// _walkParticles, _audioSource, _UIOffset.
#pragma once

#include <cmath>

#include "characters/character_skin.h"
#include "characters/skin_so.h"
#include "characters/walk_particles.h"
#include "core/interfaces.h"
#include "economy/character_body.h"
#include "platform/audio.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/reflect.h"
#include "platform/render/animator.h"
#include "platform/tween.h"
#include "products/hands_collector.h"

namespace shopvale {

class Person : public sv::Component, public IHoverable, public ICharacterBody {
    SV_COMPONENT(Person)
public:
    // Name of the animator's float parameter and carry layer.
    static constexpr const char* kSpeedParameter = "Speed";
    static constexpr const char* kHoldingLayer = "Holding";
    // Footsteps sound only above this speed (world units per second).
    static constexpr float kStepSpeedThreshold = 0.01f;
    // CurrentSpeed never answers less than this.
    static constexpr float kMinSpeed = 1e-7f;

    template <class T>
    static void ReflectPerson(sv::FieldTable<T>& t);
    static void Reflect(sv::FieldTable<Person>& t) { ReflectPerson(t); }

    Person();
    ~Person() override;

    // The owner drives the person; it has no per-frame callbacks.
    uint8_t Ticks() const override { return 0; }
    // Kills the running holding tween.
    void OnDestroy() override;

    // --- Virtual operations, in slot order ---------------------------------------------------
    // IHoverable
    sv::Transform* GetTransform() const override { return transform(); }
    sv::Vector3 HoverAbove() const override;  // _UIOffset through the character's transform
    sv::Vector3 UIOffset() const override { return _UIOffset; }
    // The body centre; the character's own transform when none is configured.
    sv::Transform* Center() const override { return _center ? _center : transform(); }
    // Fills _characterSkin, _walkParticles and _audioSource from the children when unset. The
    // game's own code never calls it while playing; tools and scene builders may.
    virtual void OnValidateBase();

    // --- Per character -----------------------------------------------------------------------
    // One-time set-up (per spawn for pooled bots): remembers the position, looks up the
    // "Holding" layer, listens to the carried stack, measures once, turns the carry pose off and
    // applies the default costume.
    void BaseAnimationSetup();
    // Per frame: measures the speed; while the merged skin is visible also writes "Speed" and
    // the dust rate.
    void UpdateAnimations();
    // Per frame: footsteps at a rate that follows the square root of the speed.
    void StepsSystem();
    // One footstep through the audio source, if there is one.
    void PlayStepSound();
    // Listener of the carried stack's OnObjectsChange(count, displayValue): fades the carry
    // layer in when the stack stops being empty and out when it empties.
    void UpdateHoldingAnimation(int count, int displayValue);

    // Measurement steps used by UpdateAnimations.
    sv::Vector3 GetPositionChange();
    sv::Vector3 SmoothChange();

    // --- Properties --------------------------------------------------------------------------
    // |smoothed velocity| x _lerpScale, never below 1e-7 (world units per second).
    float CurrentSpeed() const;
    // CurrentSpeed / _maxSpeed, floored at 0.
    float SpeedShare() const;
    // Second-stage smoothed speed / _maxSpeed, floored at 0.
    float LerpSpeedShare() const;

    CharacterSkin* Skin() const { return _characterSkin; }
    SkinCostumeSO* DefaultSkin() const { return _defaultSkin; }
    sv::Rigidbody* Rb() const { return _rb; }
    HandsCollector* Col() const { return _col; }
    sv::Animator* GetAnimator() const { return _animator; }
    int HoldingLayerHash() const { return _holdingLayerHash; }
    int SpeedHash() const { return _speedHash; }
    float MaxSpeed() const { return _maxSpeed; }

    // State read by tests and the debug overlay.
    float HoldingWeight() const { return _holdingObjectFloat; }
    bool IsHolding() const { return _holdingObj; }
    float LerpedCurrentSpeed() const { return _lerpedCurrentSpeed; }
    sv::Vector3 LastSmoothVector() const { return _lastSmoothVector; }
    float StepTrigger() const { return _stepTrigger; }
    float StepFrequency() const { return _stepFrequency; }
    float HoldingTransitionDuration() const { return _holdingTransitionDuration; }
    WalkParticles* Particles() const { return _walkParticles; }
    sv::AudioSource* Audio() const { return _audioSource; }

    // Wiring for code that builds characters (prefab builders, tests); the scene sets these.
    void SetSkin(CharacterSkin* skin) { _characterSkin = skin; }
    void SetDefaultSkin(SkinCostumeSO* costume) { _defaultSkin = costume; }
    void SetRigidbody(sv::Rigidbody* rb) { _rb = rb; }
    void SetCollector(HandsCollector* col) { _col = col; }
    void SetAnimator(sv::Animator* animator) { _animator = animator; }
    void SetCenter(sv::Transform* center) { _center = center; }
    void SetWalkParticles(WalkParticles* particles) { _walkParticles = particles; }
    void SetAudioSource(sv::AudioSource* source) { _audioSource = source; }
    void SetMaxSpeed(float speed) { _maxSpeed = speed; }

protected:
    float _maxSpeed = 8;  // world units per second that make a "Speed" of 1 [Limit: > 0]
    CharacterSkin* _characterSkin = nullptr;
    SkinCostumeSO* _defaultSkin = nullptr;
    sv::Rigidbody* _rb = nullptr;
    HandsCollector* _col = nullptr;
    sv::Animator* _animator = nullptr;
    int _holdingLayerHash = 0;
    int _speedHash = 0;                       // never assigned; kept for its property
    float _holdingTransitionDuration = 0.3f;  // seconds
    float _holdingObjectFloat = 0;            // current carry weight, 0..1
    sv::TweenHandle _holdingTween{};
    bool _holdingObj = false;
    float _lerpedCurrentSpeed = 0;
    sv::Vector3 _lastPosition{};
    sv::Vector3 _lastSmoothVector{};  // world units per second
    float _lerpValue = 24;            // per second
    float _lerpScale = 0.75f;
    sv::Transform* _center = nullptr;
    float _stepTrigger = 0;
    float _stepFrequency = 0.75f;
    bool _playHaptics = false;  // kept for the scene files; no haptics in this game
    WalkParticles* _walkParticles = nullptr;
    sv::AudioSource* _audioSource = nullptr;
    sv::Vector3 _UIOffset{0, 3, 0};

private:
    // Writes the carry weight to the animator's holding layer.
    void ApplyHoldingWeight(float weight);
    // The collector whose OnObjectsChange this person listens to (so a re-set-up does not
    // listen twice, and a changed _col is left cleanly).
    sv::Handle<HandsCollector> _listenedCol;
};

template <class T>
void Person::ReflectPerson(sv::FieldTable<T>& t) {
    t.Field("_maxSpeed", &Person::_maxSpeed);
    t.Field("_characterSkin", &Person::_characterSkin);
    t.Field("_defaultSkin", &Person::_defaultSkin);
    t.Field("_rb", &Person::_rb);
    t.Field("_col", &Person::_col);
    t.Field("_animator", &Person::_animator);
    t.Field("_holdingTransitionDuration", &Person::_holdingTransitionDuration);
    t.Field("_lerpValue", &Person::_lerpValue);
    t.Field("_lerpScale", &Person::_lerpScale);
    t.Field("_center", &Person::_center);
    t.Field("_stepFrequency", &Person::_stepFrequency);
    t.Field("_playHaptics", &Person::_playHaptics);
    t.Field("_walkParticles", &Person::_walkParticles);
    t.Field("_audioSource", &Person::_audioSource);
    t.Field("_UIOffset", &Person::_UIOffset);
}

}  // namespace shopvale

// Player: the character the person playing walks around the store.
//
// It moves by physics from PlayerControl's camera-relative move vector: each physics step the
// body's horizontal velocity is the input times the walking (5) or running (10) speed, its
// vertical velocity may only fall, and the whole is capped at _maxSpeed (8 by default, so a run
// is capped at 8 unless the player is configured faster). With no input for two steps in a row
// the body is left to physics. Each frame it turns toward the input and drives its animation.
//
// Run mode flips on each "Run" press while moving, and ends whenever the stick is let go.
// The interaction flags tell the zones which way products flow:
//   CollectingMode      the collect button is held: zones fill the player's hands
//   DroppingMode        from 0.5 s after the button is let go: the hands fill the zones
//   AutoCollectingMode  zones may also fill the hands without the button (settings toggle)
// Start puts the player in dropping mode after 0.5 s.
#pragma once

#include "characters/person.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/routine.h"
#include "products/player_interaction.h"

namespace shopvale {

class PlayerControl;

class Player : public Person, public IPlayer {
    SV_COMPONENT(Player)
public:
    static constexpr float kMoveThreshold = 0.01f;    // input shorter than this is standing
    static constexpr float kDropDelay = 0.5f;         // seconds from release to dropping mode
    static constexpr float kRotationExponent = 0.4f;  // turning rate follows |input|^0.4

    // Scene fields: those of Person, then _moveSpeed, _runSpeed, _rotationSpeed,
    // AutoCollectingMode.
    static void Reflect(sv::FieldTable<Player>& t) {
        ReflectPerson(t);
        t.Field("_moveSpeed", &Player::_moveSpeed);
        t.Field("_runSpeed", &Player::_runSpeed);
        t.Field("_rotationSpeed", &Player::_rotationSpeed);
        t.Field("AutoCollectingMode", &Player::AutoCollectingMode);
    }

    // Listens to PlayerControl, sets up the body, starts in dropping mode (after 0.5 s), hands
    // its carried stack to PlayerManager, has the cameras follow it and merges its skin.
    void Start() override;
    void Update() override;       // animation and turning
    void FixedUpdate() override;  // velocity from input
    void OnDestroy() override;
    uint8_t Ticks() const override { return kUpdate | kFixedUpdate; }

    // Listeners of PlayerControl's events.
    void ApplyMove(sv::Vector3 v);
    void ApplyCollecting(bool collect);
    void ToggleRun();
    void ToggleAutoCollecting(bool value) { AutoCollectingMode = value; }

    // Running speed while running, else walking speed (units per second).
    float GetSpeed() const { return _running ? _runSpeed : _moveSpeed; }
    // IPlayer: what the pick-up zones read.
    HandsCollector* PlayerHands() const override { return Col(); }
    bool CollectingMode() const override { return _collectingMode; }
    bool DroppingMode() const override { return _droppingMode; }
    bool IsAutoCollecting() const override { return AutoCollectingMode; }
    // PlayerControl's InputVector (zero without a controller).
    sv::Vector3 MoveInput() const override;

    bool Running() const { return _running; }
    sv::Vector3 InputVector() const { return _inputVector; }
    sv::Vector3 LastInput() const { return lastInput; }
    float MoveSpeed() const { return _moveSpeed; }
    float RunSpeed() const { return _runSpeed; }
    float RotationSpeed() const { return _rotationSpeed; }

    // Set by the settings toggle; the pick-up zones read it.
    bool AutoCollectingMode = true;
    // Input used by the previous physics step.
    sv::Vector3 lastInput{};

protected:
    float _moveSpeed = 5;  // units per second [Limit: >= 0]
    float _runSpeed = 10;  // units per second [Limit: >= 0]
    bool _running = false;
    float _rotationSpeed = 1;  // turning rate factor [Limit: >= 0]
    sv::Vector3 _inputVector{};
    bool _collectingMode = false;
    bool _droppingMode = false;

private:
    sv::Routine ApplyCollectingRoutine(bool collect);
    void Unsubscribe();

    sv::Handle<PlayerControl> _control;  // the controller listened to
};

}  // namespace shopvale

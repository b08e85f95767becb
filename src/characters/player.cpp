#include "characters/player.h"

#include <algorithm>
#include <cmath>

#include "characters/player_control.h"
#include "services/camera_manager.h"
#include "economy/player_manager.h"
#include "platform/log.h"
#include "platform/time.h"

namespace shopvale {

SV_REGISTER_COMPONENT(Player);

void Player::Start() {
    if (PlayerControl* control = PlayerControl::I()) {
        control->move.AddListener(this, &Player::ApplyMove);
        control->collect.AddListener(this, &Player::ApplyCollecting);
        control->run.AddListener(this, &Player::ToggleRun);
        _control = control;
    } else {
        sv::Log::Warn("Player: no PlayerControl is registered; the player cannot be moved");
    }
    BaseAnimationSetup();
    ApplyCollecting(false);
    if (PlayerManager* money = PlayerManager::I()) money->SetPlayerHands(Col());
    if (CameraManager* cameras = CameraManager::I()) cameras->SetMainCameraPlayer(this);
    if (CharacterSkin* skin = Skin()) skin->MergeMesh();
}

void Player::OnDestroy() {
    Unsubscribe();
    Person::OnDestroy();
}

void Player::Unsubscribe() {
    if (PlayerControl* control = _control.Get()) {
        control->move.RemoveListener(this, &Player::ApplyMove);
        control->collect.RemoveListener(this, &Player::ApplyCollecting);
        control->run.RemoveListener(this, &Player::ToggleRun);
    }
    _control.Reset();
}

sv::Vector3 Player::MoveInput() const {
    const PlayerControl* control = PlayerControl::I();
    return control ? control->InputVector() : sv::Vector3{};
}

void Player::ApplyMove(sv::Vector3 v) {
    _inputVector = v;
    if (v.Magnitude() < kMoveThreshold) _running = false;  // letting go of the stick ends a run
}

void Player::ToggleRun() {
    if (lastInput.Magnitude() < kMoveThreshold) return;  // no switching while standing
    _running = !_running;
}

void Player::ApplyCollecting(bool collect) {
    sv::StartRoutine(this, ApplyCollectingRoutine(collect));
}

sv::Routine Player::ApplyCollectingRoutine(bool collect) {
    if (collect) {
        _collectingMode = true;
        _droppingMode = false;
        co_return;
    }
    _collectingMode = false;
    // Not cancelled by a later press: a press within the wait leaves both flags on until the
    // next release, and the zones give collecting the precedence.
    co_await sv::WaitSeconds(kDropDelay);
    _droppingMode = true;
}

void Player::Update() {
    UpdateAnimations();
    StepsSystem();
    const float m = _inputVector.Magnitude();
    if (m > kMoveThreshold) {
        const sv::Quaternion target =
            sv::Quaternion::LookRotation(_inputVector.Normalized(), sv::Vector3::up());
        const float t = sv::Time::deltaTime() * _rotationSpeed * std::pow(m, kRotationExponent);
        transform()->SetRotation(sv::Quaternion::Lerp(transform()->rotation(), target, t));
    }
}

void Player::FixedUpdate() {
    // No input now and none last step: physics keeps the body's own velocity.
    if (_inputVector.SqrMagnitude() < 1e-10f && lastInput.SqrMagnitude() < 1e-10f) return;
    lastInput = _inputVector;
    sv::Rigidbody* rb = Rb();
    if (!rb) return;
    const float s = GetSpeed();
    // Horizontal velocity comes only from input; vertical velocity may only fall.
    sv::Vector3 v{s * _inputVector.x, std::min(rb->velocity().y, 0.0f), s * _inputVector.z};
    const float cap = MaxSpeed();
    if (v.SqrMagnitude() > cap * cap) v = v.Normalized() * cap;
    rb->SetVelocity(v);
}

}  // namespace shopvale

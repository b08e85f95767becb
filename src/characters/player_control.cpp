#include "characters/player_control.h"

#include <cmath>

#include "services/camera_manager.h"
#include "platform/render/camera.h"

namespace shopvale {

SV_REGISTER_COMPONENT(PlayerControl);

PlayerControl::PlayerControl() = default;
PlayerControl::~PlayerControl() = default;

void PlayerControl::Awake() {
    _playerInputActions = std::make_unique<PlayerInputActions>();
    PlayerInputActions& a = *_playerInputActions;
    // With an unusable definition the action accessors answer nullptr, so the subscriptions below
    // would dereference null.
    if (!a.valid()) return;
    a.Move()->started.AddListener(this, &PlayerControl::Move);
    a.Move()->performed.AddListener(this, &PlayerControl::Move);
    // The cancel brings the released stick's value; without it the last vector would stay in
    // force.
    a.Move()->canceled.AddListener(this, &PlayerControl::Move);
    a.CollectObjects()->performed.AddListener(this, &PlayerControl::ToggleCollectingMode);
    a.CollectObjects()->canceled.AddListener(this, &PlayerControl::ToggleCollectingMode);
    a.Run()->performed.AddListener(this, &PlayerControl::ToggleRunMode);
    a.Run()->canceled.AddListener(this, &PlayerControl::ToggleRunMode);
}

void PlayerControl::OnEnable() {
    if (_playerInputActions) _playerInputActions->Enable();
}

void PlayerControl::OnDisable() {
    // Disabling cancels a held Move, which still tells the player to stop; the cameras are left
    // alone then (on a scene unload they may be gone already).
    _disabling = true;
    // Move is called from inside Disable, so the flag must be raised before this call and lowered
    // after it.
    if (_playerInputActions) _playerInputActions->Disable();
    _disabling = false;
}

void PlayerControl::OnDestroy() {
    _playerInputActions.reset();
}

sv::Vector3 PlayerControl::CameraRelative(sv::Vector2 input, float yawDegrees) {
    // At yaw 0 the input (0.6, 0.8) gives (0.6, 0, 0.8). Turning about the vertical axis keeps y
    // at 0 and the length unchanged.
    return sv::Quaternion::AngleAxis(yawDegrees, sv::Vector3::up()) *
           sv::Vector3{input.x, 0, input.y};
}

float PlayerControl::CameraYaw() const {
    // The camera manager's rendering camera, else the render world's main camera.
    const sv::Camera* camera = nullptr;
    if (const CameraManager* cameras = CameraManager::I()) camera = cameras->Main();
    if (!camera) camera = sv::Camera::main();
    return camera ? camera->transform()->eulerAngles().y : 0.0f;
}

void PlayerControl::Move(const InputContext& context) {
    _inputVector2 = context.ReadValue<sv::Vector2>();
    float yaw = 0;
    if (!_disabling) {
        // Any movement ends a focus shot.
        if (CameraManager* cameras = CameraManager::I())
            cameras->SetActiveCamera(CameraManager::CameraState::Main);
        // The heading is sampled once per notification, so the stored vector does not follow a
        // camera that turns between two of them.
        yaw = CameraYaw();
    }
    _inputVector = CameraRelative(_inputVector2, yaw);
    move.Invoke(_inputVector);
}

void PlayerControl::ToggleCollectingMode(const InputContext& context) {
    if (context.performed()) {
        collect.Invoke(true);
    } else if (context.canceled()) {
        collect.Invoke(false);
    }
}

void PlayerControl::ToggleRunMode(const InputContext& context) {
    // Releases arrive here too but are ignored; otherwise one press and release would flip the run
    // state twice.
    if (context.performed()) run.Invoke();
}

}  // namespace shopvale

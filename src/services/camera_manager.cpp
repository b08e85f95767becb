#include "services/camera_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/math.h"
#include "platform/render/camera.h"
#include "platform/render/virtual_camera.h"

namespace shopvale {

SV_REGISTER_COMPONENT(CameraManager);

void CameraManager::Reflect(sv::FieldTable<CameraManager>& t) {
    t.Enum("_currentState", &CameraManager::_currentState, {"Main", "Focus", "FocusNotPlayer"});
    t.Field("_mainCamera", &CameraManager::_mainCamera);
    t.Field("_cameraAnimator", &CameraManager::_cameraAnimator);
    t.Field("_mainVirtualCamera", &CameraManager::_mainVirtualCamera);
    t.Field("_closeVirtualCamera", &CameraManager::_closeVirtualCamera);
    t.Field("_notPlayerVirtualCamera", &CameraManager::_notPlayerVirtualCamera);
    t.Field("uFOV", &CameraManager::uFOV);
    t.Field("targetAR", &CameraManager::targetAR);
}

namespace {

const char* StateName(CameraManager::CameraState state) {
    switch (state) {
        case CameraManager::CameraState::Main:
            return "Main";
        case CameraManager::CameraState::Focus:
            return "Focus";
        case CameraManager::CameraState::FocusNotPlayer:
            return "FocusNotPlayer";
    }
    return nullptr;
}

void Aim(sv::VirtualCamera* camera, sv::Transform* target) {
    if (!camera || !target) return;
    camera->SetFollow(target);
    camera->SetLookAt(target);
}

}  // namespace

void CameraManager::SetActiveCamera(CameraState state) {
    if (state == _currentState) return;
    _currentState = state;
    const char* name = StateName(state);
    if (name && _cameraAnimator) _cameraAnimator->Play(name);
}

IHoverable* CameraManager::Player() const {
    return _playerObject ? _player : nullptr;
}

void CameraManager::SetCameraFollowObject(IHoverable* hoverable) {
    if (!hoverable) hoverable = Player();
    if (!hoverable) return;
    Aim(_notPlayerVirtualCamera, hoverable->Center());
}

void CameraManager::SetMainCameraPlayer(IHoverable* player) {
    if (!player) return;
    _player = player;
    sv::Transform* t = player->GetTransform();
    _playerObject = t ? t->gameObject() : nullptr;
    sv::Transform* centre = player->Center();
    Aim(_mainVirtualCamera, centre);
    Aim(_closeVirtualCamera, centre);
}

float CameraManager::CalcVertivalFOV(float hFOVInDeg, float aR) {
    _lastUniversalFOV = hFOVInDeg;
    _lastAR = aR;
    _lastTargetAR = targetAR;
    const float halfWidth = std::tan(hFOVInDeg * 0.5f * sv::mathf::kDeg2Rad);
    return 2.0f * std::atan(halfWidth / std::min(aR, targetAR)) * sv::mathf::kRad2Deg;
}

void CameraManager::Update() {
    if (!_mainCamera || !_mainVirtualCamera) return;
    const float aspect = _mainCamera->aspect();
    if (aspect == _lastAR && uFOV == _lastUniversalFOV && targetAR == _lastTargetAR) return;
    _mainVirtualCamera->SetFieldOfView(CalcVertivalFOV(uFOV, aspect));
}

}  // namespace shopvale

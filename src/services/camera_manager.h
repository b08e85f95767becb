// CameraManager: the three camera set-ups of the store and the field of view that suits the
// screen.
//
//   Main            follows the player from above (the player's movement switches to it)
//   Focus           a closer look at the player (menus, the worker panel)
//   FocusNotPlayer  a look at some other object (the tutorial, the worker panel)
//
// The set-ups are virtual cameras; the camera animator (a CameraStateDriver whose states are
// named "Main", "Focus" and "FocusNotPlayer") makes one of them live and the main camera's brain
// blends to it. The main set-up's vertical field of view keeps a horizontal view of uFOV degrees
// on screens narrower than targetAR and the view it has at targetAR on wider ones; it is
// recomputed whenever the aspect ratio, uFOV or targetAR changes.
#pragma once

#include <cstdint>

#include "core/interfaces.h"
#include "core/singleton.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace sv {
class Camera;
class CameraStateDriver;
class VirtualCamera;
}  // namespace sv

namespace shopvale {

class CameraManager : public Singleton<CameraManager> {
    SV_COMPONENT(CameraManager)
public:
    enum class CameraState : int32_t { Main = 0, Focus = 1, FocusNotPlayer = 2 };

    static void Reflect(sv::FieldTable<CameraManager>& t);

    // Switches set-up; the same state again changes nothing.
    void SetActiveCamera(CameraState state);
    // Aims the not-player camera at `hoverable`'s Center (the player's when nullptr).
    void SetCameraFollowObject(IHoverable* hoverable);
    // Aims the main and close cameras at the player's Center and remembers the player.
    void SetMainCameraPlayer(IHoverable* player);
    // Vertical field of view (degrees) for a horizontal one of hFOVInDeg at aspect ratio aR,
    // holding the horizontal view only up to targetAR. Records its inputs.
    float CalcVertivalFOV(float hFOVInDeg, float aR);

    CameraState CurrentState() const { return _currentState; }
    sv::Camera* Main() const { return _mainCamera; }
    sv::CameraStateDriver* CameraAnimator() const { return _cameraAnimator; }
    sv::VirtualCamera* MainVirtualCamera() const { return _mainVirtualCamera; }
    sv::VirtualCamera* CloseVirtualCamera() const { return _closeVirtualCamera; }
    sv::VirtualCamera* NotPlayerVirtualCamera() const { return _notPlayerVirtualCamera; }
    // The player handed over by SetMainCameraPlayer, while its object lives.
    IHoverable* Player() const;

    float uFOV = 120;
    float targetAR = 0.66f;

    void Update() override;
    uint8_t Ticks() const override { return kUpdate; }

private:
    CameraState _currentState = CameraState::Focus;
    sv::Camera* _mainCamera = nullptr;
    sv::CameraStateDriver* _cameraAnimator = nullptr;
    sv::VirtualCamera* _mainVirtualCamera = nullptr;
    sv::VirtualCamera* _closeVirtualCamera = nullptr;
    sv::VirtualCamera* _notPlayerVirtualCamera = nullptr;
    float _lastUniversalFOV = 0;
    float _lastAR = 0;
    float _lastTargetAR = 0;

    IHoverable* _player = nullptr;
    sv::Handle<sv::GameObject> _playerObject;  // notices when the player is deleted
};

}  // namespace shopvale

// PlayerControl: turns the player's input actions into the game's movement events.
//
//   move(vector3)   every start, change and cancel of "Move": the stick or keys turned by the
//                   main camera's heading into a world vector on the ground (length 0..1);
//                   each also switches the camera manager to its main set-up
//   collect(bool)   true when "CollectObjects" has been held 0.05 s, false when it is let go
//   run()           each press of "Run"
//   drop(bool)      declared for listeners; never raised
//
// It owns the action map (built when it wakes, enabled while it is enabled) and keeps the latest
// world vector in InputVector for the pick-up zones, which count standing time only while the
// player is not pushing the stick. A singleton: the bootstrap registers it.
#pragma once

#include <memory>

#include "characters/player_input_actions.h"
#include "core/singleton.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/reflect.h"

namespace shopvale {

class PlayerControl : public Singleton<PlayerControl> {
    SV_COMPONENT(PlayerControl)
public:
    static void Reflect(sv::FieldTable<PlayerControl>& t) {}

    PlayerControl();
    ~PlayerControl() override;

    // Builds the action map and listens to Move, CollectObjects and Run.
    void Awake() override;
    void OnEnable() override;   // enables every action
    void OnDisable() override;  // disables them (an action in progress is cancelled)
    void OnDestroy() override;
    uint8_t Ticks() const override { return 0; }

    // The camera-relative world vector of the latest "Move" notification.
    sv::Vector3 InputVector() const { return _inputVector; }
    // The raw "Move" value of that notification.
    sv::Vector2 RawInput() const { return _inputVector2; }
    PlayerInputActions* Actions() const { return _playerInputActions.get(); }

    // (x, 0, y) turned by `yawDegrees` about the up axis: the stick's forward becomes the
    // camera's forward on the ground.
    static sv::Vector3 CameraRelative(sv::Vector2 input, float yawDegrees);
    // The main camera's heading: its Euler y angle in degrees (0..360), 0 without a camera.
    // The camera is the camera manager's, else the render world's main camera.
    float CameraYaw() const;

    sv::Event<sv::Vector3> move;
    sv::Event<bool> collect;
    sv::Event<bool> drop;
    sv::Event<> run;

private:
    void Move(const InputContext& context);
    void ToggleCollectingMode(const InputContext& context);
    void ToggleRunMode(const InputContext& context);

    std::unique_ptr<PlayerInputActions> _playerInputActions;
    sv::Vector2 _inputVector2{};
    sv::Vector3 _inputVector{};
    bool _disabling = false;  // inside OnDisable: the cancelled Move needs no camera
};

}  // namespace shopvale

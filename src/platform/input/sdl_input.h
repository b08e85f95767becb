// The windowed input backend: turns SDL events into device values of an InputSystem.
//
//   keyboard       SDL key events by scancode (layout-independent WASD); repeats ignored; every
//                  key is let go when the window loses focus
//   controllers    SDL_GameController: plugged in and out at run time, sticks (y flipped to up),
//                  buttons by position (A = buttonSouth), triggers
//   floating stick left mouse button or one finger on the free screen (not over a UI panel);
//                  mouse events that SDL makes up from touches are skipped
//
// The window hands each event over (Window::SetEventHook); the backend never polls SDL itself.
// The floating stick is drawn with DrawFloatingJoystick (joystick_view.h) inside the window's
// frame.
#pragma once

#include <cstdint>

#include "platform/math.h"

union SDL_Event;

namespace sv {

class InputSystem;

class SdlInputBackend {
public:
    // Starts SDL's game-controller subsystem (controllers already plugged in arrive as events).
    explicit SdlInputBackend(InputSystem& input);
    ~SdlInputBackend();  // closes the controllers and releases the subsystem
    SdlInputBackend(const SdlInputBackend&) = delete;
    SdlInputBackend& operator=(const SdlInputBackend&) = delete;

    void HandleEvent(const SDL_Event& e);

    // True when ImGui wants the pointer: a press there does not grab the floating stick.
    // Read from the ImGui context when one is current.
    static bool UiWantsPointer();
    // Also true when a press at `windowPoint` (window coordinates of `windowId`) lands on a
    // screen-UI control (a button, a slider, a panel's card): dragging a volume slider or holding
    // a pay button must not walk the player.
    static bool UiWantsPointer(Vector2 windowPoint, uint32_t windowId);

private:
    void OpenController(int deviceIndex);
    void CloseController(int32_t instanceId);

    InputSystem& input_;
    bool controllersUp_ = false;
    int64_t stickFinger_ = 0;  // the finger holding the floating stick, while stickByFinger_
    bool stickByFinger_ = false;
    bool stickByMouse_ = false;
};

}  // namespace sv

// Input devices: where control values come from. Actions never talk to SDL; they read control
// values from the devices the InputSystem holds, and every device is fed the same way — by
// setting control values — whether the values come from SDL events (Keyboard, Gamepad), from the
// mouse or a finger on the screen (FloatingJoystick) or from a test or the autopilot
// (ScriptedInputDevice).
//
// Sections: 1. InputDevice  2. Keyboard  3. Gamepad  4. FloatingJoystick  5. ScriptedInputDevice
//
// Quick taps are never lost: a button that goes down and up again between two input updates stays
// down until the next update has seen it, and is released right after that update.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/input/input_controls.h"
#include "platform/math.h"

namespace sv {

class InputSystem;

// ---------------------------------------------------------------------------------------------
// 1. InputDevice — a set of controls with current values.
// ---------------------------------------------------------------------------------------------

using ControlSet = std::bitset<kControlCount>;

class InputDevice {
public:
    virtual ~InputDevice() = default;
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    // Unique for the life of the program (never reused), so it can name a device in filters.
    uint32_t id() const { return id_; }
    const std::string& name() const { return name_; }

    // Whether this device drives the control (a keyboard has no leftStick).
    bool Has(ControlId control) const { return controls_[control]; }
    // Current value: buttons and axes in x (0..1), sticks as a vector of length 0..1.
    // Zero for controls the device does not have.
    Vector2 Read(ControlId control) const { return values_[control]; }
    // Sets every control back to rest at once (focus loss, unplug, test reset).
    void ResetAll();

protected:
    InputDevice(std::string name, const ControlSet& controls);
    // Records a new value. A button press that is released before the next input update keeps
    // the button down until that update has run (see FinishUpdate).
    void SetControl(ControlId control, Vector2 value);

private:
    friend class InputSystem;
    // Called by the InputSystem after every action update: applies deferred releases.
    void FinishUpdate();

    uint32_t id_;
    std::string name_;
    ControlSet controls_;
    ControlSet pressedSinceUpdate_;
    ControlSet releaseDeferred_;
    std::array<Vector2, kControlCount> values_{};
    std::array<Vector2, kControlCount> deferred_{};
};

// ---------------------------------------------------------------------------------------------
// 2. Keyboard — fed from SDL key events (by scancode, so WASD sits where it should on any layout).
// ---------------------------------------------------------------------------------------------

class Keyboard final : public InputDevice {
public:
    Keyboard();
    // Also keeps the either-side keys (Shift, Ctrl, Alt) in step with their left/right keys.
    void SetKey(Key key, bool down);
    bool IsDown(Key key) const { return Read(ControlOf(key)).x >= kDefaultPressPoint; }
    // Every key up at once, without tap latching (the window lost focus).
    void ReleaseAll();

private:
    std::bitset<kKeyCount> down_;  // the physical state, before tap latching
};

// ---------------------------------------------------------------------------------------------
// 3. Gamepad — one game controller, fed from SDL_GameController events.
//
// Sticks go through a radial dead zone: raw lengths below `min` read 0, lengths from min to max
// are rescaled to 0..1, lengths above max read 1; the direction is kept. This hides the rest
// noise and the corner overshoot of real sticks.
// ---------------------------------------------------------------------------------------------

struct StickDeadZone {
    float min = 0.125f;  // [Limit: 0 <= min < max]
    float max = 0.925f;  // [Limit: min < max <= 1]
};

// The dead-zone processor on its own: raw stick (each axis -1..1, +y up) -> value, length 0..1.
Vector2 ApplyStickDeadZone(Vector2 raw, StickDeadZone zone);

class Gamepad final : public InputDevice {
public:
    // `instanceId` is the backend's id for the pad (SDL joystick instance id), unique while it
    // is plugged in.
    Gamepad(int32_t instanceId, std::string name, StickDeadZone deadZone = {});

    int32_t instanceId() const { return instanceId_; }
    StickDeadZone deadZone() const { return deadZone_; }

    // Raw stick position, each axis -1..1 with +x right and +y UP (SDL's y points down; the
    // backend flips it). The control reads the dead-zoned value.
    void SetStick(GamepadControl stick, Vector2 raw);
    Vector2 RawStick(GamepadControl stick) const;
    void SetButton(GamepadControl button, bool down);
    void SetTrigger(GamepadControl trigger, float value01);

    // Backend handle (the SDL_GameController*), opaque to everyone else.
    void* nativeHandle = nullptr;

private:
    int32_t instanceId_;
    StickDeadZone deadZone_;
    Vector2 rawLeft_{}, rawRight_{};
};

// ---------------------------------------------------------------------------------------------
// 4. FloatingJoystick — the on-screen stick for mouse and touch.
//
// A press anywhere on the free screen (not on a UI panel) puts the stick's centre under the
// pointer; dragging away from it by d screen points gives a vector along the drag of length
// d / radius, clamped to 1 (with a small dead zone near the centre, rescaled so the stick still
// reaches 1 at the rim). Release returns it to zero and hides it.
//
// It drives "<Gamepad>/leftStick" as a virtual controller, so every action bound to the left
// stick ("Move") follows it without bindings of its own. It is not dead-zoned a second time.
// Coordinates are window points, y down (as SDL mouse events and ImGui use them).
// ---------------------------------------------------------------------------------------------

struct FloatingJoystickSettings {
    float radius = 80.0f;   // drag distance for a full-length vector, points [Limit: > 0]
    float deadZone = 0.1f;  // fraction of the radius that reads zero [Limit: 0 <= x < 1]
};

class FloatingJoystick final : public InputDevice {
public:
    explicit FloatingJoystick(FloatingJoystickSettings settings = {});

    // A press at `screen`. Ignored (returns false) when the UI wants the pointer or the stick is
    // already held by an earlier press.
    bool PointerDown(Vector2 screen, bool uiWantsPointer);
    // Pointer moved; only matters while the stick is held.
    void PointerMove(Vector2 screen);
    // The holding press ended: back to zero.
    void PointerUp();

    bool active() const { return active_; }
    Vector2 centre() const { return centre_; }
    // Where the knob is drawn: the pointer, pulled back onto the rim when it is beyond it.
    Vector2 knob() const { return knob_; }
    Vector2 value() const { return Read(ControlOf(GamepadControl::LeftStick)); }
    const FloatingJoystickSettings& settings() const { return settings_; }

    // The mapping on its own: a drag in screen points (y down) -> stick value (y up), length <= 1.
    static Vector2 DragToValue(Vector2 drag, const FloatingJoystickSettings& settings);

private:
    FloatingJoystickSettings settings_;
    bool active_ = false;
    Vector2 centre_{};
    Vector2 knob_{};
};

// ---------------------------------------------------------------------------------------------
// 5. ScriptedInputDevice — sets control values by path, for tests and the autopilot.
//
//     scripted.Set("<Keyboard>/e", 1);                    // hold E
//     scripted.SetVector("<Gamepad>/leftStick", {0, 1});  // push the stick forward
//
// It has every control of every layout; its values reach actions through the same reads as a
// real keyboard's or controller's. Values are used as given (no dead zone), clamped to 0..1
// for buttons and axes and to length 1 for sticks.
//
// It also has a pointer, the scripted twin of the mouse on the screen UI:
//
//     scripted.PointerDown({640, 600});  // finger on the button at that screen point
//     scripted.PointerUp({640, 600});    // ... and off again (a tap, even within one frame)
//
// Presses and releases queue up (at most kMaxPointerEvents between two frames) and the screen
// UI takes them at the next frame's BeforeUpdate, exactly where it delivers the mouse's.
// Points are screen pixels, y down, as the UI's rectangles are.
// ---------------------------------------------------------------------------------------------

class ScriptedInputDevice final : public InputDevice {
public:
    struct PointerEvent {
        Vector2 position;
        bool down;
    };
    static constexpr int kMaxPointerEvents = 8;

    ScriptedInputDevice();

    // A button or axis. False (and a warning) for an unknown path or a stick.
    bool Set(std::string_view path, float value);
    // A stick. False (and a warning) for an unknown path or a button.
    bool SetVector(std::string_view path, Vector2 value);
    bool Press(std::string_view path) { return Set(path, 1); }
    bool Release(std::string_view path) { return Set(path, 0); }

    void Set(ControlId control, float value);
    void SetVector(ControlId control, Vector2 value);

    // The pointer. False (and a warning) when the queue is full; the event is dropped.
    bool PointerDown(Vector2 screen);
    bool PointerUp(Vector2 screen);
    // Down after the last queued event (the finger is on the screen).
    bool pointerHeld() const { return pointerHeld_; }
    // Screen UI use: moves up to `capacity` queued events into `out`, oldest first; their count.
    int TakePointerEvents(PointerEvent* out, int capacity);
    // Forgets what is queued (a scene is unloading); the pointer counts as lifted.
    void DropPointerEvents();

private:
    bool QueuePointer(Vector2 screen, bool down);

    PointerEvent pointer_[kMaxPointerEvents] = {};
    int pointerCount_ = 0;
    bool pointerHeld_ = false;
};

}  // namespace sv

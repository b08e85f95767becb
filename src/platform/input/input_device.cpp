/*
 * Turns key, stick, trigger and pointer input into one stored value per control. The device
 * classes shape their raw input first and then pass it to SetControl, which may hold a release
 * back so that a short tap is not lost. FinishUpdate must therefore run after the values have been
 * read for an update, as it applies the held releases and starts a new interval. The scripted
 * device also keeps a queue of pointer events, which is drained separately from the control
 * values.
 */
#include "platform/input/input_device.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace sv {
namespace {

// Ids start at 1 and rise by one for each device constructed. The counter has no lock, so devices
// must not be constructed on several threads at once.
uint32_t NextDeviceId() {
    static uint32_t last = 0;
    return ++last;
}

ControlSet LayoutControls(InputLayout layout) {
    ControlSet set;
    const auto all = AllControls();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].layout == layout) set.set(i);
    return set;
}

ControlSet OnlyControl(ControlId id) {
    ControlSet set;
    set.set(id);
    return set;
}

// Shortens a vector without turning it: (3, 4) with a limit of 1 has length 5 and becomes (0.6,
// 0.8).
Vector2 ClampLength(Vector2 v, float maxLength) {
    const float m = v.Magnitude();
    if (m <= maxLength || m == 0) return v;
    return v * (maxLength / m);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// InputDevice
// ---------------------------------------------------------------------------------------------

InputDevice::InputDevice(std::string name, const ControlSet& controls)
    : id_(NextDeviceId()), name_(std::move(name)), controls_(controls) {}

// A control the device does not have is ignored, but the id itself must be below kControlCount
// because it indexes the set directly.
void InputDevice::SetControl(ControlId control, Vector2 value) {
    if (!controls_[control]) return;
    // Sticks have no press to preserve, so the latest value simply wins.
    if (ControlInfoOf(control).kind == ControlKind::Stick) {
        values_[control] = value;
        return;
    }
    // Compares with the visible value, which still reads as pressed while a release is held back.
    const bool wasDown = values_[control].x >= kDefaultPressPoint;
    const bool nowDown = value.x >= kDefaultPressPoint;
    if (!wasDown && nowDown) {
        pressedSinceUpdate_.set(control);
    } else if (wasDown && !nowDown && pressedSinceUpdate_[control]) {
        // Pressed and released between two updates: let the next update see the press.
        deferred_[control] = value;
        // For a button going 0, 1, 0 within one interval, values_ stays at 1 and the final 0 waits
        // in deferred_ until FinishUpdate. A trigger going 0, 0.8, 0.3 likewise shows 0.8 first
        // and 0.3 afterwards.
        releaseDeferred_.set(control);
        return;
    }
    // A newer value cancels a waiting release; otherwise press, release, press in one interval
    // would end as released while the button is still down.
    releaseDeferred_.reset(control);
    values_[control] = value;
}

// Calling this before the values are read would wipe out the very presses SetControl held back.
// Once the press marks are cleared, a later release takes effect at once.
void InputDevice::FinishUpdate() {
    if (releaseDeferred_.any()) {
        for (size_t i = 0; i < kControlCount; ++i)
            if (releaseDeferred_[i]) values_[i] = deferred_[i];
        releaseDeferred_.reset();
    }
    pressedSinceUpdate_.reset();
}

// Writes the arrays directly instead of going through SetControl, so a fresh press is dropped too
// and no held release can surface later.
void InputDevice::ResetAll() {
    values_.fill(Vector2{});
    deferred_.fill(Vector2{});
    pressedSinceUpdate_.reset();
    releaseDeferred_.reset();
}

// ---------------------------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------------------------

Keyboard::Keyboard() : InputDevice("Keyboard", LayoutControls(InputLayout::Keyboard)) {}

void Keyboard::SetKey(Key key, bool down) {
    if (key >= Key::Count) return;
    down_[size_t(key)] = down;
    SetControl(ControlOf(key), {down ? 1.0f : 0.0f, 0});
    // The combined key follows the OR of both sides and is written only when that changes. With
    // both Shift keys down, letting go of the left one leaves Shift at 1; letting go of the right
    // one then sends 0.
    auto either = [this](Key both, Key left, Key right) {
        const bool any = down_[size_t(left)] || down_[size_t(right)];
        if (down_[size_t(both)] != any) {
            down_[size_t(both)] = any;
            SetControl(ControlOf(both), {any ? 1.0f : 0.0f, 0});
        }
    };
    switch (key) {
        case Key::LeftShift:
        case Key::RightShift:
            either(Key::Shift, Key::LeftShift, Key::RightShift);
            break;
        case Key::LeftCtrl:
        case Key::RightCtrl:
            either(Key::Ctrl, Key::LeftCtrl, Key::RightCtrl);
            break;
        case Key::LeftAlt:
        case Key::RightAlt:
            either(Key::Alt, Key::LeftAlt, Key::RightAlt);
            break;
        default:
            break;
    }
}

// down_ has to be cleared along with the values. A left Shift still marked there would keep the
// combined key down after the next right Shift event.
void Keyboard::ReleaseAll() {
    down_.reset();
    ResetAll();
}

// ---------------------------------------------------------------------------------------------
// Gamepad
// ---------------------------------------------------------------------------------------------

Vector2 ApplyStickDeadZone(Vector2 raw, StickDeadZone zone) {
    const float m = raw.Magnitude();
    // Written as a negated comparison so that a NaN length also gives zero. The zero test protects
    // the division by m below.
    if (!(m > zone.min) || m == 0) return {};
    const float span = zone.max - zone.min;
    // Rescales so that output starts from 0 at the inner edge: with min 0.2 and max 1.0, a length
    // of 0.6 maps to 0.5. A zone with no width gives full deflection instead of dividing by zero.
    const float mapped = (m >= zone.max || span <= 0) ? 1.0f : (m - zone.min) / span;
    return raw * (mapped / m);
}

Gamepad::Gamepad(int32_t instanceId, std::string name, StickDeadZone deadZone)
    : InputDevice(std::move(name), LayoutControls(InputLayout::Gamepad)),
      instanceId_(instanceId),
      deadZone_(deadZone) {}

// Keeps the unfiltered position for RawStick and stores the dead-zoned one as the control's value.
// Controls other than the two sticks are ignored.
void Gamepad::SetStick(GamepadControl stick, Vector2 raw) {
    if (stick == GamepadControl::LeftStick) {
        rawLeft_ = raw;
    } else if (stick == GamepadControl::RightStick) {
        rawRight_ = raw;
    } else {
        return;
    }
    SetControl(ControlOf(stick), ApplyStickDeadZone(raw, deadZone_));
}

Vector2 Gamepad::RawStick(GamepadControl stick) const {
    return stick == GamepadControl::RightStick  ? rawRight_
           : stick == GamepadControl::LeftStick ? rawLeft_
                                                : Vector2{};
}

void Gamepad::SetButton(GamepadControl button, bool down) {
    if (ControlInfoOf(ControlOf(button)).kind == ControlKind::Stick) return;
    SetControl(ControlOf(button), {down ? 1.0f : 0.0f, 0});
}

// Refuses only sticks, so a plain button can be given an analogue value here too.
void Gamepad::SetTrigger(GamepadControl trigger, float value01) {
    if (ControlInfoOf(ControlOf(trigger)).kind == ControlKind::Stick) return;
    SetControl(ControlOf(trigger), {mathf::Clamp01(value01), 0});
}

// ---------------------------------------------------------------------------------------------
// FloatingJoystick
// ---------------------------------------------------------------------------------------------

FloatingJoystick::FloatingJoystick(FloatingJoystickSettings settings)
    : InputDevice("FloatingJoystick", OnlyControl(ControlOf(GamepadControl::LeftStick))),
      settings_(settings) {
    // The negated test replaces a NaN radius as well as zero and negative ones with the default.
    if (!(settings_.radius > 0)) settings_.radius = FloatingJoystickSettings{}.radius;
    // Staying below 1 keeps the divisor 1 - deadZone in DragToValue above zero.
    settings_.deadZone = mathf::Clamp(settings_.deadZone, 0.0f, 0.99f);
}

// Flips y, so a drag towards smaller screen y pushes the stick up. With radius 100 and dead zone
// 0.1, a drag of (0, -55) gives d = 0.55, then 0.45 / 0.9 = 0.5, so the result is (0, 0.5).
Vector2 FloatingJoystick::DragToValue(Vector2 drag, const FloatingJoystickSettings& s) {
    const float pixels = drag.Magnitude();
    if (pixels == 0 || !(s.radius > 0)) return {};
    const float d = pixels / s.radius;
    if (d <= s.deadZone) return {};
    const float length = std::min(1.0f, (d - s.deadZone) / (1.0f - s.deadZone));
    return Vector2{drag.x / pixels, -drag.y / pixels} * length;
}

// Returns true only when this press starts a drag; a press the UI wants, or one made during a
// drag, is left alone. The centre is fixed where the press lands.
bool FloatingJoystick::PointerDown(Vector2 screen, bool uiWantsPointer) {
    if (active_ || uiWantsPointer) return false;
    active_ = true;
    centre_ = knob_ = screen;
    SetControl(ControlOf(GamepadControl::LeftStick), {});
    return true;
}

void FloatingJoystick::PointerMove(Vector2 screen) {
    if (!active_) return;
    const Vector2 drag = screen - centre_;
    // Only the knob is held within the radius. The value comes from the full drag, whose length
    // DragToValue caps at 1.
    knob_ = centre_ + ClampLength(drag, settings_.radius);
    SetControl(ControlOf(GamepadControl::LeftStick), DragToValue(drag, settings_));
}

void FloatingJoystick::PointerUp() {
    if (!active_) return;
    active_ = false;
    knob_ = centre_;
    SetControl(ControlOf(GamepadControl::LeftStick), {});
}

// ---------------------------------------------------------------------------------------------
// ScriptedInputDevice
// ---------------------------------------------------------------------------------------------

ScriptedInputDevice::ScriptedInputDevice() : InputDevice("Scripted", ControlSet{}.set()) {}

bool ScriptedInputDevice::Set(std::string_view path, float value) {
    const auto control = FindControl(path);
    if (!control) {
        Log::Warn("ScriptedInputDevice: no control '{}'", path);
        return false;
    }
    // Checked here so the script gets a warning and false; the overload taking an id would drop
    // the value silently.
    if (ControlInfoOf(*control).kind == ControlKind::Stick) {
        Log::Warn("ScriptedInputDevice: '{}' is a stick; use SetVector", path);
        return false;
    }
    Set(*control, value);
    return true;
}

bool ScriptedInputDevice::SetVector(std::string_view path, Vector2 value) {
    const auto control = FindControl(path);
    if (!control) {
        Log::Warn("ScriptedInputDevice: no control '{}'", path);
        return false;
    }
    if (ControlInfoOf(*control).kind != ControlKind::Stick) {
        Log::Warn("ScriptedInputDevice: '{}' is not a stick; use Set", path);
        return false;
    }
    SetVector(*control, value);
    return true;
}

void ScriptedInputDevice::Set(ControlId control, float value) {
    // The range test must come first because ControlInfoOf does not check its index.
    if (control >= kControlCount || ControlInfoOf(control).kind == ControlKind::Stick) return;
    SetControl(control, {mathf::Clamp01(value), 0});
}

void ScriptedInputDevice::SetVector(ControlId control, Vector2 value) {
    if (control >= kControlCount || ControlInfoOf(control).kind != ControlKind::Stick) return;
    // No dead zone is applied, so a short vector such as (0.1, 0) arrives unchanged.
    SetControl(control, ClampLength(value, 1.0f));
}

bool ScriptedInputDevice::PointerDown(Vector2 screen) {
    return QueuePointer(screen, true);
}

bool ScriptedInputDevice::PointerUp(Vector2 screen) {
    return QueuePointer(screen, false);
}

bool ScriptedInputDevice::QueuePointer(Vector2 screen, bool down) {
    // A full queue drops the new event and leaves pointerHeld_ as it was, so the flag keeps
    // matching the last event accepted.
    if (pointerCount_ >= kMaxPointerEvents) {
        Log::Warn("ScriptedInputDevice: more than {} pointer events before a frame; one dropped",
                  kMaxPointerEvents);
        return false;
    }
    pointer_[pointerCount_++] = {screen, down};
    pointerHeld_ = down;
    return true;
}

// With 3 events queued and room for 2, the first two are copied out, the third moves to slot 0 and
// the count becomes 1. A negative capacity takes nothing.
int ScriptedInputDevice::TakePointerEvents(PointerEvent* out, int capacity) {
    const int n = std::min(pointerCount_, std::max(capacity, 0));
    for (int i = 0; i < n; ++i) out[i] = pointer_[i];
    // Whatever did not fit waits for the next frame, still in order.
    for (int i = n; i < pointerCount_; ++i) pointer_[i - n] = pointer_[i];
    pointerCount_ -= n;
    return n;
}

// Forgets the held state without queueing a release, so a reader that already took the press gets
// no matching up event from here.
void ScriptedInputDevice::DropPointerEvents() {
    pointerCount_ = 0;
    pointerHeld_ = false;
}

}  // namespace sv

// The controls the input system knows: every keyboard key, game-controller stick and button the
// game can bind, each with a stable id and a path such as "<Keyboard>/w" or "<Gamepad>/leftStick".
//
// Paths are "<Layout>/control" with the layout and control names compared case-insensitively.
// Layouts: Keyboard, Gamepad. Kinds:
//   Button  0 or 1 (pressed at 0.5 and above)
//   Axis    0..1 analogue (triggers)
//   Stick   Vector2, length 0..1 after the stick's dead zone
// A device stores one Vector2 per control it has (buttons and axes use x only).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace sv {

enum class InputLayout : uint8_t { Keyboard, Gamepad };
enum class ControlKind : uint8_t { Button, Axis, Stick };

// Keys the keyboard device reports. Shift, Ctrl and Alt are "either side" keys: down while the
// left or the right one is.
// clang-format off
enum class Key : uint8_t {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    Space, Enter, Escape, Tab, Backspace,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    LeftShift, RightShift, Shift,
    LeftCtrl, RightCtrl, Ctrl,
    LeftAlt, RightAlt, Alt,
    Count
};
// clang-format on

// Controls of a game controller, named by position (buttonSouth is A on most pads).
// clang-format off
enum class GamepadControl : uint8_t {
    LeftStick, RightStick,
    DpadUp, DpadDown, DpadLeft, DpadRight,
    ButtonSouth, ButtonEast, ButtonWest, ButtonNorth,
    LeftShoulder, RightShoulder, LeftTrigger, RightTrigger,
    Start, Select, LeftStickPress, RightStickPress,
    Count
};
// clang-format on

// Index of a control in the table below: keys first, then gamepad controls.
using ControlId = uint16_t;

inline constexpr size_t kKeyCount = size_t(Key::Count);
inline constexpr size_t kGamepadControlCount = size_t(GamepadControl::Count);
inline constexpr size_t kControlCount = kKeyCount + kGamepadControlCount;

// Default actuation at which a button counts as pressed, and the fraction of it below which a
// pressed button counts as released again (a little hysteresis for analogue triggers).
inline constexpr float kDefaultPressPoint = 0.5f;
inline constexpr float kReleaseFraction = 0.75f;

constexpr ControlId ControlOf(Key k) { return ControlId(k); }
constexpr ControlId ControlOf(GamepadControl c) { return ControlId(kKeyCount + size_t(c)); }

struct ControlInfo {
    InputLayout layout;
    ControlKind kind;
    std::string_view name;  // within the layout: "w", "upArrow", "dpad/up", "leftStick"
};

// All controls, indexed by ControlId.
std::span<const ControlInfo> AllControls();
const ControlInfo& ControlInfoOf(ControlId id);

// "<Keyboard>/w" -> the control; nullopt for an unknown layout or control or a malformed path.
std::optional<ControlId> FindControl(std::string_view path);
// "Keyboard" / "Gamepad" (case-insensitive) -> the layout.
std::optional<InputLayout> FindLayout(std::string_view name);
std::string_view LayoutName(InputLayout layout);

// The one comparison of names in input definitions and control paths: equal ignoring ASCII case.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace sv

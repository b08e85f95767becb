#include "platform/input/input_controls.h"

#include <array>
#include <cctype>

namespace sv {
namespace {

using K = ControlKind;
constexpr InputLayout kKb = InputLayout::Keyboard;
constexpr InputLayout kPad = InputLayout::Gamepad;

// Must list every Key, then every GamepadControl, in enum order (checked below).
constexpr std::array<ControlInfo, kControlCount> kControls = {{
    {kKb, K::Button, "a"}, {kKb, K::Button, "b"}, {kKb, K::Button, "c"}, {kKb, K::Button, "d"},
    {kKb, K::Button, "e"}, {kKb, K::Button, "f"}, {kKb, K::Button, "g"}, {kKb, K::Button, "h"},
    {kKb, K::Button, "i"}, {kKb, K::Button, "j"}, {kKb, K::Button, "k"}, {kKb, K::Button, "l"},
    {kKb, K::Button, "m"}, {kKb, K::Button, "n"}, {kKb, K::Button, "o"}, {kKb, K::Button, "p"},
    {kKb, K::Button, "q"}, {kKb, K::Button, "r"}, {kKb, K::Button, "s"}, {kKb, K::Button, "t"},
    {kKb, K::Button, "u"}, {kKb, K::Button, "v"}, {kKb, K::Button, "w"}, {kKb, K::Button, "x"},
    {kKb, K::Button, "y"}, {kKb, K::Button, "z"},
    {kKb, K::Button, "0"}, {kKb, K::Button, "1"}, {kKb, K::Button, "2"}, {kKb, K::Button, "3"},
    {kKb, K::Button, "4"}, {kKb, K::Button, "5"}, {kKb, K::Button, "6"}, {kKb, K::Button, "7"},
    {kKb, K::Button, "8"}, {kKb, K::Button, "9"},
    {kKb, K::Button, "space"}, {kKb, K::Button, "enter"}, {kKb, K::Button, "escape"},
    {kKb, K::Button, "tab"}, {kKb, K::Button, "backspace"},
    {kKb, K::Button, "upArrow"}, {kKb, K::Button, "downArrow"}, {kKb, K::Button, "leftArrow"},
    {kKb, K::Button, "rightArrow"},
    {kKb, K::Button, "leftShift"}, {kKb, K::Button, "rightShift"}, {kKb, K::Button, "shift"},
    {kKb, K::Button, "leftCtrl"}, {kKb, K::Button, "rightCtrl"}, {kKb, K::Button, "ctrl"},
    {kKb, K::Button, "leftAlt"}, {kKb, K::Button, "rightAlt"}, {kKb, K::Button, "alt"},

    {kPad, K::Stick, "leftStick"}, {kPad, K::Stick, "rightStick"},
    {kPad, K::Button, "dpad/up"}, {kPad, K::Button, "dpad/down"},
    {kPad, K::Button, "dpad/left"}, {kPad, K::Button, "dpad/right"},
    {kPad, K::Button, "buttonSouth"}, {kPad, K::Button, "buttonEast"},
    {kPad, K::Button, "buttonWest"}, {kPad, K::Button, "buttonNorth"},
    {kPad, K::Button, "leftShoulder"}, {kPad, K::Button, "rightShoulder"},
    {kPad, K::Axis, "leftTrigger"}, {kPad, K::Axis, "rightTrigger"},
    {kPad, K::Button, "start"}, {kPad, K::Button, "select"},
    {kPad, K::Button, "leftStickPress"}, {kPad, K::Button, "rightStickPress"},
}};

// Samples names at the ends of several runs, because a row added or left out shifts the names
// after it. The last sample is also the table's last index: with one row too few, that slot would
// hold an empty name and the build would stop.
constexpr bool TableMatchesEnums() {
    return kControls[ControlOf(Key::Alt)].name == "alt" &&
           kControls[ControlOf(Key::Z)].name == "z" &&
           kControls[ControlOf(Key::Digit9)].name == "9" &&
           kControls[ControlOf(Key::RightArrow)].name == "rightArrow" &&
           kControls[ControlOf(GamepadControl::LeftStick)].name == "leftStick" &&
           kControls[ControlOf(GamepadControl::ButtonWest)].name == "buttonWest" &&
           kControls[ControlOf(GamepadControl::RightStickPress)].name == "rightStickPress";
}
static_assert(TableMatchesEnums(), "kControls is out of step with Key / GamepadControl");

}  // namespace

// Bytes are cast to unsigned char first because std::tolower is undefined for negative values
// other than EOF, which a plain char above 127 can be.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::span<const ControlInfo> AllControls() { return kControls; }

// Indexes without a range check, so the id must be below kControlCount.
const ControlInfo& ControlInfoOf(ControlId id) { return kControls[id]; }

std::optional<InputLayout> FindLayout(std::string_view name) {
    if (EqualsNoCase(name, "Keyboard")) return InputLayout::Keyboard;
    if (EqualsNoCase(name, "Gamepad")) return InputLayout::Gamepad;
    return std::nullopt;
}

// Whatever is not Keyboard is reported as "Gamepad"; a further layout needs a branch here as well
// as in FindLayout.
std::string_view LayoutName(InputLayout layout) {
    return layout == InputLayout::Keyboard ? "Keyboard" : "Gamepad";
}

// Splits at the first '>' only, so slashes inside a control name survive. For "<Gamepad>/dpad/up"
// the '>' is at 8, the layout is the 7 characters from 1, and the control is "dpad/up" from 10.
std::optional<ControlId> FindControl(std::string_view path) {
    if (path.size() < 4 || path.front() != '<') return std::nullopt;
    const size_t close = path.find('>');
    // The length test must come before path[close + 1] is read, or a path ending in '>' would be
    // read past its end.
    if (close == std::string_view::npos || close + 1 >= path.size() || path[close + 1] != '/')
        return std::nullopt;
    const auto layout = FindLayout(path.substr(1, close - 1));
    if (!layout) return std::nullopt;
    const std::string_view control = path.substr(close + 2);
    // An empty control name, as in "<Keyboard>/", matches no row and falls through to nullopt.
    for (size_t i = 0; i < kControls.size(); ++i)
        if (kControls[i].layout == *layout && EqualsNoCase(kControls[i].name, control))
            return ControlId(i);
    return std::nullopt;
}

}  // namespace sv

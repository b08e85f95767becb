// Input actions: named, device-independent inputs ("Move", "CollectObjects") that read their
// value from bound controls and report what happens to them as started / performed / cancelled
// notifications. Maps of actions come from a definition file (input_action_asset.h).
//
// Sections: 1. Kinds and phases  2. Interactions  3. Bindings  4. InputAction
//
// How an action turns control values into notifications, once per input update:
//
//   Value action (no interaction)   rest -> actuated: started, then performed (same update);
//                                   every later change while actuated: performed;
//                                   back to rest: cancelled.
//   Button action (no interaction)  press (actuation >= press point): started, then performed;
//                                   release: cancelled.
//   Hold(duration=d)                press: started; still held d seconds after the press:
//                                   performed; release before that, or after it: cancelled.
//
// With several bindings the one with the largest actuation drives the action, so a keyboard and a
// controller can be used in turn. Disabling an action that is in progress cancels it.
// Times are seconds of the input clock (real time, unaffected by the game's time scale).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/input/input_controls.h"
#include "platform/math.h"

namespace sv {

class InputActionMap;
class InputDevice;
class InputSystem;

// ---------------------------------------------------------------------------------------------
// 1. Kinds and phases
// ---------------------------------------------------------------------------------------------

enum class InputActionType : uint8_t { Value, Button };
enum class InputActionPhase : uint8_t { Disabled, Waiting, Started, Performed, Canceled };
std::string_view PhaseName(InputActionPhase phase);

// The value an action reports: "Vector2" (sticks, 2D composites), "Button" or "Axis" (0..1).
enum class InputControlType : uint8_t { Vector2, Button, Axis };

// ---------------------------------------------------------------------------------------------
// 2. Interactions — written as "Hold(duration=0.05)"; several are separated by ';'.
// ---------------------------------------------------------------------------------------------

struct InputInteraction {
    enum class Kind : uint8_t { Hold };
    Kind kind = Kind::Hold;
    float duration = 0.4f;                  // Hold: seconds held before performing [Limit: >= 0]
    float pressPoint = kDefaultPressPoint;  // actuation that counts as a press [Limit: (0, 1]]
};

// Parses an interaction list. Unknown names, unknown parameters and bad numbers are errors.
bool ParseInteractions(std::string_view text, std::vector<InputInteraction>& out,
                       std::string* error);

// ---------------------------------------------------------------------------------------------
// 3. Bindings — one entry of a map's binding list, as written in the definition.
//
// A plain binding names one control ("<Keyboard>/e"). A composite ("2DVector") is followed by
// its parts, each naming the part ("up", "down", "left", "right") and a control; together they
// make one vector. The 2DVector "mode" parameter picks how the parts combine:
//   0 (default)  digital, normalised: each part on or off, the vector scaled to length 1
//   1            digital: each part on or off, diagonals have length sqrt(2)
//   2            analog: part values used as they are
// ---------------------------------------------------------------------------------------------

struct InputBinding {
    std::string name = {};    // composite or part name: "WASD", "up"
    std::string path = {};    // "<Keyboard>/w", or the composite kind "2DVector(mode=0)"
    std::string groups = {};  // binding groups, ';'-separated ("" = none)
    std::string action = {};  // name of the action in the same map
    bool isComposite = false;
    bool isPartOfComposite = false;

    // Whether the binding belongs to `group` (case-insensitive).
    bool InGroup(std::string_view group) const;
};

// ---------------------------------------------------------------------------------------------
// 4. InputAction
// ---------------------------------------------------------------------------------------------

class InputAction {
public:
    // What a notification hands its listeners; valid only during the call.
    struct CallbackContext {
        InputAction* action = nullptr;
        InputActionPhase phase = InputActionPhase::Waiting;
        Vector2 value{};       // the action's value at the notification (zero when cancelled)
        double time = 0;       // input clock at the notification
        double startTime = 0;  // when the current press or actuation began
        const InputDevice* device = nullptr;  // the device driving the action, if any

        bool started() const { return phase == InputActionPhase::Started; }
        bool performed() const { return phase == InputActionPhase::Performed; }
        bool canceled() const { return phase == InputActionPhase::Canceled; }
        double duration() const { return time - startTime; }
        template <class T>
        T ReadValue() const;
        bool ReadValueAsButton() const { return value.x >= kDefaultPressPoint; }
    };
    using Notification = Event<const CallbackContext&>;

    // One resolved binding: a single control, or a composite of parts. Built by the loader.
    struct Source {
        enum class Kind : uint8_t { Control, Vector2Composite };
        enum class Mode : uint8_t { DigitalNormalized = 0, Digital = 1, Analog = 2 };
        Kind kind = Kind::Control;
        Mode mode = Mode::DigitalNormalized;
        uint16_t bindingIndex = 0;  // the binding (or composite head) in the map's list
        ControlId control = 0;      // Kind::Control
        // Vector2Composite: the controls of each part; a part may have several bindings.
        std::vector<ControlId> up, down, left, right;
        // Actuated when the action was enabled without an initial state check: ignored until
        // it comes back to rest.
        bool waitForRest = false;
    };

    InputAction(std::string name, InputActionType type, InputControlType controlType);
    InputAction(const InputAction&) = delete;
    InputAction& operator=(const InputAction&) = delete;

    const std::string& name() const { return name_; }
    InputActionType type() const { return type_; }
    InputControlType expectedControlType() const { return controlType_; }
    InputActionMap* actionMap() const { return map_; }
    const std::vector<InputInteraction>& interactions() const { return interactions_; }
    bool initialStateCheck() const { return initialStateCheck_; }

    // Listeners run in the order they were added, inside the input update.
    Notification started;
    Notification performed;
    Notification canceled;

    bool enabled() const { return phase_ != InputActionPhase::Disabled; }
    InputActionPhase phase() const { return phase_; }
    // Enabling one action of a map leaves the others as they are.
    void Enable();
    void Disable();

    // Current value: a Vector2 for Vector2 actions, x for buttons and axes.
    template <class T>
    T ReadValue() const;
    // Actuation of the driving control (vector length, or button/axis value).
    float magnitude() const { return magnitude_; }
    // Performed / cancelled during the latest input update.
    bool WasPerformedThisUpdate() const;
    bool WasCanceledThisUpdate() const;

    // Loader use.
    void SetInteractions(std::vector<InputInteraction> interactions) {
        interactions_ = std::move(interactions);
    }
    void SetInitialStateCheck(bool on) { initialStateCheck_ = on; }
    void AddSource(Source source) { sources_.push_back(std::move(source)); }
    const std::vector<Source>& sources() const { return sources_; }

private:
    friend class InputActionMap;
    friend class InputSystem;

    // Reads the bound controls and raises the notifications of this update.
    void Update(const InputSystem& system, double now, uint64_t updateIndex);
    // Reads one source: its value and the device that gave it.
    Vector2 ReadSource(const InputSystem& system, const Source& s,
                       const InputDevice** device) const;
    void Notify(Notification& which, InputActionPhase phase, double now);
    void Cancel(double now);
    void MarkActuatedSources(const InputSystem& system);
    bool ActiveSource(const Source& s) const;

    std::string name_;
    InputActionType type_;
    InputControlType controlType_;
    InputActionMap* map_ = nullptr;
    std::vector<InputInteraction> interactions_;
    bool initialStateCheck_ = false;
    std::vector<Source> sources_;

    InputActionPhase phase_ = InputActionPhase::Disabled;
    bool pressed_ = false;  // past the press point (with release hysteresis)
    Vector2 value_{};
    float magnitude_ = 0;
    double startTime_ = 0;
    const InputDevice* device_ = nullptr;
    uint64_t performedUpdate_ = 0;
    uint64_t canceledUpdate_ = 0;
    uint64_t lastUpdate_ = 0;
};

template <>
inline Vector2 InputAction::CallbackContext::ReadValue<Vector2>() const {
    return value;
}
template <>
inline float InputAction::CallbackContext::ReadValue<float>() const {
    return value.x;
}
template <>
inline bool InputAction::CallbackContext::ReadValue<bool>() const {
    return ReadValueAsButton();
}
template <>
inline Vector2 InputAction::ReadValue<Vector2>() const {
    return value_;
}
template <>
inline float InputAction::ReadValue<float>() const {
    return value_.x;
}
template <>
inline bool InputAction::ReadValue<bool>() const {
    return pressed_;
}

}  // namespace sv

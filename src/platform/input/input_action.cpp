#include "platform/input/input_action.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/from_chars.h"
#include "platform/input/input_action_asset.h"
#include "platform/input/input_system.h"

namespace sv {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool ParseFloat(std::string_view s, float& out) {
    s = Trim(s);
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto r = FromChars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

// Returns false in each case so that a parser can report and leave in one return statement; a null
// `error` just drops the message.
bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// Buttons and the parts of digital composites count as on from the press point.
float Digital(float v) {
    return v >= kDefaultPressPoint ? 1.0f : 0.0f;
}

}  // namespace

std::string_view PhaseName(InputActionPhase phase) {
    switch (phase) {
        case InputActionPhase::Disabled:
            return "Disabled";
        case InputActionPhase::Waiting:
            return "Waiting";
        case InputActionPhase::Started:
            return "Started";
        case InputActionPhase::Performed:
            return "Performed";
        case InputActionPhase::Canceled:
            return "Canceled";
    }
    // Reached only by a value outside the enum, since the switch covers each named phase.
    return "?";
}

// ---------------------------------------------------------------------------------------------
// Interactions
// ---------------------------------------------------------------------------------------------

bool ParseInteractions(std::string_view text, std::vector<InputInteraction>& out,
                       std::string* error) {
    // Results go straight into `out`, so after a failure it holds the items that parsed before the
    // bad one. The split at ';' comes before parentheses are looked at, so a ';' cannot appear
    // inside a parameter list.
    out.clear();
    while (!Trim(text).empty()) {
        const size_t semi = text.find(';');
        std::string_view item = Trim(text.substr(0, semi));
        text = semi == std::string_view::npos ? std::string_view{} : text.substr(semi + 1);
        // Empty items are skipped, so a trailing or doubled ';' is accepted.
        if (item.empty()) continue;

        std::string_view name = item, params;
        if (const size_t open = item.find('('); open != std::string_view::npos) {
            if (item.back() != ')')
                return Fail(error, "interaction '" + std::string(item) + "': missing ')'");
            name = Trim(item.substr(0, open));
            // The length leaves out the name and both parentheses: for "Hold(duration=0.05)", 19
            // characters with '(' at 4, this takes 13 characters from position 5, "duration=0.05".
            params = item.substr(open + 1, item.size() - open - 2);
        }
        InputInteraction interaction;
        if (EqualsNoCase(name, "Hold")) {
            interaction.kind = InputInteraction::Kind::Hold;
        } else {
            return Fail(error, "unknown interaction '" + std::string(name) + "' (known: Hold)");
        }
        while (!Trim(params).empty()) {
            const size_t comma = params.find(',');
            std::string_view param = Trim(params.substr(0, comma));
            params =
                comma == std::string_view::npos ? std::string_view{} : params.substr(comma + 1);
            const size_t eq = param.find('=');
            if (eq == std::string_view::npos)
                return Fail(error, "interaction '" + std::string(item) + "': parameter '" +
                                       std::string(param) + "' has no value");
            const std::string_view key = Trim(param.substr(0, eq));
            float value = 0;
            if (!ParseFloat(param.substr(eq + 1), value))
                return Fail(error, "interaction '" + std::string(item) + "': '" + std::string(key) +
                                       "' is not a number");
            if (EqualsNoCase(key, "duration")) {
                if (value < 0)
                    return Fail(error,
                                "interaction '" + std::string(item) + "': duration must be >= 0");
                interaction.duration = value;
            } else if (EqualsNoCase(key, "pressPoint")) {
                // Zero is refused because a control at rest has magnitude 0, which would then
                // count as pressed and never as released.
                if (!(value > 0 && value <= 1))
                    return Fail(error, "interaction '" + std::string(item) +
                                           "': pressPoint must be in (0, 1]");
                interaction.pressPoint = value;
            } else {
                return Fail(error, "interaction '" + std::string(item) + "': unknown parameter '" +
                                       std::string(key) + "' (known: duration, pressPoint)");
            }
        }
        out.push_back(interaction);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Bindings
// ---------------------------------------------------------------------------------------------

bool InputBinding::InGroup(std::string_view group) const {
    // Compares whole entries, so "Pad" does not match "Gamepad". An empty `groups` matches
    // nothing, not even an empty `group`, because the loop body never runs.
    std::string_view rest = groups;
    while (!rest.empty()) {
        const size_t semi = rest.find(';');
        if (EqualsNoCase(Trim(rest.substr(0, semi)), Trim(group))) return true;
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// InputAction
// ---------------------------------------------------------------------------------------------

InputAction::InputAction(std::string name, InputActionType type, InputControlType controlType)
    : name_(std::move(name)), type_(type), controlType_(controlType) {}

void InputAction::Enable() {
    // A second call must not reset an action that is in progress, or its cancel would be lost.
    if (enabled()) return;
    phase_ = InputActionPhase::Waiting;
    pressed_ = false;
    value_ = {};
    magnitude_ = 0;
    device_ = nullptr;
    // Attaching comes first because the check below takes the system from the map.
    if (map_) map_->AttachToSystem();
    // Without an initial state check a control held while the action is enabled does nothing
    // until it has been let go (so a key held through a menu does not fire on return).
    if (InputSystem* system = map_ ? map_->system() : InputSystem::Current()) {
        if (!initialStateCheck_) MarkActuatedSources(*system);
    }
}

void InputAction::Disable() {
    if (!enabled()) return;
    const double now = map_ && map_->system() ? map_->system()->now() : 0;
    // Cancel has to run while the phase still shows progress, so that listeners get their closing
    // notification. It leaves the phase at Waiting, which the next line turns into Disabled.
    if (phase_ == InputActionPhase::Started || phase_ == InputActionPhase::Performed) Cancel(now);
    phase_ = InputActionPhase::Disabled;
    pressed_ = false;
    value_ = {};
    magnitude_ = 0;
}

bool InputAction::WasPerformedThisUpdate() const {
    // Both counters start at 0, so without the first test a new action would seem performed before
    // its first update. For the same reason 0 cannot serve as the index of a real update.
    return performedUpdate_ != 0 && performedUpdate_ == lastUpdate_;
}

bool InputAction::WasCanceledThisUpdate() const {
    return canceledUpdate_ != 0 && canceledUpdate_ == lastUpdate_;
}

bool InputAction::ActiveSource(const Source& s) const {
    // An action without a map has no binding mask to obey, so its sources all count as active.
    return !map_ || map_->BindingActive(s.bindingIndex);
}

void InputAction::MarkActuatedSources(const InputSystem& system) {
    for (Source& s : sources_) {
        const InputDevice* device = nullptr;
        // Written for each source, so a flag left from an earlier enable is cleared if the control
        // is now at rest.
        s.waitForRest = ReadSource(system, s, &device).Magnitude() > 0;
    }
}

Vector2 InputAction::ReadSource(const InputSystem& system, const Source& s,
                                const InputDevice** device) const {
    if (s.kind == Source::Kind::Control) return system.ReadControl(s.control, map_, device);

    // 2D composite: each part is the strongest of its controls.
    const InputDevice* strongest = nullptr;
    float strongestValue = 0;
    // The lambda also tracks the strongest raw value over all four parts, before Digital rounds
    // it, so that one device can be named for the whole composite.
    auto part = [&](const std::vector<ControlId>& controls) {
        float best = 0;
        for (ControlId c : controls) {
            const InputDevice* from = nullptr;
            const float v = system.ReadControl(c, map_, &from).x;
            if (v > best) best = v;
            if (v > strongestValue) {
                strongestValue = v;
                strongest = from;
            }
        }
        return s.mode == Source::Mode::Analog ? best : Digital(best);
    };
    // Opposite parts cancel out: left and right both on give x = 0.
    Vector2 v{part(s.right) - part(s.left), part(s.up) - part(s.down)};
    // Up and right on give (1, 1) with length about 1.414; scaling by the inverse gives about
    // (0.707, 0.707), so diagonals are no stronger than straight directions. The zero test avoids
    // a division by zero at rest.
    if (s.mode == Source::Mode::DigitalNormalized) {
        const float m = v.Magnitude();
        if (m > 0) v = v * (1.0f / m);
    }
    *device = strongest;
    return v;
}

void InputAction::Notify(Notification& which, InputActionPhase phase, double now) {
    CallbackContext ctx;
    ctx.action = this;
    ctx.phase = phase;
    ctx.value = phase == InputActionPhase::Canceled ? Vector2{} : value_;
    ctx.time = now;
    // The start of the press is kept even for a cancel, so duration() tells listeners how long it
    // lasted.
    ctx.startTime = startTime_;
    ctx.device = device_;
    which.Invoke(ctx);
}

// Shared by Update on release and by Disable. The value is cleared before listeners run so that
// reading the action inside the callback also gives zero, while device_ is cleared after them so
// that the context can still name the device that was let go.
void InputAction::Cancel(double now) {
    value_ = {};
    magnitude_ = 0;
    pressed_ = false;
    phase_ = InputActionPhase::Canceled;
    // Stamped with the last update the action ran, because a cancel that comes from Disable has no
    // update index of its own.
    canceledUpdate_ = lastUpdate_;
    Notify(canceled, InputActionPhase::Canceled, now);
    // A listener may have disabled the action meanwhile.
    if (phase_ == InputActionPhase::Canceled) phase_ = InputActionPhase::Waiting;
    device_ = nullptr;
}

void InputAction::Update(const InputSystem& system, double now, uint64_t updateIndex) {
    if (!enabled()) return;
    lastUpdate_ = updateIndex;

    // The strongest active source drives the action.
    Vector2 value{};
    float magnitude = 0;
    const InputDevice* device = nullptr;
    for (Source& s : sources_) {
        if (!ActiveSource(s)) continue;
        const InputDevice* from = nullptr;
        Vector2 v = ReadSource(system, s, &from);
        // Axis and button actions use x alone. Its sign stays in the value, while fabs gives the
        // strength that is compared between sources.
        if (controlType_ != InputControlType::Vector2) v.y = 0;
        const float m = controlType_ == InputControlType::Vector2 ? v.Magnitude() : std::fabs(v.x);
        if (s.waitForRest) {
            // A control held since Enable is left out until it reads zero; after that it competes
            // like the others.
            if (m > 0) continue;
            s.waitForRest = false;
        }
        // The strict comparison lets the earlier source win a tie and leaves the device null when
        // nothing is actuated.
        if (m > magnitude) {
            magnitude = m;
            value = v;
            device = from;
        }
    }

    const InputInteraction* hold = nullptr;
    // If several Hold entries are listed, the last one decides both the duration and the press
    // point.
    for (const InputInteraction& i : interactions_)
        if (i.kind == InputInteraction::Kind::Hold) hold = &i;

    const float pressPoint = hold ? hold->pressPoint : kDefaultPressPoint;
    const bool wasPressed = pressed_;
    // Hysteresis: a press begins at the press point but ends only below pressPoint *
    // kReleaseFraction, so a trigger hovering near the point does not start and cancel over and
    // over.
    pressed_ = wasPressed ? magnitude >= pressPoint * kReleaseFraction : magnitude >= pressPoint;

    if (hold) {
        // Hold: started on the press, performed once it has lasted, cancelled on the release.
        if (phase_ == InputActionPhase::Waiting && pressed_) {
            value_ = value;
            magnitude_ = magnitude;
            device_ = device;
            startTime_ = now;
            phase_ = InputActionPhase::Started;
            Notify(started, InputActionPhase::Started, now);
        } else if (phase_ == InputActionPhase::Started || phase_ == InputActionPhase::Performed) {
            if (!pressed_) {
                Cancel(now);
                return;
            }
            value_ = value;
            magnitude_ = magnitude;
            device_ = device;
        }
        // A zero duration performs on the press itself.
        if (phase_ == InputActionPhase::Started && pressed_ &&
            now - startTime_ >= double(hold->duration) - 1e-6) {
            // A duration of 0.05 widens from float to about 0.0500000007; the 1e-6 tolerance
            // absorbs such rounding, so the hold is not put off by one more update. The phase then
            // stays Performed until release, so this fires once per press.
            phase_ = InputActionPhase::Performed;
            performedUpdate_ = updateIndex;
            Notify(performed, InputActionPhase::Performed, now);
        }
        // Hold replaces the Button and Value rules below, whatever the type of the action.
        return;
    }

    if (type_ == InputActionType::Button) {
        if (phase_ == InputActionPhase::Waiting && pressed_) {
            value_ = value;
            magnitude_ = magnitude;
            device_ = device;
            startTime_ = now;
            phase_ = InputActionPhase::Started;
            Notify(started, InputActionPhase::Started, now);
            if (phase_ != InputActionPhase::Started) return;  // disabled by a listener
            phase_ = InputActionPhase::Performed;
            performedUpdate_ = updateIndex;
            Notify(performed, InputActionPhase::Performed, now);
        } else if (phase_ == InputActionPhase::Performed) {
            if (!pressed_) {
                Cancel(now);
                return;
            }
            // The value is followed while the button stays down, but no further notification is
            // sent.
            value_ = value;
            magnitude_ = magnitude;
            device_ = device;
        }
        return;
    }

    // Value: any actuation starts it, every change performs, rest cancels.
    const bool actuated = magnitude > 0;
    // pressed_ plays no part in this branch: a stick tilted less than the press point still starts
    // the action, while ReadValue<bool> stays false.
    if (phase_ == InputActionPhase::Waiting) {
        if (!actuated) return;
        value_ = value;
        magnitude_ = magnitude;
        device_ = device;
        startTime_ = now;
        phase_ = InputActionPhase::Started;
        Notify(started, InputActionPhase::Started, now);
        if (phase_ != InputActionPhase::Started) return;
        phase_ = InputActionPhase::Performed;
        performedUpdate_ = updateIndex;
        Notify(performed, InputActionPhase::Performed, now);
    } else if (phase_ == InputActionPhase::Performed) {
        if (!actuated) {
            Cancel(now);
            return;
        }
        // A steady value raises nothing: a stick moved to (0.5, 0) and held still there performs
        // once, not once per update.
        if (value == value_) return;
        value_ = value;
        magnitude_ = magnitude;
        device_ = device;
        performedUpdate_ = updateIndex;
        Notify(performed, InputActionPhase::Performed, now);
    }
}

}  // namespace sv

#include "platform/input/input_action_asset.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/input/input_system.h"
#include "platform/log.h"

namespace sv {
namespace {

using json = nlohmann::json;

// ---------------------------------------------------------------------------------------------
// Reading the definition
// ---------------------------------------------------------------------------------------------

class Reader {
public:
    // Keeps only a view of `label`, so the text behind it must outlive the reader; `error` may be
    // null. The reading methods return true to go on and false once an error was reported, and
    // callers pass a false straight up.
    explicit Reader(std::string_view label, std::string* error) : label_(label), error_(error) {}

    // Builds "label: where: why". The callers grow `where` level by level, as in maps[0]
    // ("Player").actions[2], so the message leads to the exact entry.
    bool Fail(const std::string& where, const std::string& why) {
        if (error_) *error_ = std::string(label_) + ": " + where + ": " + why;
        return false;
    }

    // Every key of `o` must be in `allowed`.
    bool OnlyKeys(const json& o, std::initializer_list<std::string_view> allowed,
                  const std::string& where) {
        // Refusing unknown keys turns a misspelt optional key into an error, where otherwise a
        // default would silently take its place. The case of keys matters here, unlike the case of
        // names.
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
                return Fail(where, "unknown key \"" + it.key() + "\"");
        }
        return true;
    }

    bool String(const json& o, const char* key, const std::string& where, std::string& out,
                bool required) {
        auto it = o.find(key);
        if (it == o.end()) {
            if (required) return Fail(where, std::string("missing \"") + key + "\"");
            // `out` is left alone, so the caller's initial value acts as the default, as with
            // "Value" for the type of an action.
            return true;
        }
        if (!it->is_string()) return Fail(where, std::string("\"") + key + "\" must be a string");
        out = it->get<std::string>();
        return true;
    }

    bool Bool(const json& o, const char* key, const std::string& where, bool& out) {
        auto it = o.find(key);
        // A missing key keeps the caller's default, which for initialStateCheck depends on the
        // action type.
        if (it == o.end()) return true;
        if (!it->is_boolean())
            return Fail(where, std::string("\"") + key + "\" must be true or false");
        out = it->get<bool>();
        return true;
    }

    bool Array(const json& o, const char* key, const std::string& where, const json*& out) {
        auto it = o.find(key);
        if (it == o.end()) {
            // Null tells a missing list from an empty one. A list that is found is handed out as a
            // pointer into `o`, valid only while the parsed document lives.
            out = nullptr;
            return true;
        }
        if (!it->is_array()) return Fail(where, std::string("\"") + key + "\" must be a list");
        out = &*it;
        return true;
    }

    bool Asset(const json& root, InputActionAsset& asset) {
        if (!root.is_object()) return Fail("top level", "expected an object");
        // A "version" key is accepted, but its value is not read.
        if (!OnlyKeys(root, {"name", "maps", "controlSchemes", "version"}, "top level"))
            return false;
        std::string name;
        if (!String(root, "name", "top level", name, true)) return false;
        if (name.empty()) return Fail("top level", "\"name\" is empty");
        asset.SetName(name);

        const json* maps = nullptr;
        if (!Array(root, "maps", "top level", maps)) return false;
        if (!maps || maps->empty()) return Fail("top level", "no action maps");
        for (size_t i = 0; i < maps->size(); ++i)
            if (!Map((*maps)[i], "maps[" + std::to_string(i) + "]", asset)) return false;

        const json* schemes = nullptr;
        if (!Array(root, "controlSchemes", "top level", schemes)) return false;
        if (schemes)
            for (size_t i = 0; i < schemes->size(); ++i)
                if (!Scheme((*schemes)[i], "controlSchemes[" + std::to_string(i) + "]", asset))
                    return false;
        return true;
    }

    bool Scheme(const json& o, const std::string& where, InputActionAsset& asset) {
        if (!o.is_object()) return Fail(where, "expected an object");
        if (!OnlyKeys(o, {"name", "bindingGroup", "devices"}, where)) return false;
        InputControlScheme scheme;
        if (!String(o, "name", where, scheme.name, true)) return false;
        if (scheme.name.empty()) return Fail(where, "\"name\" is empty");
        // This also keeps FindControlSchemeIndex unambiguous, since it returns the first match.
        if (asset.FindControlSchemeIndex(scheme.name) >= 0)
            return Fail(where, "a second control scheme named \"" + scheme.name + "\"");
        if (!String(o, "bindingGroup", where, scheme.bindingGroup, false)) return false;
        // A scheme named "Gamepad" that gives no group gets the binding group "Gamepad".
        if (scheme.bindingGroup.empty()) scheme.bindingGroup = scheme.name;
        const json* devices = nullptr;
        if (!Array(o, "devices", where, devices)) return false;
        if (devices) {
            for (size_t i = 0; i < devices->size(); ++i) {
                const json& d = (*devices)[i];
                const std::string at = where + ".devices[" + std::to_string(i) + "]";
                if (!d.is_object()) return Fail(at, "expected an object");
                if (!OnlyKeys(d, {"devicePath", "isOptional", "isOR"}, at)) return false;
                InputDeviceRequirement r;
                if (!String(d, "devicePath", at, r.controlPath, true)) return false;
                // "<Gamepad>": a layout in angle brackets.
                const std::string& p = r.controlPath;
                // The size test comes first because front() and back() need a non-empty string,
                // and three characters leave room for one between the brackets. For "<Gamepad>", 9
                // characters, the layout looked up is the 7 from position 1, "Gamepad".
                if (p.size() < 3 || p.front() != '<' || p.back() != '>' ||
                    !FindLayout(std::string_view(p).substr(1, p.size() - 2)))
                    return Fail(at, "unknown device \"" + p + "\" (known: <Keyboard>, <Gamepad>)");
                if (!Bool(d, "isOptional", at, r.isOptional) || !Bool(d, "isOR", at, r.isOR))
                    return false;
                // `p` refers into `r`, so it must not be used past this move.
                scheme.deviceRequirements.push_back(std::move(r));
            }
        }
        asset.AddControlScheme(std::move(scheme));
        return true;
    }

    bool Map(const json& o, const std::string& where, InputActionAsset& asset) {
        if (!o.is_object()) return Fail(where, "expected an object");
        if (!OnlyKeys(o, {"name", "id", "actions", "bindings"}, where)) return false;
        std::string name;
        if (!String(o, "name", where, name, true)) return false;
        if (name.empty()) return Fail(where, "\"name\" is empty");
        if (asset.FindActionMap(name)) return Fail(where, "a second map named \"" + name + "\"");
        // The map is built apart and joins the asset only once its actions and bindings have
        // passed.
        auto map = std::make_unique<InputActionMap>(name);
        const std::string at = where + " (\"" + name + "\")";

        const json* actions = nullptr;
        if (!Array(o, "actions", at, actions)) return false;
        if (actions)
            for (size_t i = 0; i < actions->size(); ++i)
                if (!Action((*actions)[i], at + ".actions[" + std::to_string(i) + "]", *map))
                    return false;

        const json* bindings = nullptr;
        if (!Array(o, "bindings", at, bindings)) return false;
        if (bindings && !Bindings(*bindings, at, *map)) return false;
        asset.AddMap(std::move(map));
        return true;
    }

    bool Action(const json& o, const std::string& where, InputActionMap& map) {
        if (!o.is_object()) return Fail(where, "expected an object");
        if (!OnlyKeys(o,
                      {"name", "type", "id", "expectedControlType", "processors", "interactions",
                       "initialStateCheck"},
                      where))
            return false;
        std::string name, type = "Value", controlType, processors, interactions;
        if (!String(o, "name", where, name, true)) return false;
        if (name.empty()) return Fail(where, "\"name\" is empty");
        const std::string at = where + " (\"" + name + "\")";
        // A '/' would make the bare name read as "map/action" in InputActionAsset::FindAction,
        // which splits at the first one.
        if (name.find('/') != std::string::npos) return Fail(at, "an action name cannot hold '/'");
        if (map.FindAction(name)) return Fail(at, "a second action of that name");
        if (!String(o, "type", at, type, false) ||
            !String(o, "expectedControlType", at, controlType, false) ||
            !String(o, "processors", at, processors, false) ||
            !String(o, "interactions", at, interactions, false))
            return false;

        InputActionType kind;
        if (EqualsNoCase(type, "Value")) {
            kind = InputActionType::Value;
        } else if (EqualsNoCase(type, "Button")) {
            kind = InputActionType::Button;
        } else {
            return Fail(at, "unknown type \"" + type + "\" (known: Value, Button)");
        }
        InputControlType ct;
        // Left out, the control type follows the action type: Button gives Button and Value gives
        // Axis, so a Value action meant for a stick has to ask for Vector2.
        if (controlType.empty()) {
            ct =
                kind == InputActionType::Button ? InputControlType::Button : InputControlType::Axis;
        } else if (EqualsNoCase(controlType, "Vector2")) {
            ct = InputControlType::Vector2;
        } else if (EqualsNoCase(controlType, "Button")) {
            ct = InputControlType::Button;
        } else if (EqualsNoCase(controlType, "Axis")) {
            ct = InputControlType::Axis;
        } else {
            return Fail(at, "unknown expectedControlType \"" + controlType +
                                "\" (known: Vector2, Button, Axis)");
        }
        if (kind == InputActionType::Button && ct == InputControlType::Vector2)
            return Fail(at, "a Button action cannot carry a Vector2");
        if (!processors.empty())
            return Fail(at, "processors \"" + processors + "\" are not supported");

        auto action = std::make_unique<InputAction>(name, kind, ct);
        std::vector<InputInteraction> parsed;
        std::string why;
        // ParseInteractions does not know the place in the document, so its message is collected
        // in `why` and Fail adds the position.
        if (!ParseInteractions(interactions, parsed, &why)) return Fail(at, why);
        action->SetInteractions(std::move(parsed));
        // By default a Value action picks up a control already held when it is enabled, such as a
        // tilted stick, while a Button action waits for it to be let go first. The definition can
        // override either.
        bool initialStateCheck = kind == InputActionType::Value;
        if (!Bool(o, "initialStateCheck", at, initialStateCheck)) return false;
        action->SetInitialStateCheck(initialStateCheck);
        map.AddAction(std::move(action));
        return true;
    }

    // Turns the flat list into sources. A composite is a head entry followed by its parts, so it
    // is gathered in `composite` and given to its action only when the next non-part entry or the
    // end of the list closes it. With a head at 0, "up" at 1, "down" at 2 and a plain key at 3,
    // reading entry 3 first adds the composite with bindingIndex 0, then a separate source with
    // index 3.
    bool Bindings(const json& list, const std::string& where, InputActionMap& map) {
        InputAction::Source composite;
        InputAction* compositeAction = nullptr;
        bool inComposite = false;
        auto closeComposite = [&]() -> bool {
            if (!inComposite) return true;
            inComposite = false;
            // A head without parts would read as a constant zero, so it is refused. Its
            // bindingIndex serves as the list position in the message because each accepted entry
            // adds exactly one binding to the map.
            if (composite.up.empty() && composite.down.empty() && composite.left.empty() &&
                composite.right.empty())
                return Fail(where + ".bindings[" + std::to_string(composite.bindingIndex) + "]",
                            "composite has no parts");
            compositeAction->AddSource(std::move(composite));
            composite = {};
            return true;
        };

        for (size_t i = 0; i < list.size(); ++i) {
            const json& o = list[i];
            const std::string at = where + ".bindings[" + std::to_string(i) + "]";
            if (!o.is_object()) return Fail(at, "expected an object");
            if (!OnlyKeys(o,
                          {"name", "id", "path", "interactions", "processors", "groups", "action",
                           "isComposite", "isPartOfComposite"},
                          at))
                return false;
            InputBinding b;
            std::string interactions, processors;
            if (!String(o, "name", at, b.name, false) || !String(o, "path", at, b.path, true) ||
                !String(o, "groups", at, b.groups, false) ||
                !String(o, "action", at, b.action, true) ||
                !String(o, "interactions", at, interactions, false) ||
                !String(o, "processors", at, processors, false) ||
                !Bool(o, "isComposite", at, b.isComposite) ||
                !Bool(o, "isPartOfComposite", at, b.isPartOfComposite))
                return false;
            const std::string what = at + " (action \"" + b.action + "\")";
            if (b.isComposite && b.isPartOfComposite)
                return Fail(what, "a binding cannot be a composite and a part at once");
            if (!interactions.empty())
                return Fail(what, "interactions belong to the action, not to a binding");
            if (!processors.empty())
                return Fail(what, "processors \"" + processors + "\" are not supported");
            InputAction* action = map.FindAction(b.action);
            if (!action) return Fail(what, "no action of that name in the map");

            if (b.isPartOfComposite) {
                // Parts must follow their head without a break, because a plain binding in between
                // closes the composite.
                if (!inComposite) return Fail(what, "a composite part outside a composite");
                // Each part names its action again in the definition, so it has to agree with the
                // head.
                if (action != compositeAction)
                    return Fail(what, "a part of a composite of action \"" +
                                          compositeAction->name() + "\"");
                const auto control = FindControl(b.path);
                if (!control) return Fail(what, "unknown control \"" + b.path + "\"");
                // A part contributes one number, the x that ReadSource takes from its control, so
                // a stick does not fit.
                if (ControlInfoOf(*control).kind == ControlKind::Stick)
                    return Fail(what, "\"" + b.path + "\" is a stick; parts need buttons");
                std::vector<ControlId>* part = nullptr;
                if (EqualsNoCase(b.name, "up")) part = &composite.up;
                if (EqualsNoCase(b.name, "down")) part = &composite.down;
                if (EqualsNoCase(b.name, "left")) part = &composite.left;
                if (EqualsNoCase(b.name, "right")) part = &composite.right;
                if (!part)
                    return Fail(what, "unknown part \"" + b.name +
                                          "\" of a 2DVector (known: up, down, left, right)");
                // Appended, not assigned: "up" may be listed twice, for example for W and for the
                // up arrow, and ReadSource then takes the stronger of the two.
                part->push_back(*control);
                // A part gets an entry in the map's list but no source of its own. The composite's
                // source carries the index of the head, so a group mask is tested on the head's
                // entry.
                map.AddBinding(std::move(b));
                continue;
            }

            // This must come before `composite` is overwritten below, or the parts gathered so far
            // would be lost.
            if (!closeComposite()) return false;
            // bindingIndex is 16 bits wide. Refusing once there are 65535 entries keeps the
            // largest index at 65534, so the cast below cannot wrap.
            if (map.bindings().size() >= 0xFFFF) return Fail(what, "too many bindings");
            const auto index = uint16_t(map.bindings().size());
            if (b.isComposite) {
                InputAction::Source s;
                s.kind = InputAction::Source::Kind::Vector2Composite;
                s.bindingIndex = index;
                std::string why;
                if (!ParseComposite(b.path, s, &why)) return Fail(what, why);
                if (action->expectedControlType() != InputControlType::Vector2)
                    return Fail(what, "a 2DVector composite needs a Vector2 action");
                composite = std::move(s);
                // This pointer stays valid through the loop because the map holds its actions
                // through unique_ptr and none are added or removed here.
                compositeAction = action;
                inComposite = true;
            } else {
                const auto control = FindControl(b.path);
                if (!control) return Fail(what, "unknown control \"" + b.path + "\"");
                const bool stick = ControlInfoOf(*control).kind == ControlKind::Stick;
                const bool wantsVector = action->expectedControlType() == InputControlType::Vector2;
                // Two pairings pass: a stick on a Vector2 action, and a control that is not a
                // stick on a Button or Axis action. To get a Vector2 from keys, the definition has
                // to use a composite.
                if (stick != wantsVector)
                    return Fail(what, "\"" + b.path + "\" does not give the action's value (" +
                                          (wantsVector ? "Vector2" : "a button or axis") + ")");
                InputAction::Source s;
                s.kind = InputAction::Source::Kind::Control;
                s.bindingIndex = index;
                s.control = *control;
                action->AddSource(std::move(s));
            }
            map.AddBinding(std::move(b));
        }
        // A composite at the end of the list has no later entry to close it; without this call its
        // source would not be added.
        return closeComposite();
    }

    // "2DVector" or "2DVector(mode=N)".
    static bool ParseComposite(std::string_view path, InputAction::Source& s, std::string* why) {
        // `why` must not be null here. For "2DVector" and "2DVector()" the mode of `s` is left at
        // its default, DigitalNormalized.
        std::string_view name = path, params;
        if (const size_t open = path.find('('); open != std::string_view::npos) {
            if (path.back() != ')') {
                *why = "composite \"" + std::string(path) + "\": missing ')'";
                return false;
            }
            name = path.substr(0, open);
            // In "2DVector(mode=2)", 16 characters with '(' at 8, this takes 6 characters from
            // position 9, "mode=2".
            params = path.substr(open + 1, path.size() - open - 2);
        }
        if (!EqualsNoCase(name, "2DVector")) {
            *why = "unknown composite \"" + std::string(name) + "\" (known: 2DVector)";
            return false;
        }
        if (params.empty()) return true;
        // The parameter text has to match exactly, so "mode = 1" with spaces is refused, whereas
        // ParseInteractions trims its keys and values.
        if (params == "mode=0") {
            s.mode = InputAction::Source::Mode::DigitalNormalized;
        } else if (params == "mode=1") {
            s.mode = InputAction::Source::Mode::Digital;
        } else if (params == "mode=2") {
            s.mode = InputAction::Source::Mode::Analog;
        } else {
            *why = "composite \"" + std::string(path) + "\": parameters must be mode=0, 1 or 2";
            return false;
        }
        return true;
    }

private:
    std::string_view label_;
    std::string* error_;
};

// Each non-empty field of the mask narrows the match and empty ones are ignored, so a mask with no
// field set matches any binding. The mask's groups text is compared as a single group name with
// each entry of the binding's list.
bool BindingMatches(const InputBinding& b, const InputBinding& mask) {
    if (!mask.path.empty() && !EqualsNoCase(b.path, mask.path)) return false;
    if (!mask.name.empty() && !EqualsNoCase(b.name, mask.name)) return false;
    if (!mask.action.empty() && !EqualsNoCase(b.action, mask.action)) return false;
    if (!mask.groups.empty() && !b.InGroup(mask.groups)) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// InputActionMap
// ---------------------------------------------------------------------------------------------

InputActionMap::InputActionMap(std::string name) : name_(std::move(name)) {}

InputActionMap::~InputActionMap() {
    // The destructor body runs before the members are destroyed, so the system is told to drop the
    // map while its actions still exist.
    if (system_) system_->Unregister(this);
}

// Returns null when no name matches. The loader refuses a second action of the same name, so in a
// loaded map the match is unique.
InputAction* InputActionMap::FindAction(std::string_view name) const {
    for (auto& a : actions_)
        if (EqualsNoCase(a->name(), name)) return a.get();
    return nullptr;
}

// Takes ownership. The returned pointer stays valid when the vector grows, because only the
// unique_ptr is moved, not the action it holds.
InputAction* InputActionMap::AddAction(std::unique_ptr<InputAction> action) {
    action->map_ = this;
    actions_.push_back(std::move(action));
    return actions_.back().get();
}

void InputActionMap::Enable() {
    AttachToSystem();
    // Actions that are already enabled return at once and keep a press in progress.
    for (auto& a : actions_) a->Enable();
}

void InputActionMap::Disable() {
    // Actions in progress send their cancel from here, one after another. The map stays attached
    // to the system, so a later Enable does not register it again.
    for (auto& a : actions_) a->Disable();
}

// One enabled action is enough, since actions can also be enabled singly. A map without actions
// reports false even after Enable.
bool InputActionMap::enabled() const {
    for (auto& a : actions_)
        if (a->enabled()) return true;
    return false;
}

void InputActionMap::AttachToSystem() {
    // Both the map's Enable and that of each action come through here, so this test keeps the map
    // from registering twice. While no system exists system_ stays null, and the next enable tries
    // again.
    if (system_) return;
    system_ = InputSystem::Current();
    if (system_) {
        system_->Register(this);
    } else {
        Log::Warn("Input: map '{}' enabled without an input system; it will read nothing", name_);
    }
}

void InputActionMap::Update(const InputSystem& system, double now, uint64_t updateIndex) {
    // Index loop: a listener may enable or disable actions, never add them.
    for (size_t i = 0; i < actions_.size(); ++i) actions_[i]->Update(system, now, updateIndex);
}

// InputAction::Update asks this for each source. Only the groups of the mask count here, not its
// path, name or action, and a missing asset or mask means no restriction. With the mask group
// "Gamepad", a binding in "Keyboard;Gamepad" is active and one without groups is not.
bool InputActionMap::BindingActive(uint16_t bindingIndex) const {
    if (!asset_ || !asset_->bindingMask() || bindingIndex >= bindings_.size()) return true;
    const InputBinding& mask = *asset_->bindingMask();
    return mask.groups.empty() || bindings_[bindingIndex].InGroup(mask.groups);
}

bool InputActionMap::DeviceAllowed(const InputDevice& device) const {
    // No device list means no restriction, but a list that is present and empty allows no device.
    if (!asset_ || !asset_->devices()) return true;
    const auto& ids = *asset_->devices();
    return std::find(ids.begin(), ids.end(), device.id()) != ids.end();
}

// ---------------------------------------------------------------------------------------------
// InputActionAsset
// ---------------------------------------------------------------------------------------------

std::unique_ptr<InputActionAsset> InputActionAsset::FromJson(std::string_view text,
                                                             std::string_view label,
                                                             std::string* error) {
    // With exceptions off, malformed text gives a discarded value instead of a throw, which the
    // next test catches. Comments are skipped, so a definition may carry notes.
    json root = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false,
                            /*ignore_comments=*/true);
    if (root.is_discarded()) {
        if (error) *error = std::string(label) + ": not valid JSON";
        return nullptr;
    }
    auto asset = std::make_unique<InputActionAsset>();
    Reader reader(label, error);
    // Reader fills the asset as it goes, so a failure can leave it half built. Returning null
    // destroys it, and callers get either a complete asset or none.
    if (!reader.Asset(root, *asset)) return nullptr;
    return asset;
}

std::unique_ptr<InputActionAsset> InputActionAsset::LoadFile(const std::string& path,
                                                             std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot open the input definition";
        return nullptr;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // The path doubles as the label, so messages begin with the file's path. An empty file reaches
    // the parser as empty text and fails there as invalid JSON.
    return FromJson(ss.str(), path, error);
}

InputActionMap* InputActionAsset::AddMap(std::unique_ptr<InputActionMap> map) {
    // The map follows this pointer for its mask and device checks, so the asset has to stay at one
    // address while it owns maps.
    map->asset_ = this;
    maps_.push_back(std::move(map));
    return maps_.back().get();
}

InputActionMap* InputActionAsset::FindActionMap(std::string_view name) const {
    for (auto& m : maps_)
        if (EqualsNoCase(m->name(), name)) return m.get();
    return nullptr;
}

InputAction* InputActionAsset::FindAction(std::string_view nameOrPath) const {
    // "Player/Move" is split at position 6 into map "Player" and action "Move", and no other map
    // is tried if that one lacks the action. A bare name is looked for map by map in the order
    // they were added, so if two maps share an action name the first one wins.
    if (const size_t slash = nameOrPath.find('/'); slash != std::string_view::npos) {
        InputActionMap* map = FindActionMap(nameOrPath.substr(0, slash));
        return map ? map->FindAction(nameOrPath.substr(slash + 1)) : nullptr;
    }
    for (auto& m : maps_)
        if (InputAction* a = m->FindAction(nameOrPath)) return a;
    return nullptr;
}

// Returns an index into the list of the map that matched, not a position across the whole asset;
// the map itself can be reached through the action's actionMap(). The first match in map and list
// order wins, and `action` may be null if only the index is wanted.
int InputActionAsset::FindBinding(const InputBinding& mask, InputAction** action) const {
    for (auto& m : maps_) {
        const auto& bindings = m->bindings();
        for (size_t i = 0; i < bindings.size(); ++i) {
            if (!BindingMatches(bindings[i], mask)) continue;
            if (action) *action = m->FindAction(bindings[i].action);
            return int(i);
        }
    }
    if (action) *action = nullptr;
    return -1;
}

// Scheme relies on a negative result for "not found", because 0 is the index of the first scheme.
int InputActionAsset::FindControlSchemeIndex(std::string_view name) const {
    for (size_t i = 0; i < schemes_.size(); ++i)
        if (EqualsNoCase(schemes_[i].name, name)) return int(i);
    return -1;
}

void InputActionAsset::Enable() {
    for (auto& m : maps_) m->Enable();
}

void InputActionAsset::Disable() {
    // Cancel notifications of actions in progress are raised inside this call, before it returns.
    for (auto& m : maps_) m->Disable();
}

// True as soon as one action in one map is enabled, so it does not show that the whole asset is
// on.
bool InputActionAsset::enabled() const {
    for (auto& m : maps_)
        if (m->enabled()) return true;
    return false;
}

}  // namespace sv

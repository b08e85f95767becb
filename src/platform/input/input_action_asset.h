// Action maps and the action asset: the actions, bindings and control schemes of an input
// definition file (assets/input/<Name>.json), loaded and checked once.
//
// File shape:
//   { "name": "PlayerInputActions",
//     "maps": [ { "name": "Player",
//                 "actions":  [ { "name": "Move", "type": "Value", "expectedControlType":
//                 "Vector2",
//                                 "interactions": "", "initialStateCheck": true } ],
//                 "bindings": [ { "name": "WASD", "path": "2DVector", "action": "Move",
//                                 "isComposite": true },
//                               { "name": "up", "path": "<Keyboard>/w", "action": "Move",
//                                 "isPartOfComposite": true }, ... ] } ],
//     "controlSchemes": [ { "name": "Gamepad", "bindingGroup": "Gamepad",
//                           "devices": [ { "devicePath": "<Gamepad>", "isOptional": true } ] } ] }
// Optional keys: "id" anywhere (kept by editors, ignored here), "processors" (must be empty),
// "groups", "interactions", "initialStateCheck", "isOR". Unknown keys, unknown controls, bindings
// that name no action, parts outside a composite and controls that do not fit the action's value
// are load errors naming the file and the entry.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input_action.h"

namespace sv {

class InputActionAsset;

class InputActionMap {
public:
    explicit InputActionMap(std::string name);
    ~InputActionMap();
    InputActionMap(const InputActionMap&) = delete;
    InputActionMap& operator=(const InputActionMap&) = delete;

    const std::string& name() const { return name_; }
    InputActionAsset* asset() const { return asset_; }
    const std::vector<std::unique_ptr<InputAction>>& actions() const { return actions_; }
    const std::vector<InputBinding>& bindings() const { return bindings_; }
    InputAction* FindAction(std::string_view name) const;  // case-insensitive

    // Enables or disables every action of the map.
    void Enable();
    void Disable();
    // True while any action of the map is enabled.
    bool enabled() const;

    // Loader use.
    InputAction* AddAction(std::unique_ptr<InputAction> action);
    void AddBinding(InputBinding binding) { bindings_.push_back(std::move(binding)); }

    // Input-system use: runs the enabled actions.
    void Update(const InputSystem& system, double now, uint64_t updateIndex);
    // Whether a binding takes part under the asset's binding mask.
    bool BindingActive(uint16_t bindingIndex) const;
    // Whether the asset's device list allows `device`.
    bool DeviceAllowed(const InputDevice& device) const;
    void ForgetSystem() { system_ = nullptr; }
    InputSystem* system() const { return system_; }
    // Registers the map with the current input system, once.
    void AttachToSystem();

private:
    friend class InputActionAsset;
    std::string name_;
    InputActionAsset* asset_ = nullptr;
    std::vector<std::unique_ptr<InputAction>> actions_;
    std::vector<InputBinding> bindings_;
    InputSystem* system_ = nullptr;
};

// A device a control scheme asks for.
struct InputDeviceRequirement {
    std::string controlPath;  // "<Gamepad>"
    bool isOptional = false;
    bool isOR = false;
};

struct InputControlScheme {
    std::string name;          // "Gamepad"
    std::string bindingGroup;  // bindings in this group belong to the scheme
    std::vector<InputDeviceRequirement> deviceRequirements;
};

class InputActionAsset {
public:
    // Parses and checks a definition. nullptr, with the reason in `error`, when it is broken.
    static std::unique_ptr<InputActionAsset> FromJson(std::string_view json, std::string_view label,
                                                      std::string* error);
    static std::unique_ptr<InputActionAsset> LoadFile(const std::string& path, std::string* error);

    InputActionAsset() = default;
    InputActionAsset(const InputActionAsset&) = delete;
    InputActionAsset& operator=(const InputActionAsset&) = delete;

    const std::string& name() const { return name_; }
    const std::vector<std::unique_ptr<InputActionMap>>& actionMaps() const { return maps_; }
    InputActionMap* FindActionMap(std::string_view name) const;
    // "Map/Action", or just "Action" (first map that has it).
    InputAction* FindAction(std::string_view nameOrPath) const;
    // Index (within its map) of the first binding whose non-empty fields of `mask` (path, name,
    // action, groups) all match, with its action; -1 when none does.
    int FindBinding(const InputBinding& mask, InputAction** action = nullptr) const;

    const std::vector<InputControlScheme>& controlSchemes() const { return schemes_; }
    // Index of the scheme, or -1.
    int FindControlSchemeIndex(std::string_view name) const;

    // Only bindings in the mask's groups take part (none: every binding does).
    const std::optional<InputBinding>& bindingMask() const { return bindingMask_; }
    void SetBindingMask(std::optional<InputBinding> mask) { bindingMask_ = std::move(mask); }
    // Only these devices (by InputDevice::id) feed the asset (none: every device does).
    const std::optional<std::vector<uint32_t>>& devices() const { return devices_; }
    void SetDevices(std::optional<std::vector<uint32_t>> ids) { devices_ = std::move(ids); }

    void Enable();
    void Disable();
    bool enabled() const;

    // Loader use.
    void SetName(std::string n) { name_ = std::move(n); }
    InputActionMap* AddMap(std::unique_ptr<InputActionMap> map);
    void AddControlScheme(InputControlScheme scheme) { schemes_.push_back(std::move(scheme)); }

private:
    std::string name_;
    std::vector<std::unique_ptr<InputActionMap>> maps_;
    std::vector<InputControlScheme> schemes_;
    std::optional<InputBinding> bindingMask_;
    std::optional<std::vector<uint32_t>> devices_;
};

}  // namespace sv

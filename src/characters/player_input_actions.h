// PlayerInputActions: the player's input-action map "Player" (Move, Jump, DropObjects,
// CollectObjects, Run) and its "Gamepad" control scheme, built from the definition
// assets/input/PlayerInputActions.json, with one accessor per action.
//
// Receivers implementing IPlayerActions hear every notification (started, performed and
// cancelled) of every action through AddCallbacks. A definition that cannot be read, or that lacks
// one of the five actions, is logged and leaves an empty map: the accessors answer nullptr and the
// player simply cannot be moved, the rest of the game runs on.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input_action_asset.h"

namespace shopvale {

using InputContext = sv::InputAction::CallbackContext;

class IPlayerActions {
public:
    virtual ~IPlayerActions() = default;
    virtual void OnMove(const InputContext& context) = 0;
    virtual void OnJump(const InputContext& context) = 0;
    virtual void OnDropObjects(const InputContext& context) = 0;
    virtual void OnCollectObjects(const InputContext& context) = 0;
    virtual void OnRun(const InputContext& context) = 0;
};

class PlayerInputActions {
public:
    static constexpr const char* kFileName = "input/PlayerInputActions.json";
    static constexpr const char* kAssetName = "PlayerInputActions";
    static constexpr const char* kMapName = "Player";
    static constexpr const char* kGamepadScheme = "Gamepad";

    // Reads the definition from the running engine's asset folder.
    PlayerInputActions();
    // Builds from definition text (label names it in log lines).
    PlayerInputActions(std::string_view json, std::string_view label);
    ~PlayerInputActions();
    PlayerInputActions(const PlayerInputActions&) = delete;
    PlayerInputActions& operator=(const PlayerInputActions&) = delete;

    // Whether the definition was read and has every action.
    bool valid() const { return m_Player != nullptr; }
    sv::InputActionAsset& asset() { return *asset_; }

    // The "Player" map and its actions (nullptr when the definition was unusable).
    sv::InputActionMap* Player() const { return m_Player; }
    sv::InputAction* Move() const { return m_Move; }
    sv::InputAction* Jump() const { return m_Jump; }
    sv::InputAction* DropObjects() const { return m_DropObjects; }
    sv::InputAction* CollectObjects() const { return m_CollectObjects; }
    sv::InputAction* Run() const { return m_Run; }

    // The "Gamepad" scheme (looked up on first use), or nullptr.
    const sv::InputControlScheme* GamepadScheme();

    // Receivers hear started, performed and cancelled of every action. Adding a receiver twice
    // does nothing; removing an unknown one does nothing.
    void AddCallbacks(IPlayerActions* receiver);
    void RemoveCallbacks(IPlayerActions* receiver);
    // Replaces every receiver by this one (nullptr: none).
    void SetCallbacks(IPlayerActions* receiver);

    // The asset's own members.
    const std::optional<sv::InputBinding>& bindingMask() const { return asset_->bindingMask(); }
    void SetBindingMask(std::optional<sv::InputBinding> mask) {
        asset_->SetBindingMask(std::move(mask));
    }
    const std::optional<std::vector<uint32_t>>& devices() const { return asset_->devices(); }
    void SetDevices(std::optional<std::vector<uint32_t>> ids) {
        asset_->SetDevices(std::move(ids));
    }
    const std::vector<sv::InputControlScheme>& controlSchemes() const {
        return asset_->controlSchemes();
    }
    const std::vector<sv::InputBinding>* bindings() const {
        return m_Player ? &m_Player->bindings() : nullptr;
    }
    sv::InputAction* FindAction(std::string_view nameOrPath) const {
        return asset_->FindAction(nameOrPath);
    }
    int FindBinding(const sv::InputBinding& mask, sv::InputAction** action = nullptr) const {
        return asset_->FindBinding(mask, action);
    }
    // Every action of every map, in order.
    std::vector<sv::InputAction*> Actions() const;
    void Enable() { asset_->Enable(); }
    void Disable() { asset_->Disable(); }
    bool enabled() const { return asset_->enabled(); }
    // Disables the actions and forgets the receivers; the accessors answer nullptr afterwards.
    void Dispose();

private:
    void Bind(std::unique_ptr<sv::InputActionAsset> loaded, std::string_view label,
              const std::string& error);
    void Subscribe(IPlayerActions* receiver);
    void Unsubscribe(IPlayerActions* receiver);

    std::unique_ptr<sv::InputActionAsset> asset_;
    sv::InputActionMap* m_Player = nullptr;
    sv::InputAction* m_Move = nullptr;
    sv::InputAction* m_Jump = nullptr;
    sv::InputAction* m_DropObjects = nullptr;
    sv::InputAction* m_CollectObjects = nullptr;
    sv::InputAction* m_Run = nullptr;
    int m_GamepadSchemeIndex = -1;
    std::vector<IPlayerActions*> m_PlayerActionsCallbackInterfaces;
};

}  // namespace shopvale

/*
 * Loads an input definition and accepts it whole or not at all. Both constructors pass their
 * result to Bind, which sets the map and action pointers only after its checks have passed and
 * otherwise leaves a blank asset. A null m_Player therefore marks an unusable definition, and the
 * subscription code tests it. Receivers are kept in a list so that they can be detached again,
 * which Dispose does before it clears the pointers.
 */
#include "characters/player_input_actions.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/log.h"

namespace shopvale {

PlayerInputActions::PlayerInputActions() {
    sv::Engine* engine = sv::Engine::Current();
    // Without a running engine the path falls back to the relative
    // assets/input/PlayerInputActions.json.
    const std::string path =
        engine ? engine->AssetPath(kFileName) : std::string("assets/") + kFileName;
    std::string error;
    auto loaded = sv::InputActionAsset::LoadFile(path, &error);
    Bind(std::move(loaded), path, error);
}

PlayerInputActions::PlayerInputActions(std::string_view json, std::string_view label) {
    std::string error;
    auto loaded = sv::InputActionAsset::FromJson(json, label, &error);
    Bind(std::move(loaded), label, error);
}

PlayerInputActions::~PlayerInputActions() {
    Dispose();
}

void PlayerInputActions::Bind(std::unique_ptr<sv::InputActionAsset> loaded, std::string_view label,
                              const std::string& error) {
    if (!loaded) {
        sv::Log::Error("Input: {}; the player cannot be moved", error);
        // A blank asset stands in because Enable, Disable, FindAction and others dereference
        // asset_ without testing it.
        asset_ = std::make_unique<sv::InputActionAsset>();
        return;
    }
    asset_ = std::move(loaded);
    sv::InputActionMap* map = asset_->FindActionMap(kMapName);
    sv::InputAction* actions[5] = {};
    const char* names[5] = {"Move", "Jump", "DropObjects", "CollectObjects", "Run"};
    for (int i = 0; i < 5; ++i) {
        // If the map itself is absent every lookup gives nullptr, so the log names Player/Move as
        // the missing action.
        actions[i] = map ? map->FindAction(names[i]) : nullptr;
        if (!actions[i]) {
            sv::Log::Error("Input: {}: no action \"{}/{}\"; the player cannot be moved", label,
                           kMapName, names[i]);
            // This destroys the loaded asset along with the actions found so far. No member points
            // into it yet, since they are assigned only at the end.
            asset_ = std::make_unique<sv::InputActionAsset>();
            return;
        }
    }
    // PlayerControl reads Move as a Vector2, so another control type is refused here. The loop
    // above has already ensured that actions[0] is not null.
    if (actions[0]->expectedControlType() != sv::InputControlType::Vector2) {
        sv::Log::Error("Input: {}: \"{}/Move\" must carry a Vector2; the player cannot be moved",
                       label, kMapName);
        asset_ = std::make_unique<sv::InputActionAsset>();
        return;
    }
    m_Player = map;
    // The indices follow the order of names above, so both must change together. The pointers are
    // borrowed from asset_ and last only as long as it does.
    m_Move = actions[0];
    m_Jump = actions[1];
    m_DropObjects = actions[2];
    m_CollectObjects = actions[3];
    m_Run = actions[4];
}

const sv::InputControlScheme* PlayerInputActions::GamepadScheme() {
    // -1 means not looked up yet. Should the search itself answer -1, it is repeated on the next
    // call.
    if (m_GamepadSchemeIndex == -1)
        m_GamepadSchemeIndex = asset_->FindControlSchemeIndex(kGamepadScheme);
    if (m_GamepadSchemeIndex < 0) return nullptr;
    return &asset_->controlSchemes()[size_t(m_GamepadSchemeIndex)];
}

void PlayerInputActions::Subscribe(IPlayerActions* r) {
    if (!m_Player) return;
    auto all = [r](sv::InputAction* a, void (IPlayerActions::*method)(const InputContext&)) {
        a->started.AddListener(r, method);
        a->performed.AddListener(r, method);
        a->canceled.AddListener(r, method);
    };
    all(m_Move, &IPlayerActions::OnMove);
    all(m_Jump, &IPlayerActions::OnJump);
    all(m_DropObjects, &IPlayerActions::OnDropObjects);
    all(m_CollectObjects, &IPlayerActions::OnCollectObjects);
    all(m_Run, &IPlayerActions::OnRun);
}

void PlayerInputActions::Unsubscribe(IPlayerActions* r) {
    if (!m_Player) return;
    // Must mirror Subscribe pair for pair: a listener missed here would go on calling a receiver
    // that has been removed.
    auto all = [r](sv::InputAction* a, void (IPlayerActions::*method)(const InputContext&)) {
        a->started.RemoveListener(r, method);
        a->performed.RemoveListener(r, method);
        a->canceled.RemoveListener(r, method);
    };
    all(m_Move, &IPlayerActions::OnMove);
    all(m_Jump, &IPlayerActions::OnJump);
    all(m_DropObjects, &IPlayerActions::OnDropObjects);
    all(m_CollectObjects, &IPlayerActions::OnCollectObjects);
    all(m_Run, &IPlayerActions::OnRun);
}

void PlayerInputActions::AddCallbacks(IPlayerActions* receiver) {
    auto& list = m_PlayerActionsCallbackInterfaces;
    // A second entry for the same receiver would deliver each notification to it twice.
    if (!receiver || std::find(list.begin(), list.end(), receiver) != list.end()) return;
    list.push_back(receiver);
    Subscribe(receiver);
}

void PlayerInputActions::RemoveCallbacks(IPlayerActions* receiver) {
    auto& list = m_PlayerActionsCallbackInterfaces;
    auto it = std::find(list.begin(), list.end(), receiver);
    if (it == list.end()) return;
    list.erase(it);
    Unsubscribe(receiver);
}

void PlayerInputActions::SetCallbacks(IPlayerActions* receiver) {
    // Each pass erases one entry, so the loop ends. A receiver that was already listed is removed
    // and then added afresh.
    while (!m_PlayerActionsCallbackInterfaces.empty())
        RemoveCallbacks(m_PlayerActionsCallbackInterfaces.back());
    AddCallbacks(receiver);
}

std::vector<sv::InputAction*> PlayerInputActions::Actions() const {
    std::vector<sv::InputAction*> out;
    for (auto& map : asset_->actionMaps())
        for (auto& a : map->actions()) out.push_back(a.get());
    return out;
}

void PlayerInputActions::Dispose() {
    if (!asset_) return;
    // Has to run while m_Player is still set, because Unsubscribe returns early once it is null
    // and the listeners would stay attached. asset_ itself is kept, so a repeated Dispose finds an
    // empty list and does no harm.
    SetCallbacks(nullptr);
    asset_->Disable();
    m_Player = nullptr;
    m_Move = m_Jump = m_DropObjects = m_CollectObjects = m_Run = nullptr;
}

}  // namespace shopvale

#include "ui/panel.h"

#include "core/game_manager.h"
#include "services/quality_manager.h"
#include "ui/progress_reset.h"
#include "platform/render/render_world.h"
#include "platform/time.h"

namespace shopvale {

SV_REGISTER_COMPONENT(Panel);
SV_REGISTER_COMPONENT(SettingsPanel);

// --- Panel
// ----------------------------------------------------------------------------------------

void Panel::Start() {
    if (_enableButton) _enableButton->onClick.AddListener(this, &Panel::Enable);
    if (_disableButton) _disableButton->OnButtonPressed.AddListener(this, &Panel::Disable);
    // The handles record the buttons hooked here, so a later ConfigurePanel cannot make OnDestroy
    // unhook different ones.
    enableButtonHandle_ = _enableButton;
    disableButtonHandle_ = _disableButton;
    listening_ = true;
    // The call is virtual: on a SettingsPanel it also reaches PauseGame(false, true), so the game
    // starts unpaused.
    SetPanelActive(false);
}

void Panel::OnDestroy() {
    // Without a Start there is nothing to unhook, and a second call finds the flag cleared.
    if (!listening_) return;
    listening_ = false;
    // The buttons may be on objects that outlive this one.
    if (auto* b = enableButtonHandle_.Get()) b->onClick.RemoveListener(this, &Panel::Enable);
    if (auto* b = disableButtonHandle_.Get()) b->OnButtonPressed.RemoveListener(this, &Panel::Disable);
}

void Panel::SetPanelActive(bool active) {
    if (_uiPanel) _uiPanel->SetActive(active);
}

// --- SettingsPanel
// --------------------------------------------------------------------------------

void SettingsPanel::Reflect(sv::FieldTable<SettingsPanel>& t) {
    // The base fields go through the shared template because this table is typed for
    // SettingsPanel, not Panel.
    ReflectPanel(t);
    t.Field("_shadowsToggle", &SettingsPanel::_shadowsToggle);
    t.Field("_vsyncToggle", &SettingsPanel::_vsyncToggle);
    t.Field("_joystickToggle", &SettingsPanel::_joystickToggle);
    t.Field("_joystick", &SettingsPanel::_joystick);
    t.Field("_mainLight", &SettingsPanel::_mainLight);
    t.Field("_resetProgressButton", &SettingsPanel::_resetProgressButton);
}

void SettingsPanel::Awake() {
    if (_shadowsToggle)
        _shadowsToggle->onValueChanged.AddListener(this, &SettingsPanel::ToggleShadows);
    if (_vsyncToggle) _vsyncToggle->onValueChanged.AddListener(this, &SettingsPanel::ToggleVSync);
    if (_resetProgressButton)
        _resetProgressButton->onClick.AddListener(this, &SettingsPanel::ResetGame);
    if (_joystickToggle)
        _joystickToggle->onValueChanged.AddListener(this, &SettingsPanel::ToggleJoystick);
    shadowsToggleHandle_ = _shadowsToggle;
    vsyncToggleHandle_ = _vsyncToggle;
    joystickToggleHandle_ = _joystickToggle;
    resetButtonHandle_ = _resetProgressButton;
    // This flag is separate from Panel's private one of the same name: Awake sets this one, Start
    // the other, so either set of listeners can exist without the other.
    listening_ = true;
}

void SettingsPanel::OnDestroy() {
    // Panel unhooks its two buttons under its own flag. This runs before the check below, so those
    // buttons are released even if Awake never hooked the toggles.
    Panel::OnDestroy();
    if (!listening_) return;
    listening_ = false;
    if (auto* t = shadowsToggleHandle_.Get())
        t->onValueChanged.RemoveListener(this, &SettingsPanel::ToggleShadows);
    if (auto* t = vsyncToggleHandle_.Get()) t->onValueChanged.RemoveListener(this, &SettingsPanel::ToggleVSync);
    if (auto* b = resetButtonHandle_.Get()) b->onClick.RemoveListener(this, &SettingsPanel::ResetGame);
    if (auto* t = joystickToggleHandle_.Get())
        t->onValueChanged.RemoveListener(this, &SettingsPanel::ToggleJoystick);
}

void SettingsPanel::SetPanelActive(bool active) {
    Panel::SetPanelActive(active);
    // The pause follows the panel's state: opening passes true, closing false. Without a
    // GameManager the panel still opens and closes.
    if (GameManager* game = GameManager::I()) game->PauseGame(active, true);
}

void SettingsPanel::ToggleShadows(bool value) {
    // The quality manager holds the renderer's pipeline settings; without it, the renderer's own.
    sv::RenderPipelineSettings* pipeline = nullptr;
    if (QualityManager* quality = QualityManager::I()) pipeline = quality->data;
    if (!pipeline)
        if (sv::RenderWorld* world = sv::RenderWorld::Current()) pipeline = &world->pipeline();
    if (pipeline) pipeline->shadows = value;
    // The light is switched along with the pipeline, and also when no pipeline was found.
    if (_mainLight) _mainLight->shadows = value ? sv::LightShadows::Soft : sv::LightShadows::None;
}

void SettingsPanel::ToggleVSync(bool value) {
    sv::Time::SetVsync(value);
}

void SettingsPanel::ToggleJoystick(bool value) {
    if (_joystick) _joystick->SetMagnetFactor(value ? kJoystickMagnetOn : kJoystickMagnetOff);
}

void SettingsPanel::ResetGame() {
    if (ProgressReset::Action reset = ProgressReset::Current()) reset();
}

}  // namespace shopvale

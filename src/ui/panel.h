// Panel: a screen panel shown by one button and hidden by a close button; it starts hidden.
// SettingsPanel: the settings on a Panel — shadows, vertical sync, the on-screen joystick's
// magnet and the progress reset. The game pauses (music on) while the settings are open.
//   ToggleShadows(on)   the renderer's shadows (QualityManager) on and the main light's shadows
//                       soft; off: both off
//   ToggleVSync(on)     vertical sync on (1) or off (0)
//   ToggleJoystick(on)  the stick's magnet factor 0.01 (on) or 10 (off); nothing without a stick
//   ResetGame()         deletes the save and the preferences and reloads the store
// The toggles keep the states the scene gives them; nothing is read back into them.
#pragma once

#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/render/light.h"
#include "platform/ui/on_screen_joystick.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_toggle.h"
#include "ui/close_button.h"

namespace shopvale {

class Panel : public sv::Component {
    SV_COMPONENT(Panel)
public:
    // File fields: _uiPanel, _enableButton, _disableButton.
    static void Reflect(sv::FieldTable<Panel>& t) { ReflectPanel(t); }
    template <class T>
    static void ReflectPanel(sv::FieldTable<T>& t) {
        t.Field("_uiPanel", &Panel::_uiPanel);
        t.Field("_enableButton", &Panel::_enableButton);
        t.Field("_disableButton", &Panel::_disableButton);
    }

    uint8_t Ticks() const override { return 0; }
    void Start() override;
    void OnDestroy() override;

    void Enable() { SetPanelActive(true); }
    void Disable() { SetPanelActive(false); }
    virtual void SetPanelActive(bool active);

    bool PanelActive() const { return _uiPanel && _uiPanel->activeSelf(); }
    void ConfigurePanel(sv::GameObject* panel, sv::UiButton* enable, CloseButton* disable) {
        _uiPanel = panel;
        _enableButton = enable;
        _disableButton = disable;
    }

protected:
    sv::GameObject* _uiPanel = nullptr;
    sv::UiButton* _enableButton = nullptr;
    CloseButton* _disableButton = nullptr;
    // The buttons listened to, reached through handles: at the end of a scene they may go first.
    sv::Handle<sv::UiButton> enableButtonHandle_;
    sv::Handle<CloseButton> disableButtonHandle_;

private:
    bool listening_ = false;
};

class SettingsPanel : public Panel {
    SV_COMPONENT(SettingsPanel)
public:
    static constexpr float kJoystickMagnetOn = 0.01f;
    static constexpr float kJoystickMagnetOff = 10.0f;

    // File fields: the panel's, then _shadowsToggle, _vsyncToggle, _joystickToggle, _joystick,
    // _mainLight, _resetProgressButton.
    static void Reflect(sv::FieldTable<SettingsPanel>& t);

    void Awake() override;
    void OnDestroy() override;
    void SetPanelActive(bool active) override;

    void ToggleShadows(bool value);
    void ToggleVSync(bool value);
    void ToggleJoystick(bool value);
    void ResetGame();

    void ConfigureSettings(sv::UiToggle* shadows, sv::UiToggle* vsync, sv::UiToggle* joystick,
                           sv::OnScreenJoystick* stick, sv::DirectionalLight* light,
                           sv::UiButton* reset) {
        _shadowsToggle = shadows;
        _vsyncToggle = vsync;
        _joystickToggle = joystick;
        _joystick = stick;
        _mainLight = light;
        _resetProgressButton = reset;
    }

private:
    sv::UiToggle* _shadowsToggle = nullptr;
    sv::UiToggle* _vsyncToggle = nullptr;
    sv::UiToggle* _joystickToggle = nullptr;
    sv::OnScreenJoystick* _joystick = nullptr;
    sv::DirectionalLight* _mainLight = nullptr;
    sv::UiButton* _resetProgressButton = nullptr;
    sv::Handle<sv::UiToggle> shadowsToggleHandle_, vsyncToggleHandle_, joystickToggleHandle_;
    sv::Handle<sv::UiButton> resetButtonHandle_;
    bool listening_ = false;
};

}  // namespace shopvale

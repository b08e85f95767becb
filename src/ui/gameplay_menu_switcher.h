// GameplayMenuSwitcher: the start menu until the character first moves, then the play screen
// (every later movement repeats the switch). A control bound to SetMenuPanelBool brings the menu
// back with the close-up camera.
// ButtonTextColor: the auto-collect toggle. Each click flips the player's AutoCollectingMode and
// colours the label green while on, red while off; auto-collect starts on.
#pragma once

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_text.h"

namespace shopvale {

class GameplayMenuSwitcher : public sv::Component {
    SV_COMPONENT(GameplayMenuSwitcher)
public:
    enum class UIShow : int32_t { Menu = 0, Gameplay = 1 };

    static void Reflect(sv::FieldTable<GameplayMenuSwitcher>& t) {
        t.Field("_menuPanel", &GameplayMenuSwitcher::_menuPanel);
        t.Field("_gameplayPanel", &GameplayMenuSwitcher::_gameplayPanel);
    }

    uint8_t Ticks() const override { return 0; }
    void Start() override;
    void OnDestroy() override;

    void SwitchMenu(UIShow uiShow);
    void SetGameplayPanel(sv::Vector3) { SwitchMenu(UIShow::Gameplay); }
    void SetMenuPanelBool(bool);
    void Configure(sv::GameObject* menu, sv::GameObject* gameplay) {
        _menuPanel = menu;
        _gameplayPanel = gameplay;
    }

private:
    sv::GameObject* _menuPanel = nullptr;
    sv::GameObject* _gameplayPanel = nullptr;
    bool listening_ = false;
};

class ButtonTextColor : public sv::Component {
    SV_COMPONENT(ButtonTextColor)
public:
    static void Reflect(sv::FieldTable<ButtonTextColor>& t) {
        t.Field("_button", &ButtonTextColor::_button);
        t.Field("_text", &ButtonTextColor::_text);
        t.Field("_enabledColor", &ButtonTextColor::_enabledColor);
        t.Field("_disabledColor", &ButtonTextColor::_disabledColor);
        t.Field("_state", &ButtonTextColor::_state);
    }

    uint8_t Ticks() const override { return 0; }
    void Awake() override;
    void OnDestroy() override;

    void UpdateColor();
    void UpdateState();
    bool State() const { return _state; }
    void Configure(sv::UiButton* button, sv::UiText* text) {
        _button = button;
        _text = text;
    }

private:
    void ApplyToPlayer();

    sv::UiButton* _button = nullptr;
    sv::UiText* _text = nullptr;
    sv::Color _enabledColor{0, 1, 0, 1};
    sv::Color _disabledColor{1, 0, 0, 1};
    bool _state = true;
    bool listening_ = false;
};

}  // namespace shopvale

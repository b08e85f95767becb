#include "ui/gameplay_menu_switcher.h"

#include "characters/player.h"
#include "characters/player_control.h"
#include "services/camera_manager.h"

namespace shopvale {

SV_REGISTER_COMPONENT(GameplayMenuSwitcher);
SV_REGISTER_COMPONENT(ButtonTextColor);

void GameplayMenuSwitcher::Start() {
    if (PlayerControl* control = PlayerControl::I()) {
        control->move.AddListener(this, &GameplayMenuSwitcher::SetGameplayPanel);
        listening_ = true;
    }
    SwitchMenu(UIShow::Menu);
}

void GameplayMenuSwitcher::OnDestroy() {
    if (!listening_) return;
    listening_ = false;
    if (PlayerControl* control = PlayerControl::I())
        control->move.RemoveListener(this, &GameplayMenuSwitcher::SetGameplayPanel);
}

void GameplayMenuSwitcher::SwitchMenu(UIShow uiShow) {
    // Without this check another value would count as Menu, because gameplay is true for one value
    // only.
    if (uiShow != UIShow::Menu && uiShow != UIShow::Gameplay) return;
    const bool gameplay = uiShow == UIShow::Gameplay;
    if (_menuPanel) _menuPanel->SetActive(!gameplay);
    if (_gameplayPanel) _gameplayPanel->SetActive(gameplay);
}

// The argument is ignored: true and false both bring the menu back.
void GameplayMenuSwitcher::SetMenuPanelBool(bool) {
    SwitchMenu(UIShow::Menu);
    if (CameraManager* cameras = CameraManager::I())
        cameras->SetActiveCamera(CameraManager::CameraState::Focus);
}

void ButtonTextColor::Awake() {
    UpdateColor();
    if (_button) {
        _button->onClick.AddListener(this, &ButtonTextColor::UpdateState);
        listening_ = true;
    }
    // Pushes the starting state once, so the player agrees with the label before the first click.
    ApplyToPlayer();
}

void ButtonTextColor::OnDestroy() {
    if (listening_ && _button) _button->onClick.RemoveListener(this, &ButtonTextColor::UpdateState);
    listening_ = false;
}

void ButtonTextColor::UpdateColor() {
    if (_text) _text->SetColor(_state ? _enabledColor : _disabledColor);
}

void ButtonTextColor::UpdateState() {
    // The flip comes first because both calls below read _state: from true, a click colours the
    // label with _disabledColor and passes false to the player.
    _state = !_state;
    UpdateColor();
    ApplyToPlayer();
}

void ButtonTextColor::ApplyToPlayer() {
    if (Player* player = scene()->FindObjectOfType<Player>(true))
        player->ToggleAutoCollecting(_state);
}

}  // namespace shopvale

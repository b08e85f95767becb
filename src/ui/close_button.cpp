/*
 * Passes clicks on _button to OnButtonPressed while the component is enabled.
 */
#include "ui/close_button.h"

#include "platform/ui/ui_button.h"

namespace shopvale {

SV_REGISTER_COMPONENT(CloseButton);

void CloseButton::OnEnable() {
    if (!_button) return;
    _button->onClick.AddListener(this, &CloseButton::ButtonPressed);
    // Remembers the subscribed button, so OnDisable unsubscribes that one even after SetButton.
    _listenedButton = _button;
}

void CloseButton::OnDisable() {
    if (sv::UiButton* button = _listenedButton.Get())
        button->onClick.RemoveListener(this, &CloseButton::ButtonPressed);
    _listenedButton.Reset();
}

}  // namespace shopvale

/*
 * Passes a button's clicks on as the component's own OnButtonPressed event, and writes the labels
 * around it. Enabling hooks the button and remembers it in a handle; disabling clears that
 * remembered button, even if Configure has since set another.
 */
#include "ui/pay_button.h"

#include "platform/ui/ui_button.h"
#include "platform/ui/ui_text.h"

namespace shopvale {

SV_REGISTER_COMPONENT(PayButton);
SV_REGISTER_COMPONENT(PayButtonSmall);

namespace {
// Disabling drops every click listener of the button we hooked; the handle makes that safe
// after the button's own object went.
void ClearAll(sv::Handle<sv::UiButton>& listened) {
    if (sv::UiButton* button = listened.Get()) button->onClick.Clear();
    // An emptied handle makes a second disable do nothing.
    listened.Reset();
}
}  // namespace

void PayButton::OnEnable() {
    if (!_button) return;
    _button->onClick.AddListener(this, &PayButton::Raise);
    _listenedButton = _button;
}

void PayButton::OnDisable() {
    ClearAll(_listenedButton);
}

void PayButton::SetMainText(std::string_view text) {
    if (_mainText) _mainText->SetText(text);
}

void PayButton::SetDescriptionText(std::optional<std::string_view> text) {
    if (!_descriptionText) return;
    if (!text) {
        _descriptionText->gameObject()->SetActive(false);
        return;
    }
    // The object is shown before its text is written. An empty string still shows the label;
    // std::nullopt alone hides it.
    _descriptionText->gameObject()->SetActive(true);
    _descriptionText->SetText(*text);
}

void PayButton::SetInteractable(bool value) {
    if (_button) _button->SetInteractable(value);
}

void PayButtonSmall::OnEnable() {
    // A component without a button raises no clicks, and its handle stays empty.
    if (!_button) return;
    _button->onClick.AddListener(this, &PayButtonSmall::Raise);
    _listenedButton = _button;
}

void PayButtonSmall::OnDisable() {
    ClearAll(_listenedButton);
}

void PayButtonSmall::SetMainText(std::string_view text) {
    if (_text) _text->SetText(text);
}

void PayButtonSmall::SetInteractable(bool value) {
    if (_button) _button->SetInteractable(value);
}

}  // namespace shopvale

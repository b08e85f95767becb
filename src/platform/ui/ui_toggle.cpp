/*
 * Keeps the on/off state and the checkmark's alpha in step: a click on the button found in
 * OnEnable runs Flip, which goes through SetIsOn and so notifies listeners.
 */
#include "platform/ui/ui_toggle.h"

namespace sv {

SV_REGISTER_COMPONENT(UiToggle);

void UiToggle::Awake() {
    ShowCheckmark();
}

void UiToggle::OnEnable() {
    if (UiButton* button = GetComponent<UiButton>()) {
        button->onClick.AddListener(this, &UiToggle::Flip);
        listened_ = button;
    }
}

void UiToggle::OnDisable() {
    if (UiButton* button = listened_.Get()) button->onClick.RemoveListener(this, &UiToggle::Flip);
    listened_.Reset();
}

void UiToggle::SetIsOn(bool value) {
    // isOn_ is stored before the event fires, so a listener that sets the same value again stops
    // here.
    if (value == isOn_) return;
    isOn_ = value;
    ShowCheckmark();
    onValueChanged.Invoke(isOn_);
}

void UiToggle::SetIsOnWithoutNotify(bool value) {
    isOn_ = value;
    ShowCheckmark();
}

void UiToggle::ShowCheckmark() {
    if (checkmark_) checkmark_->SetAlpha(isOn_ ? 1.0f : 0.0f);
}

}  // namespace sv

// UiToggle: an on/off switch of the screen UI (the settings panel's shadows, vsync and joystick
// switches). It rides on a UiButton on the same object: each click flips isOn and raises
// onValueChanged with the new value. An optional checkmark element is shown while on.
// SetIsOnWithoutNotify sets the state for display only, as a panel does when it opens.
#pragma once

#include "platform/event.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/ui/ui_button.h"

namespace sv {

class UiToggle : public Component {
    SV_COMPONENT(UiToggle)
public:
    static void Reflect(FieldTable<UiToggle>& t) {
        t.Field("isOn", &UiToggle::isOn_);
        t.Field("checkmark", &UiToggle::checkmark_);
    }

    uint8_t Ticks() const override { return 0; }
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    bool isOn() const { return isOn_; }
    // Raises onValueChanged when the value really changes.
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);
    UiElement* checkmark() const { return checkmark_; }
    void SetCheckmark(UiElement* e) {
        checkmark_ = e;
        ShowCheckmark();
    }

    Event<bool> onValueChanged;

private:
    void Flip() { SetIsOn(!isOn_); }
    void ShowCheckmark();

    bool isOn_ = true;
    UiElement* checkmark_ = nullptr;
    Handle<UiButton> listened_;
};

}  // namespace sv

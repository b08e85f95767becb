// CloseButton: a screen button whose click the panels hear as OnButtonPressed. Unlike the pay
// buttons it removes only its own click listener when disabled.
#pragma once

#include "platform/event.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/ui/ui_button.h"

namespace shopvale {

class CloseButton : public sv::Component {
    SV_COMPONENT(CloseButton)
public:
    // File field: _button.
    static void Reflect(sv::FieldTable<CloseButton>& t) {
        t.Field("_button", &CloseButton::_button);
    }

    uint8_t Ticks() const override { return 0; }
    void OnEnable() override;
    void OnDisable() override;

    // Raises OnButtonPressed.
    void ButtonPressed() { OnButtonPressed.Invoke(); }

    sv::UiButton* Button() const { return _button; }
    void SetButton(sv::UiButton* button) { _button = button; }

    sv::Event<> OnButtonPressed;

private:
    sv::UiButton* _button = nullptr;
    sv::Handle<sv::UiButton> _listenedButton;
};

}  // namespace shopvale

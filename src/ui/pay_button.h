// PayButton and PayButtonSmall: screen buttons whose click the panels hear as the component's own
// OnButtonPressed event instead of the button's.
//
//   enabled    a click listener on the button raises OnButtonPressed
//   disabled   EVERY click listener of the button goes, also ones other components added
//              (enabling again adds back only our own)
//   SetMainText / SetDescriptionText write their label if there is one; a description of none
//   hides its label's object, a text shows it again. SetInteractable sets the button's flag.
// PayButton also carries the button's pointer trigger (EventTrigger): the shelf panel's
// hold-to-pay listens to its pointer down and up.
#pragma once

#include <optional>
#include <string_view>

#include "platform/event.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_text.h"

namespace shopvale {

class PayButton : public sv::Component {
    SV_COMPONENT(PayButton)
public:
    // File fields: _button, _mainText, _descriptionText, _eventTrigger.
    static void Reflect(sv::FieldTable<PayButton>& t) {
        t.Field("_button", &PayButton::_button);
        t.Field("_mainText", &PayButton::_mainText);
        t.Field("_descriptionText", &PayButton::_descriptionText);
        t.Field("_eventTrigger", &PayButton::_eventTrigger);
    }

    uint8_t Ticks() const override { return 0; }
    void OnEnable() override;
    void OnDisable() override;

    void SetMainText(std::string_view text);
    // std::nullopt hides the description.
    void SetDescriptionText(std::optional<std::string_view> text);
    void SetInteractable(bool value);

    sv::UiEventTrigger* EventTrigger() const { return _eventTrigger; }
    sv::UiButton* Button() const { return _button; }

    void Configure(sv::UiButton* button, sv::UiText* mainText, sv::UiText* descriptionText,
                   sv::UiEventTrigger* trigger) {
        _button = button;
        _mainText = mainText;
        _descriptionText = descriptionText;
        _eventTrigger = trigger;
    }

    sv::Event<> OnButtonPressed;

private:
    void Raise() { OnButtonPressed.Invoke(); }

    sv::UiButton* _button = nullptr;
    sv::UiText* _mainText = nullptr;
    sv::UiText* _descriptionText = nullptr;
    sv::UiEventTrigger* _eventTrigger = nullptr;
    sv::Handle<sv::UiButton> _listenedButton;  // the button we listen to while enabled
};

class PayButtonSmall : public sv::Component {
    SV_COMPONENT(PayButtonSmall)
public:
    // File fields: _button, _text.
    static void Reflect(sv::FieldTable<PayButtonSmall>& t) {
        t.Field("_button", &PayButtonSmall::_button);
        t.Field("_text", &PayButtonSmall::_text);
    }

    uint8_t Ticks() const override { return 0; }
    void OnEnable() override;
    void OnDisable() override;

    void SetMainText(std::string_view text);
    void SetInteractable(bool value);

    sv::UiButton* Button() const { return _button; }
    void Configure(sv::UiButton* button, sv::UiText* text) {
        _button = button;
        _text = text;
    }

    sv::Event<> OnButtonPressed;

private:
    void Raise() { OnButtonPressed.Invoke(); }

    sv::UiButton* _button = nullptr;
    sv::UiText* _text = nullptr;
    sv::Handle<sv::UiButton> _listenedButton;
};

}  // namespace shopvale

// RowWithPayButton: a labelled row of a panel with a small pay button at its end (an upgrade line
// of the worker panel). It only holds the two parts for the panel to fill and listen to.
#pragma once

#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/ui/ui_text.h"
#include "ui/pay_button.h"

namespace shopvale {

class RowWithPayButton : public sv::Component {
    SV_COMPONENT(RowWithPayButton)
public:
    // File fields: _text, _payButton.
    static void Reflect(sv::FieldTable<RowWithPayButton>& t) {
        t.Field("_text", &RowWithPayButton::_text);
        t.Field("_payButton", &RowWithPayButton::_payButton);
    }

    uint8_t Ticks() const override { return 0; }

    sv::UiText* Text() const { return _text; }
    PayButtonSmall* PayButton() const { return _payButton; }
    void Configure(sv::UiText* text, PayButtonSmall* button) {
        _text = text;
        _payButton = button;
    }

private:
    sv::UiText* _text = nullptr;
    PayButtonSmall* _payButton = nullptr;
};

}  // namespace shopvale

// LanguageButton: a screen button that switches the interface to the next language of the
// string tables (English, German, then English again). It goes through PlayerManager's
// SetLanguage, which matches the locale by name; its caption (a UiLocalizedText) names the
// language in itself, so the player can always read what it switches to.
#pragma once

#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/ui/ui_button.h"

namespace shopvale {

class LanguageButton : public sv::Component {
    SV_COMPONENT(LanguageButton)
public:
    // File field: _button.
    static void Reflect(sv::FieldTable<LanguageButton>& t) {
        t.Field("_button", &LanguageButton::_button);
    }

    uint8_t Ticks() const override { return 0; }
    void OnEnable() override;
    void OnDisable() override;

    // Selects the locale after the selected one, in the order of the locale list.
    void NextLanguage();

private:
    sv::UiButton* _button = nullptr;
    sv::Handle<sv::UiButton> _listenedButton;
};

}  // namespace shopvale

/*
 * Steps through the available locales on a button click, listening only while the component is
 * enabled.
 */
#include "ui/language_button.h"

#include "economy/player_manager.h"
#include "platform/engine.h"
#include "platform/localization.h"

namespace shopvale {

SV_REGISTER_COMPONENT(LanguageButton);

void LanguageButton::OnEnable() {
    if (!_button) return;
    _button->onClick.AddListener(this, &LanguageButton::NextLanguage);
    // Remembers which button got the listener, so OnDisable removes it from that one even if
    // _button has changed, and skips a destroyed button.
    _listenedButton = _button;
}

void LanguageButton::OnDisable() {
    if (sv::UiButton* button = _listenedButton.Get())
        button->onClick.RemoveListener(this, &LanguageButton::NextLanguage);
    _listenedButton.Reset();
}

void LanguageButton::NextLanguage() {
    sv::Engine* engine = sv::Engine::Current();
    PlayerManager* manager = PlayerManager::I();
    if (!engine || !manager) return;
    sv::Localization& localization = engine->localization();
    const auto& locales = localization.AvailableLocales();
    if (locales.size() < 2) return;
    const sv::Locale* selected = localization.SelectedLocale();
    size_t next = 0;
    // The modulo wraps the end: with two locales, index 1 leads to (1 + 1) % 2 = 0. Without a
    // match next stays 0.
    for (size_t i = 0; i < locales.size(); ++i)
        if (selected && locales[i] == *selected) next = (i + 1) % locales.size();
    manager->SetLanguage(locales[next].name);
}

}  // namespace shopvale

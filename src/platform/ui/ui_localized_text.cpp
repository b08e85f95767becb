/*
 * Connects a label to a string table: enabling subscribes to locale changes and starts a lookup,
 * whose callback writes the text into the UiText on the same object. The pending request is kept
 * in lookup_, so that a newer request or disabling can cancel it.
 */
#include "platform/ui/ui_localized_text.h"

#include "platform/engine.h"
#include "platform/ui/ui_text.h"

namespace sv {

SV_REGISTER_COMPONENT(UiLocalizedText);

namespace {
Localization* Texts() {
    Engine* engine = Engine::Current();
    return engine ? &engine->localization() : nullptr;
}
}  // namespace

void UiLocalizedText::OnEnable() {
    if (Localization* texts = Texts(); texts && !listening_) {
        texts->SelectedLocaleChanged.AddListener(this, &UiLocalizedText::OnLocaleChanged);
        listening_ = true;
    }
    Refresh();
}

void UiLocalizedText::OnDisable() {
    Localization* texts = Texts();
    if (texts && listening_)
        texts->SelectedLocaleChanged.RemoveListener(this, &UiLocalizedText::OnLocaleChanged);
    listening_ = false;
    if (texts) texts->Cancel(lookup_);
    lookup_ = {};
}

void UiLocalizedText::Set(std::string table, std::string key) {
    table_ = std::move(table);
    key_ = std::move(key);
    // While the component is inactive the new names are just stored; OnEnable looks them up.
    if (isActiveAndEnabled()) Refresh();
}

void UiLocalizedText::Refresh() {
    Localization* texts = Texts();
    // With no key the label keeps its present text.
    if (!texts || key_.empty()) return;
    texts->Cancel(lookup_);
    lookup_ = texts->GetLocalizedString(
        table_, key_,
        [this](const std::string& text) {
            lookup_ = {};
            if (UiText* label = GetComponent<UiText>()) label->SetText(text);
        },
        this);
}

}  // namespace sv

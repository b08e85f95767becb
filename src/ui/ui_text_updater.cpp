#include "ui/ui_text_updater.h"

#include "economy/player_manager.h"
#include "platform/format.h"
#include "platform/ui/ui_text.h"

namespace shopvale {

SV_REGISTER_COMPONENT(UITextUpdater);

UITextUpdater::UITextUpdater() {
    // Room for any balance, so the counter never allocates while it runs.
    _textValue.reserve(64);
    _textValuePrev.reserve(64);
}

void UITextUpdater::Update() {
    if (!text) return;
    PlayerManager* money = PlayerManager::I();
    if (!money) return;
    char buffer[64];
    _textValue.assign(buffer,
                      sv::FormatN0To(buffer, sizeof(buffer), money->CollectedMoneyVisualValue()));
    if (_textValue == _textValuePrev) return;
    _textValuePrev = _textValue;
    text->SetText(_textValue);
}

}  // namespace shopvale

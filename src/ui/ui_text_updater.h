// UITextUpdater: the balance counter on the screen. Each frame it formats PlayerManager's smoothed
// balance (CollectedMoneyVisualValue) as "N0" and writes it into its text label only when the
// string changed. Put the coin next to it (a UiImage with the Coin shape or a "<sprite=0>" text).
#pragma once

#include <string>

#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/ui/ui_text.h"

namespace shopvale {

class UITextUpdater : public sv::Component {
    SV_COMPONENT(UITextUpdater)
public:
    // File field: text.
    static void Reflect(sv::FieldTable<UITextUpdater>& t) { t.Field("text", &UITextUpdater::text); }

    UITextUpdater();
    uint8_t Ticks() const override { return kUpdate; }
    void Update() override;

    const std::string& TextValue() const { return _textValue; }

    sv::UiText* text = nullptr;

private:
    std::string _textValue;
    std::string _textValuePrev;
};

}  // namespace shopvale

// TimerTextCountdownGUI: the remaining waiting time over a fully paid object ("05:09", "09s").
// The unlocker's time phase writes the formatted time left into it each tick (IUnlockTimerLabel);
// the label's text changes only when the shown string does.
#pragma once

#include <string_view>

#include "economy/unlock_labels.h"
#include "platform/reflect.h"
#include "platform/ui/ui_text.h"
#include "ui/on_screen_ui.h"

namespace shopvale {

class TimerTextCountdownGUI : public HoverableUI, public IUnlockTimerLabel {
    SV_COMPONENT(TimerTextCountdownGUI)
public:
    // File fields: _scaleMultiplier, _text.
    static void Reflect(sv::FieldTable<TimerTextCountdownGUI>& t) {
        ReflectOnScreenUI(t);
        t.Field("_text", &TimerTextCountdownGUI::_text);
    }

    void ActivatePlus() override {}
    // IUnlockTimerLabel
    void UpdateText(std::string_view value) override;

    sv::UiText* Text() const { return _text; }
    void SetTextElement(sv::UiText* text) { _text = text; }

private:
    sv::UiText* _text = nullptr;
};

}  // namespace shopvale

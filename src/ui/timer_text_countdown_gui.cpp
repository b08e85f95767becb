/*
 * Hands the already formatted time to the label, or drops it without one.
 */
#include "ui/timer_text_countdown_gui.h"

#include "platform/ui/ui_text.h"

namespace shopvale {

SV_REGISTER_COMPONENT(TimerTextCountdownGUI);

void TimerTextCountdownGUI::UpdateText(std::string_view value) {
    if (_text) _text->SetText(value);
}

}  // namespace shopvale

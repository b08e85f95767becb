#include "ui/timer_ui.h"

namespace shopvale {

SV_REGISTER_COMPONENT(TimerUI);

}  // namespace shopvale

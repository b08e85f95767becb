/*
 * Registers the stick's settings component; its accessors are inline in the header.
 */
#include "platform/ui/on_screen_joystick.h"

namespace sv {
SV_REGISTER_COMPONENT(OnScreenJoystick);
}

/*
 * Draws the joystick from its centre, knob and radius, and changes nothing in it.
 */
#include "platform/input/joystick_view.h"

#include <imgui.h>

#include "platform/input/input_device.h"

namespace sv {

void DrawFloatingJoystick(const FloatingJoystick& stick) {
    // The context is tested first because the draw list below belongs to it.
    if (!stick.active() || ImGui::GetCurrentContext() == nullptr) return;
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    const float radius = stick.settings().radius;
    const ImVec2 centre(stick.centre().x, stick.centre().y);
    const ImVec2 knob(stick.knob().x, stick.knob().y);
    draw->AddCircleFilled(centre, radius, IM_COL32(20, 24, 32, 70), 48);
    draw->AddCircle(centre, radius, IM_COL32(255, 255, 255, 150), 48, 3.0f);
    // With the default radius of 80 the knob's own radius is 33.6 points.
    draw->AddCircleFilled(knob, radius * 0.42f, IM_COL32(255, 255, 255, 190), 32);
}

}  // namespace sv

// Draws the on-screen floating joystick: a ring where the press began and a knob under the
// pointer (pulled back onto the ring). Call inside the window's frame, after the screen UI; it
// draws on ImGui's foreground list, so it never takes the pointer away from the stick itself.
// Nothing is drawn while the stick is not held.
#pragma once

namespace sv {

class FloatingJoystick;

void DrawFloatingJoystick(const FloatingJoystick& stick);

}  // namespace sv

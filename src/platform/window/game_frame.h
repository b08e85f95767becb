// One picture of the game in the window, the same in the program and in the window tests: the
// store, the world labels and HUD over it, the status box (when one is given; F3 shows and
// hides it), an ad over everything and the floating joystick on top, between the window's
// BeginFrame and EndFrame; when given, the notice that progress cannot be saved over all of it.
#pragma once

namespace sv {

class Engine;
class SaveProblemNotice;
class StatusOverlay;
class Window;

// Draws the engine's current state and presents it; the engine is not stepped.
void DrawGameFrame(Engine& engine, Window& window, StatusOverlay* status = nullptr,
                   const SaveProblemNotice* saveNotice = nullptr);

}  // namespace sv

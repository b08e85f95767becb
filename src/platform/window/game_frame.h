// One picture of the game in the window, the same in the program and in the window tests: the
// store, the world labels and HUD over it, the status overlay, an ad over everything and the
// floating joystick on top, between the window's BeginFrame and EndFrame.
#pragma once

namespace sv {

class Engine;
class Window;

// Draws the engine's current state and presents it; the engine is not stepped.
void DrawGameFrame(Engine& engine, Window& window);

}  // namespace sv

// A small screen overlay (ImGui) with the run's status, drawn until the store renderer and HUD
// take over the screen.
#pragma once

namespace sv {

class Engine;

// Call between Window::BeginFrame and EndFrame.
void DrawStatusOverlay(Engine& engine, int width, int height);

}  // namespace sv

// The run's status box (ImGui): scene, object count, game time, frame time and window size, for
// a developer looking at the window. Hidden unless asked for; F3 shows and hides it.
#pragma once

namespace sv {

class Engine;

class StatusOverlay {
public:
    explicit StatusOverlay(bool shown = false) : shown_(shown) {}
    bool shown() const { return shown_; }
    void SetShown(bool on) { shown_ = on; }
    // Call between Window::BeginFrame and EndFrame: reads F3, then draws the box when shown.
    void Draw(Engine& engine, int width, int height);

private:
    bool shown_;
};

}  // namespace sv

// The on-screen notice that the player's progress cannot be saved. It appears once per run, at
// the first save that fails, stays for kSeconds of real time and names the reason ("... is a
// folder, not a save file"). Later failures do not bring it back: the log has them all.
#pragma once

#include <string>

namespace sv {

class SaveStore;

class SaveProblemNotice {
public:
    static constexpr double kSeconds = 10;  // real time on screen

    // Once per frame, before Draw. `realNow` is the real time since start, in seconds.
    void Update(const SaveStore& store, double realNow);
    // The text shown now; empty when nothing is shown.
    const std::string& text() const { return showing_ ? text_ : empty_; }
    bool shown() const { return shownOnce_; }
    // Draws the notice at the top of the screen (between Window::BeginFrame and EndFrame).
    void Draw(int width, int height) const;

private:
    bool shownOnce_ = false;
    bool showing_ = false;
    double until_ = 0;
    std::string text_;
    std::string empty_;
};

}  // namespace sv

// The reset behind the settings panel's button belongs to the save layer above the UI:
// persistence/reset_game.cpp installs it when the program starts, the way components register
// themselves. Until then (or in a program without the save layer) the button does nothing.
#pragma once

namespace shopvale {

class ProgressReset {
public:
    using Action = void (*)();
    static Action Current() { return action_; }
    // Returns true, so that it can initialise a namespace-scope flag.
    static bool Install(Action action) {
        action_ = action;
        return true;
    }

private:
    static inline Action action_ = nullptr;
};

}  // namespace shopvale

// PlayLoop: the store played headless, frame by frame, the same way everywhere it is played
// without a window (the headless runner, the tests that run the real store): the autopilot, when
// there is one, sets the controls before every step; the store checks watch after it and run in
// full once a simulated second, and once more when a stretch of play ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/engine.h"
#include "simulation/autopilot.h"
#include "simulation/store_checks.h"

namespace shopvale {

class PlayLoop {
public:
    static constexpr float kStep = 1.0f / 60.0f;

    // The checks start watching now; the autopilot only when `withAutopilot`.
    PlayLoop(sv::Engine& engine, bool withAutopilot);
    PlayLoop(const PlayLoop&) = delete;
    PlayLoop& operator=(const PlayLoop&) = delete;

    // One frame; returns how long the engine's step took, in milliseconds of wall time.
    double Frame();
    // Frames until `seconds` of game time have passed, `maxFrames` frames have been played in
    // all, or the game asked to quit; then the full checks. `afterFrame(stepMs)` runs after
    // each frame.
    void PlayUntil(double seconds, uint64_t maxFrames,
                   const std::function<void(double stepMs)>& afterFrame = {});

    StoreChecks& checks() { return *checks_; }
    Autopilot* autopilot() { return autopilot_.get(); }
    uint64_t frames() const { return frames_; }

private:
    sv::Engine& engine_;
    std::unique_ptr<StoreChecks> checks_;
    std::unique_ptr<Autopilot> autopilot_;  // after the checks: it lets go of the controls first
    uint64_t frames_ = 0;
    double nextCheck_ = 1.0;  // game seconds
};

}  // namespace shopvale

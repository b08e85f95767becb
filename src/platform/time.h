// The engine clock, read by game code as Time::deltaTime() and friends.
// All values are seconds. "Scaled" time runs at timeScale (0.01 while the game is paused);
// "unscaled" and real time do not. The frame loop (Engine::Step) is the only writer.
#pragma once

#include <cstdint>

namespace sv {

struct TimeState {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    double time = 0;
    double unscaledTime = 0;
    double realtimeSinceStartup = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
    int targetFrameRate = -1;
    bool vsync = true;
};

class Time {
public:
    static float deltaTime() { return s_.deltaTime; }                  // scaled frame step
    static float unscaledDeltaTime() { return s_.unscaledDeltaTime; }  // real frame step
    static double time() { return s_.time; }                           // scaled time since start
    static double unscaledTime() { return s_.unscaledTime; }
    static double realtimeSinceStartup() { return s_.realtimeSinceStartup; }
    static float fixedDeltaTime() { return s_.fixedDeltaTime; }        // 0.02 s (50 Hz)
    static float timeScale() { return s_.timeScale; }
    // Global time scale; negative values are treated as 0.
    static void SetTimeScale(float scale) { s_.timeScale = scale < 0 ? 0 : scale; }
    static uint64_t frameCount() { return s_.frameCount; }
    static bool inFixedStep() { return s_.inFixedStep; }
    // Frames per second the windowed loop aims for; -1 = as fast as vsync allows.
    static int targetFrameRate() { return s_.targetFrameRate; }
    static void SetTargetFrameRate(int fps) { s_.targetFrameRate = fps; }
    static bool vsync() { return s_.vsync; }
    static void SetVsync(bool on) { s_.vsync = on; }

    // Engine use only: the frame loop advances the clock, tests and new engines reset it.
    static TimeState& Mutable() { return s_; }
    static void ResetClock() { s_ = TimeState{}; }

private:
    static inline TimeState s_{};
};

}  // namespace sv

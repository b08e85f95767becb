#include "simulation/play_loop.h"

#include <chrono>

#include "platform/time.h"

namespace shopvale {

PlayLoop::PlayLoop(sv::Engine& engine, bool withAutopilot)
    : engine_(engine), checks_(std::make_unique<StoreChecks>(engine)) {
    if (withAutopilot) autopilot_ = std::make_unique<Autopilot>(engine);
}

double PlayLoop::Frame() {
    using Clock = std::chrono::steady_clock;
    if (autopilot_) autopilot_->Tick(kStep);
    const auto t0 = Clock::now();
    engine_.Step(kStep);
    const auto t1 = Clock::now();
    ++frames_;
    checks_->Observe();
    if (sv::Time::time() >= nextCheck_) {
        checks_->Check();
        nextCheck_ = sv::Time::time() + 1.0;
    }
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void PlayLoop::PlayUntil(double seconds, uint64_t maxFrames,
                         const std::function<void(double stepMs)>& afterFrame) {
    while (sv::Time::time() < seconds && frames_ < maxFrames && !engine_.quitRequested()) {
        const double stepMs = Frame();
        if (afterFrame) afterFrame(stepMs);
    }
    checks_->Check();
}

}  // namespace shopvale

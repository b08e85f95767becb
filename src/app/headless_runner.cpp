#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "app/autopilot.h"
#include "app/crowd_samples.h"
#include "app/game_session.h"
#include "app/run_report.h"
#include "app/store_checks.h"
#include "platform/log.h"
#include "platform/render/render_world.h"
#include "platform/utc_clock.h"

namespace shopvale {

namespace {
// The device clock of a headless run moves with the simulated real time, from the moment the run
// starts: timed unlocks and other waits in real time take as long in a fast run as in a played
// one, and a run's outcome does not depend on how fast the machine is.
class SimulatedUtc final : public sv::UtcSource {
public:
    SimulatedUtc()
        : start_(std::chrono::system_clock::now()), startReal_(sv::Time::realtimeSinceStartup()) {
        sv::UtcClock::SetSource(this);
    }
    ~SimulatedUtc() override { sv::UtcClock::SetSource(nullptr); }
    std::chrono::system_clock::time_point Now() override {
        const std::chrono::duration<double> since(sv::Time::realtimeSinceStartup() - startReal_);
        return start_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(since);
    }

private:
    std::chrono::system_clock::time_point start_;
    double startReal_;
};
}  // namespace

int RunHeadless(const Options& options) {
    using Clock = std::chrono::steady_clock;
    GameSession session(options);
    SimulatedUtc utc;  // from the new engine's clock on, before the scene reads the time
    std::string error;
    if (!session.Start(&error)) {
        std::fprintf(stderr, "shopvale: %s\n", error.c_str());
        return 1;
    }
    sv::Engine& engine = session.engine();
    // Nothing is drawn: the cameras and the visibility answers are all the game needs.
    engine.render().pipeline().headlessGeometry = false;

    constexpr float kStep = 1.0f / 60.0f;
    // Paused time runs a hundred times slower; do not loop for ever if the game stays paused.
    const uint64_t maxFrames = uint64_t(options.durationSeconds * 60.0 * 120.0) + 1;
    FrameTimes times;
    times.Reserve(size_t(std::min<double>(options.durationSeconds * 60.0 + 16, 4e6)));

    StoreChecks checks(engine);
    std::unique_ptr<Autopilot> autopilot;
    if (options.autopilot) autopilot = std::make_unique<Autopilot>(engine);
    double nextCheck = 1.0;  // the full checks run once a simulated second
    CrowdSamples crowd(options.durationSeconds);

    const auto wallStart = Clock::now();
    auto nextFrame = wallStart;
    uint64_t frames = 0;
    while (sv::Time::time() < options.durationSeconds && frames < maxFrames && !engine.quitRequested()) {
        if (autopilot) autopilot->Tick(kStep);
        const auto t0 = Clock::now();
        engine.Step(kStep);
        const auto t1 = Clock::now();
        times.Add(std::chrono::duration<double, std::milli>(t1 - t0).count());
        ++frames;
        checks.Observe();
        crowd.Observe(sv::Time::time());
        if (sv::Time::time() >= nextCheck) {
            checks.Check();
            nextCheck = sv::Time::time() + 1.0;
        }
        if (!options.fast) {
            nextFrame += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kStep));
            std::this_thread::sleep_until(nextFrame);
        }
    }
    checks.Check();
    engine.NotifyQuit();
    const double wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();

    sv::Summary summary = BuildRunReport(engine, frames, wallSeconds, times);
    AddStoreReport(summary, checks, autopilot.get());
    summary.Set("crowd", crowd.ToSummary());
    if (!WriteReport(summary, options.summaryPath)) return 1;
    // A played run that broke a rule of the store is a failed run, whatever the summary's reader.
    if (options.autopilot && !checks.allOk()) {
        sv::Log::Error("The store broke an invariant during the run (see \"invariants\" in the summary)");
        return 3;
    }
    return 0;
}

}  // namespace shopvale

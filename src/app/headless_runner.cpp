#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "app/crowd_samples.h"
#include "app/game_session.h"
#include "app/run_report.h"
#include "platform/log.h"
#include "platform/nav/nav_system.h"
#include "platform/render/render_world.h"
#include "platform/utc_clock.h"
#include "simulation/play_loop.h"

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
    sv::OutputFile report;
    if (!OpenReport(report, options.summaryPath)) return 1;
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
    // Fast frames follow each other at once: the crowd's threads wait awake from one to the next
    // instead of being woken every frame.
    if (options.fast) engine.navigation().SetCrowdThreadsLinger(std::chrono::milliseconds(3));

    // Paused time runs a hundred times slower; do not loop for ever if the game stays paused.
    const uint64_t maxFrames = uint64_t(options.durationSeconds * 60.0 * 120.0) + 1;
    FrameTimes times;
    times.Reserve(size_t(std::min<double>(options.durationSeconds * 60.0 + 16, 4e6)));

    PlayLoop loop(engine, options.autopilot);
    CrowdSamples crowd(options.durationSeconds);
    const auto wallStart = Clock::now();
    auto nextFrame = wallStart;
    loop.PlayUntil(options.durationSeconds, maxFrames, [&](double stepMs) {
        times.Add(stepMs);
        crowd.Observe(sv::Time::time());
        if (!options.fast) {
            nextFrame += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(PlayLoop::kStep));
            std::this_thread::sleep_until(nextFrame);
        }
    });
    engine.NotifyQuit();
    const double wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();

    sv::Summary summary = BuildRunReport(engine, loop.frames(), wallSeconds, times);
    AddStoreReport(summary, loop.checks(), loop.autopilot());
    summary.Set("crowd", crowd.ToSummary());
    if (!WriteReport(summary, report)) return 1;
    // A played run that broke a rule of the store is a failed run, whatever the summary's reader.
    if (options.autopilot && !loop.checks().allOk()) {
        sv::Log::Error("The store broke an invariant during the run (see \"invariants\" in the summary)");
        return 3;
    }
    // A run whose progress could not be kept (the quit save, or every save, failed) did not do
    // its job either.
    sv::AutoSave* saves = sv::AutoSave::Current();
    if (saves) saves->WaitForBackgroundSaves();
    if (saves && saves->store().lastWriteFailed()) {
        sv::Log::Error("The progress of the run could not be saved: {} ({} of {} saves failed)",
                       saves->store().lastFailure(), saves->store().writesFailed(),
                       saves->store().writesFailed() + saves->store().writesCompleted());
        return 4;
    }
    return 0;
}

}  // namespace shopvale

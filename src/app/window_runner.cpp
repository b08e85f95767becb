#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "simulation/autopilot.h"
#include "app/game_session.h"
#include "app/run_report.h"
#include "platform/ads/ad_network.h"
#include "platform/audio_sdl.h"
#include "platform/input/input_system.h"
#include "platform/input/sdl_input.h"
#include "platform/log.h"
#include "platform/render/gl_backend.h"
#include "platform/render/render_world.h"
#include "platform/window/application_focus.h"
#include "platform/window/game_frame.h"
#include "platform/window/window.h"

namespace shopvale {

int RunWindowed(const Options& options) {
    using Clock = std::chrono::steady_clock;
    if (!sv::Window::DisplayAvailable()) {
        std::fprintf(stderr, "shopvale: no display found; running headless\n");
        Options headless = options;
        headless.headless = true;
        headless.fast = true;
        // Without a window nobody can play, so the built-in player shows ten minutes of the store.
        headless.autopilot = true;
        if (!headless.durationGiven) headless.durationSeconds = 600;
        if (headless.summaryPath.empty()) headless.summaryPath = "-";
        if (!headless.screenshotPath.empty() || headless.frames) {
            std::fprintf(stderr, "shopvale: --frames/--screenshot need a display\n");
            return 1;
        }
        return RunHeadless(headless);
    }

    GameSession session(options);
    std::string error;
    if (!session.Start(&error)) {
        std::fprintf(stderr, "shopvale: %s\n", error.c_str());
        return 1;
    }
    sv::Engine& engine = session.engine();

    sv::Window window;
    sv::WindowSettings settings;
    settings.vsync = sv::Time::vsync();
    if (!window.Open(settings)) {
        std::fprintf(stderr, "shopvale: the window could not be opened\n");
        return 1;
    }
    window.SetClearColor(0.55f, 0.72f, 0.86f);
    engine.ads().mutableSettings().interactive = true;  // the player closes ads in the window

    // Keyboard, controllers and the floating stick come from the window's events. The guard
    // unhooks the backend before it goes, whichever way this function returns.
    sv::SdlInputBackend input(engine.input());
    window.SetEventHook([&input](const SDL_Event& e) { input.HandleEvent(e); });
    struct InputGuard {
        sv::Window& window;
        ~InputGuard() { window.SetEventHook(nullptr); }
    } inputGuard{window};

    // Sound through SDL; without a device the game plays on silently. The guard hands the engine
    // back its recorder before the output goes away, whichever way this function returns.
    sv::SdlAudioOutput audioOutput;
    std::string audioError;
    if (audioOutput.Open(&audioError)) {
        engine.audio().SetBackend(&audioOutput);
    } else {
        sv::Log::Warn("{}", audioError);
    }
    struct AudioGuard {
        sv::Audio& audio;
        ~AudioGuard() { audio.SetBackend(nullptr); }
    } audioGuard{engine.audio()};

    // The store is drawn with OpenGL while the window's context lives; the guard puts the
    // headless backend back before the context goes, whichever way this function returns.
    engine.render().SetViewportSize(window.Width(), window.Height());
    engine.render().SetBackend(sv::MakeGlRenderBackend());
    struct RenderGuard {
        sv::RenderWorld& render;
        ~RenderGuard() { render.SetBackend(nullptr); }
    } renderGuard{engine.render()};
    bool vsync = settings.vsync;

    auto last = Clock::now();
    const auto start = last;
    // Switching away pauses and saves, as on a phone; coming back resumes (application_focus.h).
    sv::ApplicationFocus focus(engine, audioOutput.isOpen() ? &audioOutput : nullptr);
    int frame = 0;
    FrameTimes times;
    times.Reserve(1 << 20);
    // --autopilot in the window: watch the built-in player play (it drives the scripted pad).
    std::unique_ptr<Autopilot> autopilot;
    if (options.autopilot) autopilot = std::make_unique<Autopilot>(engine);
    while (window.PollEvents() && !engine.quitRequested()) {
        const bool running = focus.Update(window.HasFocus());
        const auto now = Clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;

        const auto t0 = Clock::now();
        if (running && autopilot) autopilot->Tick(dt);
        if (running) engine.Step(dt);
        if (sv::Time::vsync() != vsync) window.SetVsync(vsync = sv::Time::vsync());
        sv::DrawGameFrame(engine, window);
        times.Add(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        ++frame;

        if (options.frames && frame >= options.frames) break;
        // Pace to the target frame rate when one is set (vsync paces otherwise).
        if (int fps = sv::Time::targetFrameRate(); fps > 0) {
            auto next = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
            std::this_thread::sleep_until(next);
        }
    }
    // Closing the window saves (the components hear OnApplicationQuit), whatever happens next.
    engine.NotifyQuit();
    if (!options.screenshotPath.empty() && !window.SaveScreenshot(options.screenshotPath)) {
        std::fprintf(stderr, "shopvale: could not save the screenshot to %s\n", options.screenshotPath.c_str());
        return 1;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WriteReport(BuildRunReport(engine, uint64_t(frame), wall, times), options.summaryPath)) return 1;
    window.Close();
    return 0;
}

}  // namespace shopvale

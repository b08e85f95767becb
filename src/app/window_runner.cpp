#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "app/game_session.h"
#include "app/run_report.h"
#include "app/store_expander.h"
#include "characters/player.h"
#include "platform/ads/ad_network.h"
#include "platform/audio_sdl.h"
#include "platform/input/input_system.h"
#include "platform/input/sdl_input.h"
#include "platform/log.h"
#include "platform/page_bridge.h"
#include "platform/render/gl_backend.h"
#include "platform/render/render_world.h"
#include "platform/scene.h"
#include "platform/ui/screen_metrics.h"
#include "platform/window/application_focus.h"
#include "platform/window/frame_loop.h"
#include "platform/window/game_frame.h"
#include "platform/window/overlay.h"
#include "platform/window/window.h"
#include "platform/window/save_notice.h"
#include "simulation/autopilot.h"
#include "simulation/store_checks.h"

namespace shopvale {

namespace {

using Clock = std::chrono::steady_clock;

// One windowed run: everything the frames use lives here, so that the frame loop can own it
// (in the browser the frames run after RunWindowed has returned).
class WindowedPlay {
public:
    explicit WindowedPlay(const Options& options) : options_(options), session_(options) {}

    ~WindowedPlay() {
        // Each part is unhooked from the engine before it goes, in the reverse order of Start.
        sv::Screen::SetSafeArea(std::nullopt);
        sv::PageBridge::SetSummarySource(nullptr);
        sv::PageBridge::SetVisibilityHandler(nullptr);
        autopilot_.reset();
        expander_.reset();
        checks_.reset();
        focus_.reset();
        if (renderSet_) session_.engine().render().SetBackend(nullptr);
        if (audioSet_) session_.engine().audio().SetBackend(nullptr);
        window_.SetEventHook(nullptr);
    }

    // 0 when the game is on screen, else the exit code.
    int Start() {
        // What the run must write is checked before the window opens.
        if (!OpenReport(report_, options_.summaryPath)) return 1;
        std::string error;
        if (!options_.screenshotPath.empty() && !sv::OutputFile::CanWrite(options_.screenshotPath, &error)) {
            std::fprintf(stderr, "shopvale: the screenshot cannot be saved: %s\n", error.c_str());
            return 1;
        }
        if (!session_.Start(&error)) {
            std::fprintf(stderr, "shopvale: %s\n", error.c_str());
            return 1;
        }
        sv::Engine& engine = session_.engine();

        sv::WindowSettings settings;
        settings.vsync = sv::Time::vsync();
        settings.width = options_.windowWidth;
        settings.height = options_.windowHeight;
        if (!window_.Open(settings)) {
            std::fprintf(stderr, "shopvale: the window could not be opened\n");
            return 1;
        }
        vsync_ = settings.vsync;
        window_.SetClearColor(0.55f, 0.72f, 0.86f);
        engine.ads().mutableSettings().interactive = true;  // the player closes ads in the window

        // Keyboard, controllers, touch and the floating stick come from the window's events.
        input_ = std::make_unique<sv::SdlInputBackend>(engine.input());
        window_.SetEventHook([this](const SDL_Event& e) { input_->HandleEvent(e); });

        // Sound through SDL; without a device the game plays on silently.
        std::string audioError;
        if (audioOutput_.Open(&audioError)) {
            engine.audio().SetBackend(&audioOutput_);
            audioSet_ = true;
        } else {
            sv::Log::Warn("{}", audioError);
        }

        // The store is drawn with OpenGL while the window's context lives.
        engine.render().SetViewportSize(window_.Width(), window_.Height());
        engine.render().SetBackend(sv::MakeGlRenderBackend());
        renderSet_ = true;

        // Switching away pauses and saves, as on a phone; coming back resumes.
        focus_ = std::make_unique<sv::ApplicationFocus>(engine, audioOutput_.isOpen() ? &audioOutput_ : nullptr);
        times_.Reserve(1 << 20);
        // --autopilot in the window: watch the built-in player play (it drives the scripted
        // pad). The store checks of a headless run watch every windowed run too, so its
        // summary has the same fields.
        if (options_.autopilot) autopilot_ = std::make_unique<Autopilot>(engine);
        checks_ = std::make_unique<StoreChecks>(engine);
        if (options_.expandedStore) expander_ = std::make_unique<StoreExpander>(engine);
        sv::PageBridge::SetSummarySource([this] { return Report().ToJson(); });
        sv::PageBridge::SetVisibilityHandler([this](bool hidden) { focus_->SetPageHidden(hidden); });
        ApplySafeArea();
        last_ = start_ = Clock::now();
        return 0;
    }

    // One frame; false once the run is over.
    bool Frame() {
        sv::Engine& engine = session_.engine();
        if (!window_.PollEvents() || engine.quitRequested()) return false;
        const bool running = focus_->Update(window_.HasFocus());
        const auto now = Clock::now();
        const float dt = std::chrono::duration<float>(now - last_).count();
        last_ = now;

        const auto t0 = Clock::now();
        if (running) {
            // The expanded store builds up ahead of real time; what is timed runs in real time.
            if (options_.fast || (expander_ && !expander_->expanded())) {
                StepFast(t0);
            } else {
                Step(dt);
            }
        }
        const auto drawStart = Clock::now();
        if (sv::Time::vsync() != vsync_) window_.SetVsync(vsync_ = sv::Time::vsync());
        if (sv::AutoSave* saves = sv::AutoSave::Current())
            saveNotice_.Update(saves->store(), sv::Time::realtimeSinceStartup());
        ApplySafeArea();
        sv::DrawGameFrame(engine, window_, &status_, &saveNotice_);
        // The HUD's frame-rate readout shows with the status box.
        if (status_.shown() != fpsShown_) {
            fpsShown_ = status_.shown();
            if (sv::GameObject* fps = engine.scene().Find("FpsDisplay")) fps->SetActive(fpsShown_);
        }
        sv::PageBridge::FramePresented();
        lastDraw_ = Clock::now() - drawStart;
        times_.Add(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        ++frame_;

        if (options_.frames && frame_ >= options_.frames) return false;
        // Pace to the target frame rate when one is set (vsync paces otherwise; in the browser
        // the display's animation frames do).
        if (int fps = sv::Time::targetFrameRate(); fps > 0 && !sv::FrameLoopReturnsAtOnce()) {
            auto next = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
            std::this_thread::sleep_until(next);
        }
        return true;
    }

    // Saves (the components hear OnApplicationQuit), writes what was asked for; the exit code.
    int Finish() {
        session_.engine().NotifyQuit();
        if (!options_.screenshotPath.empty() && !window_.SaveScreenshot(options_.screenshotPath)) {
            std::fprintf(stderr, "shopvale: could not save the screenshot to %s\n", options_.screenshotPath.c_str());
            return 1;
        }
        if (!WriteReport(Report(), report_)) return 1;
        window_.Close();
        if (options_.autopilot && !checks_->allOk()) {
            sv::Log::Error("The store broke an invariant during the run (see \"invariants\" in the summary)");
            return 3;
        }
        return 0;
    }

private:
    // A phone's notch and home bar, as --safe-area gives them, follow the window's size.
    void ApplySafeArea() {
        if (!options_.safeArea) return;
        const Options::SafeInsets& in = *options_.safeArea;
        const int w = window_.Width(), h = window_.Height();
        sv::Screen::SetSafeArea(sv::SafeAreaRect{float(in.left), float(in.bottom),
                                                 float(w - in.left - in.right),
                                                 float(h - in.top - in.bottom)});
    }

    void Step(float dt) {
        if (autopilot_) autopilot_->Tick(dt);
        session_.engine().Step(dt);
        if (expander_) {
            const bool wasExpanded = expander_->expanded();
            expander_->Tick();
            if (!wasExpanded && expander_->expanded()) {
                // The frames (and --frames) count from the expanded store on.
                times_ = FrameTimes{};
                times_.Reserve(1 << 20);
                frame_ = 0;
            }
        }
        checks_->Observe();
        if (sv::Time::time() >= nextCheck_) {
            checks_->Check();
            nextCheck_ = sv::Time::time() + 1.0;
        }
    }

    // --fast in a window: fixed steps of a sixtieth of a second for as long as the last frame
    // took to draw (25 ms at least), so the store runs ahead of real time while it is still
    // drawn, on a slow renderer too.
    void StepFast(Clock::time_point frameStart) {
        constexpr float kStep = 1.0f / 60.0f;
        const Clock::duration budget = std::max<Clock::duration>(std::chrono::milliseconds(25), lastDraw_);
        do {
            Step(kStep);
        } while (Clock::now() - frameStart < budget && !session_.engine().quitRequested());
    }

    sv::Summary Report() {
        const double wall = std::chrono::duration<double>(Clock::now() - start_).count();
        sv::Summary summary = BuildRunReport(session_.engine(), uint64_t(frame_), wall, times_);
        AddStoreReport(summary, *checks_, autopilot_.get());
        if (expander_) summary.Set("expanded_store", expander_->ToSummary());
        // Where the player stands, for the page's scripts (the browser test taps and looks).
        std::vector<Player*> players;
        session_.engine().scene().FindObjectsOfType(players);
        for (const Player* player : players) {
            if (!player->isActiveAndEnabled()) continue;
            const sv::Vector3 at = player->transform()->position();
            sv::Summary position;
            position.Set("x", double(at.x));
            position.Set("y", double(at.y));
            position.Set("z", double(at.z));
            summary.Set("player_position", std::move(position));
            break;
        }
        return summary;
    }

    Options options_;
    sv::OutputFile report_;
    GameSession session_;
    sv::Window window_;
    std::unique_ptr<sv::SdlInputBackend> input_;
    sv::SdlAudioOutput audioOutput_;
    std::unique_ptr<sv::ApplicationFocus> focus_;
    std::unique_ptr<StoreChecks> checks_;
    std::unique_ptr<Autopilot> autopilot_;
    std::unique_ptr<StoreExpander> expander_;
    FrameTimes times_;
    sv::StatusOverlay status_{options_.statusOverlay};
    bool fpsShown_ = false;  // the scene starts with the readout off
    sv::SaveProblemNotice saveNotice_;  // tells the player once when progress cannot be saved
    bool renderSet_ = false;
    bool audioSet_ = false;
    bool vsync_ = true;
    int frame_ = 0;
    double nextCheck_ = 1.0;
    Clock::time_point start_, last_;
    Clock::duration lastDraw_{};
};

}  // namespace

int RunWindowed(const Options& options) {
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

    // Shared by the two steps of the loop, which own the run once it is on screen.
    auto play = std::make_shared<WindowedPlay>(options);
    if (const int code = play->Start(); code != 0) return code;
    return sv::RunFrameLoop([play] { return play->Frame(); }, [play] { return play->Finish(); });
}

}  // namespace shopvale

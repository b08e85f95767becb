// The shipped store's front door in the real window (under Xvfb in CI), driven through SDL's own
// events as a player drives it — keys, the mouse, focus and close events pushed with SDL_PushEvent:
//   - the start menu shows until the character first moves, then the play screen (the HUD);
//   - the shelf panel of a locked shelf is drawn at the bottom and holding the mouse on its pay
//     button pays as money comes in;
//   - the settings panel's volume sliders follow a mouse drag, set the game's volumes, and do not
//     grab the floating stick;
//   - losing the focus pauses the world and saves, getting it back resumes and saves again, and a
//     resized window lays the screen UI and the camera out for the new size;
//   - the program saves when its window loop ends.
// Pixels come from the window's screenshot, places from the layout of the same frame. Without a
// display the tests skip. SHOPVALE_FRONT_DOOR_SCREENSHOTS=<dir> keeps the pictures.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "answered_age_save.h"
#include "app/game_session.h"
#include "characters/player.h"
#include "core/game_manager.h"
#include "economy/player_manager.h"
#include "services/sounds_manager.h"
#include "panel_fixture.h"
#include "platform/ads/ad_overlay.h"
#include "platform/input/input_system.h"
#include "platform/input/sdl_input.h"
#include "platform/render/camera.h"
#include "platform/render/gl_backend.h"
#include "platform/render/render_world.h"
#include "platform/time.h"
#include "platform/ui/screen_ui.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_text.h"
#include "platform/window/application_focus.h"
#include "platform/window/window.h"
#include "platform/window/game_frame.h"
#include "products/collider_triggerer.h"
#include "window_fixture.h"
#include "windowed_child.h"
#include "test_files.h"

namespace shopvale {
namespace {

namespace fs = std::filesystem;

using test::CoinYellow;
using test::Green;
using test::Picture;
using test::Rgb;
using test::White;

// Every channel has to be under its limit; blue may go a little higher, so a bluish dark such as
// (40, 45, 75) still counts while (40, 45, 80) does not.
bool Dark(Rgb c) {
    return c.r < 70 && c.g < 70 && c.b < 80;
}

// The process id keeps test programs running side by side out of each other's directories. Within
// one process the same name gives the same path, so a second call wipes what the first left there.
// Removing it at the end is up to the caller.
fs::path ScratchDir(const char* what) {
    const fs::path dir = fs::temp_directory_path() /
                         ("shopvale-" + std::string(what) + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Does nothing unless the variable is set. The directory it names must already exist, because
// copy_file creates none and throws on failure; a picture from an earlier run is overwritten.
void KeepPicture(const fs::path& png, const char* name) {
    if (const char* keep = std::getenv("SHOPVALE_FRONT_DOOR_SCREENSHOTS"))
        fs::copy_file(png, fs::path(keep) / name, fs::copy_options::overwrite_existing);
}

// Goes by the GL context current on the calling thread, so it finds the game window only between
// opening and closing it. Gives 0 when there is no such window.
uint32_t CurrentWindowId() {
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    return w ? SDL_GetWindowID(w) : 0;
}

// The real pointer of the X display, moved and pressed through the XTest extension (loaded at run
// time), so SDL, ImGui and the screen UI see what a mouse would send them: pushed SDL mouse events
// are not enough, as SDL reads the pointer's real buttons back while ImGui holds the capture.
class RealPointer {
public:
    // Takes each step only if the ones before it worked, so display_ stays null unless both
    // libraries, all five calls and the connection are there. Nothing is thrown: tests ask
    // Available() and skip with Why().
    RealPointer() {
        x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xtst_ = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11_ || !xtst_) return;
        open_ = reinterpret_cast<OpenFn>(dlsym(x11_, "XOpenDisplay"));
        close_ = reinterpret_cast<CloseFn>(dlsym(x11_, "XCloseDisplay"));
        sync_ = reinterpret_cast<SyncFn>(dlsym(x11_, "XSync"));
        motion_ = reinterpret_cast<MotionFn>(dlsym(xtst_, "XTestFakeMotionEvent"));
        button_ = reinterpret_cast<ButtonFn>(dlsym(xtst_, "XTestFakeButtonEvent"));
        // A null name makes Xlib use the DISPLAY variable. This connection is separate from the
        // one SDL holds.
        if (open_ && close_ && sync_ && motion_ && button_) display_ = open_(nullptr);
        // Tests the conditions in the order the steps ran, so the text names the first step that
        // failed; an empty text means that all went well.
        why_ = !x11_ || !xtst_                                     ? "libX11/libXtst not found"
               : !(open_ && close_ && sync_ && motion_ && button_) ? "XTest calls missing"
               : !display_ ? "the display refused a second connection"
                           : "";
    }
    // The order matters: close_ points into libX11, so the connection goes before the libraries
    // are unloaded, and libXtst goes before the libX11 it is built on.
    ~RealPointer() {
        if (display_) close_(display_);
        if (xtst_) dlclose(xtst_);
        if (x11_) dlclose(x11_);
    }
    // Must be true before MoveTo or Press is called, as both go through the loaded function
    // pointers without checking them.
    bool Available() const { return display_ != nullptr; }
    const char* Why() const { return why_; }
    // To a point of the game window, in window coordinates.
    void MoveTo(sv::Vector2 at) {
        // XTest wants screen coordinates, so the window's position is added to the rounded point.
        // With the window at (100, 50), the point (20.6, 30.2) becomes (121, 80). Without a
        // current window the offset stays 0.
        int wx = 0, wy = 0;
        if (SDL_Window* w = SDL_GL_GetCurrentWindow()) SDL_GetWindowPosition(w, &wx, &wy);
        // Screen -1 means the screen the pointer is on now; the last argument is a delay, here
        // none.
        motion_(display_, -1, wx + int(std::lround(at.x)), wy + int(std::lround(at.y)), 0);
        // XSync sends the buffered request and waits until the server has handled it. Without it
        // the move could still sit in Xlib's buffer when the next frame polls for events. The 0
        // keeps events already queued.
        sync_(display_, 0);
    }
    void Press(bool down) {
        // Button 1 is the left button in X numbering.
        button_(display_, 1, down ? 1 : 0, 0);
        sync_(display_, 0);
    }

private:
    using OpenFn = void* (*)(const char*);
    using CloseFn = int (*)(void*);
    using SyncFn = int (*)(void*, int);
    using MotionFn = int (*)(void*, int, int, int, unsigned long);
    using ButtonFn = int (*)(void*, unsigned int, int, unsigned long);
    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    OpenFn open_ = nullptr;
    CloseFn close_ = nullptr;
    SyncFn sync_ = nullptr;
    MotionFn motion_ = nullptr;
    ButtonFn button_ = nullptr;
    void* display_ = nullptr;
    const char* why_ = "";
};

// Only queues the event; it takes effect when the next frame polls. SDL_PushEvent returns 1 on
// success, 0 if a filter dropped the event and a negative number on error. A failed ASSERT here
// leaves this helper, not the test that called it.
void PushWindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = CurrentWindowId();
    e.window.event = event;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// Fills both the scancode and the key symbol it has in the current layout, so a handler may read
// either. A key pushed down stays down for the game until the matching SDL_KEYUP is pushed.
void PushKey(Uint32 type, SDL_Scancode key) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = CurrentWindowId();
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key;
    e.key.keysym.sym = SDL_GetKeyFromScancode(key);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// --- The shipped store in the window -------------------------------------------------------------

class FrontDoorWindow : public ::testing::Test {
protected:
    // Game time advances by this fixed step per frame, whatever the real speed, so tests can count
    // time in frames: 30 frames are half a second.
    static constexpr float kDt = 1.0f / 60.0f;

    // The steps depend on each other: the save is written before the session starts, the session
    // owns the engine that the input, rendering and focus objects use, and the GL backend is made
    // once the window has its context. An early skip leaves the pointers null, which TearDown
    // allows for.
    void SetUp() override {
        if (!sv::Window::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
        dir_ = ScratchDir("front-door");
        test::WriteSaveWithAgeAnswered(dir_ / "save");
        Options options;
        options.saveDir = (dir_ / "save").string();
        options.timeServerHost = "127.0.0.1";
        options.timeServerPort = 9;  // refused at once: no network
        session_ = std::make_unique<GameSession>(options);
        std::string error;
        ASSERT_TRUE(session_->Start(&error)) << error;
        sv::WindowSettings settings;
        // Frames need not wait for the display's refresh; the fixed step keeps game time the same
        // however fast they run.
        settings.vsync = false;
        ASSERT_TRUE(window_.Open(settings));
        input_ = std::make_unique<sv::SdlInputBackend>(engine().input());
        // The hook follows input_ on every event, so input_ is created first and TearDown takes
        // the hook off before resetting it.
        window_.SetEventHook([this](const SDL_Event& e) { input_->HandleEvent(e); });
        engine().render().SetViewportSize(window_.Width(), window_.Height());
        engine().render().SetBackend(sv::MakeGlRenderBackend());
        focus_ = std::make_unique<sv::ApplicationFocus>(engine());
        // The window of a display without a window manager may never get the focus by itself.
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        Frames(3);
    }
    // GoogleTest runs this even when SetUp skipped or failed an ASSERT, so each step has to cope
    // with a session or window that never came to be.
    void TearDown() override {
        if (session_) engine().render().SetBackend(nullptr);  // before the GL context goes
        window_.SetEventHook(nullptr);
        input_.reset();
        window_.Close();
        session_.reset();
        // The error_code overload keeps a failed removal from throwing out of TearDown. The path
        // is empty if SetUp skipped before making the directory.
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }

    sv::Engine& engine() { return session_->engine(); }
    // One turn of the window loop, as the program runs it.
    void Frame() {
        window_.PollEvents();
        if (focus_->Update(window_.HasFocus())) engine().Step(kDt);
        sv::DrawGameFrame(engine(), window_);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    Picture Shot(const char* name) {
        const fs::path png = dir_ / name;
        EXPECT_TRUE(window_.SaveScreenshot(png.string()));
        KeepPicture(png, name);
        return Picture(png.string());
    }
    template <class T = sv::UiElement>
    T* Element(const char* objectName) {
        sv::GameObject* go = engine().scene().Find(objectName);
        return go ? go->GetComponent<T>() : nullptr;
    }
    sv::GameObject* Object(const char* name) { return engine().scene().Find(name); }
    // The first step: the menu gives way to the play screen.
    void WalkAStep() {
        PushKey(SDL_KEYDOWN, SDL_SCANCODE_W);
        Frames(4);
        PushKey(SDL_KEYUP, SDL_SCANCODE_W);
        Frames(2);
    }
    void ClickAt(sv::Vector2 at) {
        pointer_.MoveTo(at);
        Frame();
        pointer_.Press(true);
        Frame();
        pointer_.Press(false);
        Frames(2);
    }
    fs::path SaveFile() const { return dir_ / "save" / "SaveFile.es3"; }

    fs::path dir_;
    // Owns the engine that input_ and focus_ were built on.
    std::unique_ptr<GameSession> session_;
    sv::Window window_;
    std::unique_ptr<sv::SdlInputBackend> input_;
    std::unique_ptr<sv::ApplicationFocus> focus_;
    RealPointer pointer_;
};

TEST_F(FrontDoorWindow, TheStartMenuGivesWayToTheHudOnTheFirstMove) {
    sv::GameObject* menu = Object("StartMenu");
    sv::GameObject* hud = Object("HUD");
    ASSERT_TRUE(menu && hud);
    // Ten frames without input show that the menu does not go away by itself.
    Frames(10);
    EXPECT_TRUE(menu->activeInHierarchy());
    EXPECT_FALSE(hud->activeInHierarchy()) << "the play screen waits for the first move";
    auto* prompt = Element<sv::UiText>("MenuPrompt");
    auto* plate = Element<sv::UiImage>("MenuPromptPlate");
    auto* title = Element<sv::UiText>("MenuTitle");
    ASSERT_TRUE(prompt && plate && title);
    EXPECT_EQ(prompt->text(), "Move to play");
    EXPECT_TRUE(title->VisibleOnScreen());
    EXPECT_FALSE(Element("BalanceText")->VisibleOnScreen());
    // Kept in variables because the plate's place is sampled again after the menu has gone.
    const sv::UiRect plateRect = plate->ScreenRect();
    const sv::UiRect titleRect = title->ScreenRect();
    {
        Picture pic = Shot("menu.png");
        ASSERT_TRUE(pic.Loaded());
        // Share is compared with a fraction of the rectangle. The plate fills most of its own,
        // while thin letters cover very little of theirs, hence limits as far apart as 0.5 and
        // 0.005.
        EXPECT_GT(pic.Share(plateRect, Green), 0.5f) << "the prompt's green plate";
        EXPECT_GT(pic.Share(plateRect, White), 0.005f) << "the prompt's words";
        EXPECT_GT(pic.Share(titleRect, CoinYellow), 0.03f) << "the title";
    }

    WalkAStep();
    EXPECT_FALSE(menu->activeInHierarchy());
    EXPECT_TRUE(hud->activeInHierarchy());
    Frames(3);
    auto* coin = Element("BalanceCoin");
    auto* settings = Element<sv::UiButton>("SettingsButton");
    auto* pack = Element<sv::UiButton>("MoneyPackButton");
    auto* staff = Element<sv::UiButton>("StaffButton");
    ASSERT_TRUE(coin && settings && pack && staff);
    for (sv::UiElement* e : std::vector<sv::UiElement*>{coin, settings, pack, staff})
        EXPECT_TRUE(e->VisibleOnScreen()) << e->gameObject()->name();
    Picture pic = Shot("play.png");
    ASSERT_TRUE(pic.Loaded());
    EXPECT_GT(pic.Share(coin->ScreenRect(), CoinYellow), 0.2f) << "the HUD's coin";
    // Samples the place where the plate was. The limit is not zero, as the scene now visible there
    // may hold some green.
    EXPECT_LT(pic.Share(plateRect, Green), 0.2f) << "the prompt is gone";
}

TEST_F(FrontDoorWindow, TheVolumeSlidersFollowTheMouseAndSetTheGameVolumes) {
    WalkAStep();
    SoundsManager* sounds = SoundsManager::I();
    ASSERT_NE(sounds, nullptr);
    ASSERT_NE(sounds->MusicSlider(), nullptr) << "the scene wires the sliders to the sounds";
    ASSERT_NE(sounds->SfxSlider(), nullptr);
    EXPECT_FLOAT_EQ(sounds->MusicSlider()->value(), sounds->MusicVolume()) << "shows the volume";

    if (!pointer_.Available()) GTEST_SKIP() << "cannot move the pointer: " << pointer_.Why();
    ClickAt(Element("SettingsButton")->ScreenRect().Center());
    ASSERT_TRUE(Object("SettingsPanel")->activeInHierarchy()) << "the settings button opens it";
    Frames(3);
    EXPECT_TRUE(GameManager::I()->Paused()) << "the open settings pause the game";

    struct DragCase {
        const char* object;
        float to;  // share of the track
    };
    for (const DragCase& c : {DragCase{"MusicVolume", 0.25f}, DragCase{"EffectsVolume", 0.6f}}) {
        SCOPED_TRACE(c.object);
        auto* slider = Element<sv::UiSlider>(c.object);
        ASSERT_NE(slider, nullptr);
        ASSERT_TRUE(slider->VisibleOnScreen());
        const sv::Vector2 from = slider->HandlePoint(slider->model()->normalizedValue());
        const sv::Vector2 to = slider->HandlePoint(c.to);
        pointer_.MoveTo(from);
        Frame();
        pointer_.Press(true);
        Frame();
        // The drag goes there in steps, as a hand does.
        for (int step = 1; step <= 4; ++step) {
            pointer_.MoveTo({from.x + (to.x - from.x) * float(step) / 4, from.y});
            Frame();
            EXPECT_TRUE(slider->dragging());
            EXPECT_FALSE(engine().input().floatingJoystick().active())
                << "dragging a slider must not walk the player";
        }
        pointer_.Press(false);
        Frames(2);
        EXPECT_FALSE(slider->dragging());
        EXPECT_NEAR(slider->model()->value(), c.to, 0.01f);
    }
    EXPECT_NEAR(sounds->MusicVolume(), 0.25f, 0.01f);
    EXPECT_NEAR(sounds->MusicSource()->volume(), 0.25f * SoundsManager::kMusicSourceScale, 0.003f);
    EXPECT_NEAR(sounds->SfxVolume(), 0.6f, 0.01f);

    auto* music = Element<sv::UiSlider>("MusicVolume");
    const sv::UiRect track = music->ScreenRect();
    const sv::Vector2 handle = music->HandlePoint(music->model()->normalizedValue());
    Picture pic = Shot("settings.png");
    ASSERT_TRUE(pic.Loaded());
    // Filled (green) up to the handle, the bare track after it, the light handle on the value.
    const float r = music->HandleRadius();
    const sv::UiRect filled{track.x + 4, handle.y - 2, handle.x - r - track.x - 8, 4};
    const sv::UiRect bare{handle.x + r + 4, handle.y - 2, track.x + track.width - handle.x - r - 8,
                          4};
    EXPECT_GT(pic.Share(filled, Green), 0.6f);
    EXPECT_LT(pic.Share(bare, Green), 0.1f);
    EXPECT_GT(pic.Share({handle.x - r * 0.4f, handle.y - r * 0.4f, r * 0.8f, r * 0.8f}, White),
              0.8f);

    // The volumes are part of the save.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Frames(2);
    const std::string save = test::ReadFile(SaveFile());
    const size_t at = save.find("_musicVolume");
    ASSERT_NE(at, std::string::npos) << save;
    EXPECT_NE(save.find("0.25", at), std::string::npos) << save.substr(at, 80);
}

TEST_F(FrontDoorWindow, LosingTheFocusPausesAndSavesAndGettingItBackResumes) {
    WalkAStep();
    // 80 + 4321 = 4401
    PlayerManager::I()->AddMoney(4321, sv::Vector3::zero(), /*showNotification=*/false,
                                 /*earned=*/false);
    Frames(5);
    fs::remove(SaveFile());
    const double before = sv::Time::time();

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Frame();
    EXPECT_TRUE(focus_->paused());
    ASSERT_TRUE(fs::exists(SaveFile())) << "switching away saves at once";
    const std::string save = test::ReadFile(SaveFile());
    EXPECT_NE(save.find("4401"), std::string::npos) << "the save holds the balance of now";
    const double pausedAt = sv::Time::time();
    EXPECT_LE(pausedAt - before, 6 * kDt + 1e-6);
    Frames(30);
    EXPECT_EQ(sv::Time::time(), pausedAt) << "no game time passes while the window is away";
    EXPECT_TRUE(window_.IsOpen());

    fs::remove(SaveFile());
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Frame();
    EXPECT_FALSE(focus_->paused());
    EXPECT_TRUE(fs::exists(SaveFile())) << "coming back saves again";
    Frames(10);
    EXPECT_NEAR(sv::Time::time() - pausedAt, 11 * kDt, 1e-4) << "the world runs on";
    EXPECT_EQ(focus_->pauseCount(), 1);
}

TEST_F(FrontDoorWindow, AResizedWindowLaysTheScreenUiAndTheCameraOutAnew) {
    WalkAStep();
    SDL_Window* sdlWindow = SDL_GL_GetCurrentWindow();
    ASSERT_NE(sdlWindow, nullptr);
    const int scale = std::max(1, window_.Width() / 1280);
    SDL_SetWindowSize(sdlWindow, 900, 700);
    // The size arrives as a window event from the X server; keep the loop turning meanwhile.
    for (int i = 0; i < 200 && window_.Width() != 900 * scale; ++i) Frame();
    ASSERT_EQ(window_.Width(), 900 * scale);
    ASSERT_EQ(window_.Height(), 700 * scale);
    Frames(3);
    EXPECT_EQ(engine().ui().ScreenWidth(), window_.Width());
    EXPECT_EQ(engine().ui().ScreenHeight(), window_.Height());
    ASSERT_NE(sv::Camera::main(), nullptr);
    EXPECT_NEAR(sv::Camera::main()->aspect(), 900.0f / 700.0f, 1e-3f);
    // The staff button hangs from the top right corner of the safe area, the HUD's 10 pixels in.
    auto* staff = Element("StaffButton");
    ASSERT_NE(staff, nullptr);
    const sv::UiRect r = staff->ScreenRect();
    EXPECT_NEAR(r.x + r.width, float(window_.Width()) - 10, 1.0f);
    EXPECT_NEAR(r.y, 10, 1.0f);
    Picture pic = Shot("resized.png");
    ASSERT_TRUE(pic.Loaded());
    EXPECT_EQ(pic.Width(), window_.Width());
    const sv::UiRect fill = Element("RatingFill")->ScreenRect();
    EXPECT_GT(pic.Share({fill.x + 6, fill.y + 4, fill.width - 12, fill.height - 8}, Green), 0.8f)
        << "the rating bar is drawn where the new layout put it";
}

TEST_F(FrontDoorWindow, AtALockedShelfOfTheStoreItsPanelShowsAboveTheBanner) {
    WalkAStep();
    Player* player = engine().scene().FindObjectOfType<Player>();
    ASSERT_NE(player, nullptr);
    std::vector<ShelfInfo*> infos;
    engine().scene().FindObjectsOfType(infos);
    ShelfInfo* target = nullptr;
    // Measured to the shelf's trigger, as that is where the player is put. It follows the trigger
    // pointer, so the loop below checks that pointer first.
    auto distance = [&](ShelfInfo* i) {
        return sv::Vector3::Distance(i->Trigger()->transform()->position(),
                                     player->transform()->position());
    };
    // Picks the nearest shelf that is active, has a working trigger and is locked by money only; a
    // shelf locked for another reason would not offer the payment tested here.
    for (ShelfInfo* info : infos)
        if (info->isActiveAndEnabled() && info->Unlocker() && info->Trigger() &&
            info->Trigger()->isActiveAndEnabled() &&
            info->Unlocker()->StateCache() == UnlockerStateCache::LockedByMoney &&
            (!target || distance(info) < distance(target)))
            target = info;
    ASSERT_NE(target, nullptr) << "the shipped store has no shelf for sale";
    sv::Vector3 at = target->Trigger()->transform()->position();
    // Keeps the player's own height, so the move is purely sideways and does not sink or lift them
    // to the trigger's centre.
    at.y = player->transform()->position().y;
    player->transform()->SetPosition(at);
    Frames(30);  // the camera catches up
    ShelfInfoPanel* panel = ShelfInfoPanel::I();
    ASSERT_TRUE(panel->Enabled());
    ASSERT_TRUE(panel->Expanded());
    sv::UiButton* pay = panel->GetPayButton()->Button();
    const sv::UiRect payRect = pay->ScreenRect();
    Picture pic = Shot("store-shelf-panel.png");
    ASSERT_TRUE(pic.Loaded());
    EXPECT_TRUE(pay->interactable()) << "the player has money to pay with";
    EXPECT_GT(pic.Share(payRect, Green), 0.4f) << "the pay button, uncovered by the banner";
    EXPECT_GT(pic.Share(panel->ShelfNameText()->ScreenRect(), White), 0.005f) << "the shelf's name";
    EXPECT_GT(pic.Share(panel->ShelfPriceToPayText()->ScreenRect(), CoinYellow), 0.01f) << "price";
}

// --- The shelf panel in the window ---------------------------------------------------------------

TEST(ShelfPanelShippedWindow, AtALockedShelfThePanelShowsAndHoldingTheMousePays) {
    if (!sv::Window::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
    paneltest::PanelWorld p;
    p.panelObject = paneltest::ShippedPanelObjectJson();
    p.Load(paneltest::PanelShelfJson({.product = "p.apple"}) + R"(,
        { "id": "sun", "rotation": [50, -30, 0], "components": [ { "type": "DirectionalLight" } ] },
        { "id": "floor", "position": [0, -0.5, 0], "scale": [20, 1, 20], "components": [
            { "type": "MeshRenderer", "fields": { "mesh": "t.box", "material": "t.wood" } } ] })");
    p.SetBalance(200);
    p.EnterZone();
    ShelfInfoPanel* panel = p.Panel();
    ASSERT_TRUE(panel->Enabled());
    Unlocker* unlocker = p.UnlockerOf("a");

    sv::Engine& engine = p.w.engine;
    sv::Window window;
    sv::WindowSettings settings;
    settings.vsync = false;
    ASSERT_TRUE(window.Open(settings));
    engine.render().SetViewportSize(window.Width(), window.Height());
    engine.render().SetBackend(sv::MakeGlRenderBackend());
    auto frame = [&] {
        window.PollEvents();
        engine.Step(paneltest::PanelWorld::kDt);
        sv::DrawGameFrame(engine, window);
    };
    for (int i = 0; i < 10; ++i) frame();
    const fs::path dir = ScratchDir("shelf-panel-window");
    const fs::path png = dir / "shelf-panel.png";
    ASSERT_TRUE(window.SaveScreenshot(png.string()));
    KeepPicture(png, "shelf-panel.png");
    RealPointer pointer;
    if (!pointer.Available()) GTEST_SKIP() << "cannot move the pointer: " << pointer.Why();
    const sv::Vector2 pay = panel->GetPayButton()->Button()->ScreenRect().Center();
    pointer.MoveTo(pay);
    frame();
    pointer.Press(true);
    frame();
    frame();
    EXPECT_TRUE(panel->Pressing()) << "the mouse holds the pay button";
    EXPECT_FLOAT_EQ(unlocker->PaidAmount(), 200);
    for (int sale = 0; sale < 2; ++sale) {
        // Sales come in while the button is held.
        p.Money()->AddMoney(100, {}, /*showNotification=*/false, /*earned=*/true);
        frame();
    }
    EXPECT_FLOAT_EQ(unlocker->PaidAmount(), 400) << "held: pays as money comes in";
    frame();
    pointer.Press(false);
    frame();
    frame();
    EXPECT_FALSE(panel->Pressing());
    p.Money()->AddMoney(50, {}, /*showNotification=*/false, /*earned=*/true);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FLOAT_EQ(unlocker->PaidAmount(), 400) << "let go: no more payments";
    engine.render().SetBackend(nullptr);
    window.Close();

    Picture pic(png.string());
    ASSERT_TRUE(pic.Loaded());
    EXPECT_EQ(panel->ShelfPriceToPayText()->text(), "100<sprite=0>");
    EXPECT_FLOAT_EQ(p.Money()->CollectedMoney(), 50) << "the sale after letting go is kept";
    const sv::UiRect payRect = panel->GetPayButton()->Button()->ScreenRect();
    const sv::UiRect price = panel->ShelfPriceToPayText()->ScreenRect();
    const sv::UiRect name = panel->ShelfNameText()->ScreenRect();
    // Before the press: the green button with money to pay, the whole price with its coin.
    EXPECT_GT(pic.Share(payRect, Green), 0.4f) << "pay button";
    EXPECT_GT(pic.Share(name, White), 0.02f) << "shelf name";
    EXPECT_GT(pic.Share(price, CoinYellow), 0.01f) << "the coin after the price";
    const sv::UiRect card = panel->Panel()
                                ->transform()
                                ->Find("Card")
                                ->gameObject()
                                ->GetComponent<sv::UiImage>()
                                ->ScreenRect();
    const sv::UiRect corner{card.x + 24, card.y + card.height - 26, 40, 14};
    EXPECT_GT(pic.Share(corner, Dark), 0.8f) << "card";
    fs::remove_all(dir);
}

// --- The program's own loop ----------------------------------------------------------------------

TEST(FrontDoorProgram, TheWindowLoopEndingSavesTheGame) {
    if (!sv::Window::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
    const fs::path dir = ScratchDir("front-door-quit");
    test::WriteSaveWithAgeAnswered(dir / "save");
    const std::string before = test::ReadFile(dir / "save" / "SaveFile.es3");
    ASSERT_EQ(before.find("PlayerManager"), std::string::npos);
    const std::string cmd = std::string(test::kWindowedChildEnv) + SHOPVALE_BINARY +
                            " --frames 20 --save-dir " + (dir / "save").string() +
                            " --time-server 127.0.0.1:1 >" + (dir / "out.txt").string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << test::ReadFile(dir / "out.txt");
    ASSERT_EQ(WEXITSTATUS(status), 0) << test::ReadFile(dir / "out.txt");
    // Twenty frames are far from the periodic save: the file was written on the way out.
    const std::string after = test::ReadFile(dir / "save" / "SaveFile.es3");
    EXPECT_NE(after.find("PlayerManager"), std::string::npos) << after.substr(0, 200);
    EXPECT_NE(after.find("_savedAge"), std::string::npos) << "the answered age is kept";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace shopvale

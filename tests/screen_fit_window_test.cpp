// The shipped store's screens at every screen shape a player brings, in the real window (under
// Xvfb in CI): portrait phones (one with a notch and a home bar), desktop and ultra-wide screens.
// For each size, one test walks a first-time player through the age question, the start screen,
// the play screen and every panel (settings, money pack, staff, shelf, the ad countdown), and
// reads the laid-out screen rectangles of each:
//   - every element drawn stays inside the safe area, and clear of the banner ad;
//   - no two pieces of the HUD overlap;
//   - every panel's close button is on screen and the topmost control under its centre;
//   - every text line fits its box (the window shrinks a line that is too long, within reason).
// Each screen is written as a PNG, "screen-fit-<size>-<screen>.png", into the test's scratch
// folder, and kept in $SHOPVALE_WINDOW_SHOTS when that is set, for a person to look at.
// Without a display the tests skip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ads/age_panel.h"
#include "ads/interstitial_panel.h"
#include "app/game_session.h"
#include "platform/input/input_system.h"
#include "platform/ui/screen_metrics.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_text.h"
#include "ui/close_button.h"
#include "ui/shelf_info.h"
#include "ui/shelf_info_panel.h"
#include "economy/unlocker.h"
#include "window_fixture.h"

namespace shopvale::test {
namespace {

namespace fs = std::filesystem;

constexpr float kDt = 1.0f / 60.0f;

struct ScreenCase {
    const char* name;
    int width, height;
    int top, bottom, left, right;  // pixels a notch or home bar covers
};

const ScreenCase kScreens[] = {
    {"Phone720x1280", 720, 1280, 0, 0, 0, 0},
    {"NotchedPhone1080x2340", 1080, 2340, 100, 60, 0, 0},
    {"Desktop1280x720", 1280, 720, 0, 0, 0, 0},
    {"Desktop1920x1080", 1920, 1080, 0, 0, 0, 0},
    {"UltraWide2560x1080", 2560, 1080, 0, 0, 0, 0},
};

bool Overlap(const sv::UiRect& a, const sv::UiRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}
bool Inside(const sv::UiRect& inner, const sv::UiRect& outer) {
    constexpr float kSlack = 1;
    return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
           inner.x + inner.width <= outer.x + outer.width + kSlack &&
           inner.y + inner.height <= outer.y + outer.height + kSlack;
}
sv::UiRect Union(const sv::UiRect& a, const sv::UiRect& b) {
    if (a.width <= 0 && a.height <= 0) return b;
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width);
    const float y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}
std::string Describe(const sv::UiElement& e) {
    const sv::UiRect r = e.ScreenRect();
    std::string name = e.gameObject()->name();
    if (const sv::Transform* p = e.transform()->parent()) name = p->gameObject()->name() + "/" + name;
    return name + " at (" + std::to_string(int(r.x)) + ", " + std::to_string(int(r.y)) + ") " +
           std::to_string(int(r.width)) + " x " + std::to_string(int(r.height));
}

class ScreenFit : public ::testing::TestWithParam<ScreenCase> {
protected:
    void SetUp() override {
        if (!sv::Window::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
        const ScreenCase& c = GetParam();
        dir = fs::temp_directory_path() / ("shopvale-screen-fit-" + std::to_string(getpid()));
        fs::remove_all(dir);
        Options options;
        options.saveDir = (dir / "save").string();  // a first start: the age question opens
        options.timeServerHost = "127.0.0.1";
        options.timeServerPort = 9;
        session.emplace(options);
        std::string error;
        ASSERT_TRUE(session->Start(&error)) << error;
        engine().ads().mutableSettings().interactive = true;
        ASSERT_TRUE(window.Open(engine(), c.width, c.height));
        ASSERT_EQ(window.Width(), c.width);
        ASSERT_EQ(window.Height(), c.height);
        if (c.top || c.bottom || c.left || c.right)
            sv::Screen::SetSafeArea(sv::SafeAreaRect{float(c.left), float(c.bottom),
                                                     float(c.width - c.left - c.right),
                                                     float(c.height - c.top - c.bottom)});
        window.Frames(60, kDt);  // the banner and the age question arrive
    }
    void TearDown() override {
        sv::Screen::SetSafeArea(std::nullopt);
        window.Close();
        session.reset();
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }
    sv::Engine& engine() { return session->engine(); }

    // The safe area in top-left pixels.
    sv::UiRect Safe() const {
        const sv::SafeAreaRect s = sv::Screen::safeArea();
        return {s.x, float(window.Height()) - s.y - s.height, s.width, s.height};
    }
    std::optional<sv::UiRect> Banner() {
        sv::BannerAd* banner = engine().ads().visibleBanner();
        if (!banner) return std::nullopt;
        const sv::SafeAreaRect safe = sv::Screen::safeArea();
        const float density = engine().ads().settings().density;
        const float w = banner->size().width * density, h = banner->size().height * density;
        return sv::UiRect{safe.x + (safe.width - w) / 2, float(window.Height()) - safe.y - h, w, h};
    }
    static std::vector<sv::UiElement*> Drawn(const sv::GameObject* root) {
        std::vector<sv::UiElement*> all, drawn;
        root->GetComponentsInChildren<sv::UiElement>(all);
        for (sv::UiElement* e : all)
            if (e->space() == sv::UiSpace::Screen && e->VisibleOnScreen() &&
                e->color().a * e->EffectiveAlpha() > 0.05f)
                drawn.push_back(e);
        return drawn;
    }
    sv::GameObject* Object(const char* name) {
        sv::GameObject* go = engine().scene().Find(name);
        EXPECT_NE(go, nullptr) << name;
        return go;
    }
    void Press(sv::UiButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->VisibleOnScreen()) << Describe(*button);
        engine().ui().Click(button->ScreenRect().Center());
        window.Frames(3, kDt);
    }
    sv::UiButton* Button(const char* objectName) {
        sv::GameObject* go = Object(objectName);
        return go ? go->GetComponent<sv::UiButton>() : nullptr;
    }

    // The rules every screen keeps: what `root` draws stays in the safe area and off the banner,
    // and every line of text fits its box.
    void CheckScreen(const sv::GameObject* root, const std::string& screen) {
        SCOPED_TRACE(screen);
        ASSERT_NE(root, nullptr);
        const std::vector<sv::UiElement*> drawn = Drawn(root);
        EXPECT_FALSE(drawn.empty()) << "nothing of " << root->name() << " is drawn";
        const sv::UiRect safe = Safe();
        const std::optional<sv::UiRect> banner = Banner();
        for (sv::UiElement* e : drawn) {
            EXPECT_TRUE(Inside(e->ScreenRect(), safe)) << Describe(*e) << " leaves the safe area";
            if (banner) {
                EXPECT_FALSE(Overlap(e->ScreenRect(), *banner)) << Describe(*e) << " is under the banner";
            }
            if (e->kind() != sv::UiElement::Kind::Text) continue;
            const auto* text = static_cast<const sv::UiText*>(e);
            if (text->text().empty()) continue;
            const sv::TextFit fit = sv::MeasureDrawnText(*text);
            EXPECT_LE(fit.width, e->ScreenRect().width + 1)
                << Describe(*e) << " '" << text->text() << "' overflows";
            // Shrunk to fit, a line still reads: at least 12 pixels per 720 of the short side.
            const float minimum = 12.0f * float(std::min(window.Width(), window.Height())) / 720.0f;
            EXPECT_GE(fit.fontPixels, std::min(minimum, text->fontSize() * text->PixelsPerUnit()))
                << Describe(*e) << " '" << text->text() << "' shrank too far";
        }
        window.Shot(dir, std::string("screen-fit-") + GetParam().name + "-" + screen + ".png");
    }

    // A panel: on screen by the rules above, its close button the topmost control under its
    // centre; pressing it closes the panel.
    void CheckPanel(sv::GameObject* root, const std::string& screen) {
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(root->activeInHierarchy()) << screen << " did not open";
        CheckScreen(root, screen);
        std::vector<CloseButton*> closes;
        root->GetComponentsInChildren<CloseButton>(closes);
        ASSERT_FALSE(closes.empty()) << screen << " has no close button";
        sv::UiButton* close = closes.front()->gameObject()->GetComponent<sv::UiButton>();
        ASSERT_NE(close, nullptr);
        ASSERT_TRUE(close->VisibleOnScreen()) << screen;
        EXPECT_EQ(engine().ui().HitTest(close->ScreenRect().Center()), close)
            << screen << ": something covers the close button";
        Press(close);
        window.Frames(30, kDt);  // closing tweens and camera blends end
    }

    fs::path dir;
    std::optional<GameSession> session;
    WindowDriver window;
};

TEST_P(ScreenFit, EveryScreenFitsAndEveryPanelCanBeClosed) {
    // The age question of a first start.
    auto* age = engine().scene().FindObjectOfType<AgePanel>();
    ASSERT_NE(age, nullptr);
    ASSERT_TRUE(age->Shown());
    CheckScreen(age->gameObject(), "age");
    ASSERT_FALSE(age->Rows().empty());
    sv::UiButton* thirty = nullptr;
    for (SelectAgeRow* row : age->Rows())
        if (row->AgeValue() == 30) thirty = row->gameObject()->GetComponent<sv::UiButton>();
    Press(thirty);
    EXPECT_EQ(engine().ui().HitTest(thirty->ScreenRect().Center()), thirty);
    Press(Button("Confirm"));
    ASSERT_FALSE(age->Shown()) << "the age question is still open";
    window.Frames(10, kDt);

    // The start screen, then the first step shows the play screen.
    CheckScreen(Object("StartMenu"), "start");
    engine().input().scripted().SetVector("<Gamepad>/leftStick", {0.4f, 0});
    window.Frames(10, kDt);
    engine().input().scripted().SetVector("<Gamepad>/leftStick", {0, 0});
    window.Frames(150, kDt);  // the tutorial's camera swing ends and its arrow settles
    sv::GameObject* hud = Object("HUD");
    ASSERT_TRUE(hud && hud->activeInHierarchy());
    CheckScreen(hud, "hud");
    {
        // The HUD's pieces, each a group of elements drawn together, never overlap.
        const std::vector<std::vector<const char*>> pieces = {
            {"BalancePanel", "BalanceCoin", "BalanceText"},
            {"RatingPanel", "RatingLabel", "RatingTrack", "RatingFill"},
            {"StaffButton"},
            {"SettingsButton"},
            {"MoneyPackButton"}};
        std::vector<sv::UiRect> rects;
        for (const auto& piece : pieces) {
            sv::UiRect r{};
            for (const char* name : piece)
                for (sv::UiElement* e : Drawn(Object(name))) r = Union(r, e->ScreenRect());
            EXPECT_GT(r.width, 0) << piece.front() << " is not drawn";
            rects.push_back(r);
        }
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(Overlap(rects[i], rects[j]))
                    << pieces[i].front() << " overlaps " << pieces[j].front();
    }

    Press(Button("SettingsButton"));
    CheckPanel(Object("SettingsPanel"), "settings");
    Press(Button("MoneyPackButton"));
    CheckPanel(Object("MoneyPackPanel"), "money-pack");
    Press(Button("StaffButton"));
    CheckPanel(Object("WorkerInfoPanel"), "staff");

    // The first shelf's panel, as when the player steps into its zone.
    auto* shelfPanel = engine().scene().FindObjectOfType<ShelfInfoPanel>(true);
    ASSERT_NE(shelfPanel, nullptr);
    std::vector<ShelfInfo*> shelves;
    engine().scene().FindObjectsOfType<ShelfInfo>(shelves, true);
    ShelfInfo* locked = nullptr;
    for (ShelfInfo* s : shelves)
        if (s->Unlocker() && !s->Unlocker()->Unlocked()) locked = locked ? locked : s;
    ASSERT_NE(locked, nullptr);
    shelfPanel->EnablePanel(true);
    shelfPanel->SetNewShelfInfo(locked);
    window.Frames(30, kDt);
    CheckPanel(Object("ShelfInfoPanel"), "shelf");

    // The countdown before a full-screen ad.
    auto* interstitial = engine().scene().FindObjectOfType<InterstitialPanel>(true);
    ASSERT_NE(interstitial, nullptr);
    interstitial->ShowAdPanel(true);
    window.Frames(10, kDt);
    CheckPanel(Object("CountdownPanel"), "ad-countdown");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenFit, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace shopvale::test

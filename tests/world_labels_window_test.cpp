// The shipped store's world labels in the real window (under Xvfb in CI), after the built-in
// player has opened the first stand and stocked it, seen on a 1280 x 720 screen:
//   - every shown label reads: its digits and its icon are at least 14 pixels high;
//   - a shelf's product model stands inside its ring, and no label shows an empty timer disc;
//   - no two labels overlap on screen;
//   - an open panel covers the labels: they are drawn before it, and its close button is the
//     control under the pointer even where a label lies under it.
// Screenshots: "world-labels.png" and "world-labels-under-panel.png" in the scratch folder (kept
// in $SHOPVALE_WINDOW_SHOTS when set). Without a display the test skips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "answered_age_save.h"
#include "app/game_session.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"
#include "simulation/autopilot.h"
#include "ui/close_button.h"
#include "ui/collector_gui.h"
#include "ui/timer_circle.h"
#include "ui/unlock_collector_gui.h"
#include "window_fixture.h"

namespace shopvale::test {
namespace {

namespace fs = std::filesystem;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kReadable = 14;  // pixels on a 720-pixel-high screen

bool Overlap(const sv::UiRect& a, const sv::UiRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// The screen rectangle around everything a label draws.
std::optional<sv::UiRect> LabelRect(const sv::GameObject* root) {
    std::vector<sv::UiElement*> elements;
    root->GetComponentsInChildren<sv::UiElement>(elements);
    std::optional<sv::UiRect> out;
    for (const sv::UiElement* e : elements) {
        if (!e->VisibleOnScreen()) continue;
        const sv::UiRect r = e->ScreenRect();
        if (!out) {
            out = r;
            continue;
        }
        const float x0 = std::min(out->x, r.x), y0 = std::min(out->y, r.y);
        out = sv::UiRect{x0, y0, std::max(out->x + out->width, r.x + r.width) - x0,
                         std::max(out->y + out->height, r.y + r.height) - y0};
    }
    return out;
}

class WorldLabelsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sv::Window::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
        dir = fs::temp_directory_path() / ("shopvale-labels-" + std::to_string(getpid()));
        fs::remove_all(dir);
        WriteSaveOfAReturningPlayer(dir / "save");
        Options options;
        options.saveDir = (dir / "save").string();
        options.timeServerHost = "127.0.0.1";
        options.timeServerPort = 9;
        options.seed = 7;
        session.emplace(options);
        std::string error;
        ASSERT_TRUE(session->Start(&error)) << error;
        ASSERT_TRUE(window.Open(session->engine()));
    }
    void TearDown() override {
        window.Close();
        session.reset();
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }
    sv::Engine& engine() { return session->engine(); }

    fs::path dir;
    std::optional<GameSession> session;
    WindowDriver window;
};

TEST_F(WorldLabelsWindow, LabelsReadKeepApartAndStayUnderPanels) {
    // The built-in player opens the first stand and stocks it; the window draws only at the end.
    // Where it stands at the end depends on its errands, so it plays on (a little at a time, up
    // to three minutes more) until a stocked shelf's label and another are in view.
    Autopilot autopilot(engine());
    auto play = [&](int seconds) {
        for (int i = 0; i < 60 * seconds; ++i) {
            autopilot.Tick(kDt);
            engine().Step(kDt);
        }
        window.Frames(40, kDt);  // the labels near the player grow in
    };
    auto inView = [&] {
        std::vector<CollectorGUI*> labels;
        engine().scene().FindObjectsOfType<CollectorGUI>(labels);
        int shown = 0, stocked = 0;
        for (CollectorGUI* label : labels) {
            if (!LabelRect(label->gameObject()) || !label->text || !label->text->VisibleOnScreen())
                continue;
            ++shown;
            stocked += label->reference != nullptr;
        }
        return stocked >= 1 && shown >= 2;
    };
    play(90);
    for (int more = 0; more < 18 && !inView(); ++more) play(10);

    std::vector<CollectorGUI*> shelves;
    engine().scene().FindObjectsOfType<CollectorGUI>(shelves);
    std::vector<UnlockCollectorGUI*> locked;
    engine().scene().FindObjectsOfType<UnlockCollectorGUI>(locked);
    const sv::Camera* camera = sv::Camera::main();
    ASSERT_NE(camera, nullptr);
    const float fovScale = float(window.Height()) /
                           (2.0f * std::tan(camera->fieldOfView() * 0.5f * 3.14159265f / 180.0f));

    int stocked = 0;
    std::vector<sv::UiRect> rects;
    for (CollectorGUI* label : shelves) {
        const std::optional<sv::UiRect> rect = LabelRect(label->gameObject());
        if (!rect || !label->text || !label->text->VisibleOnScreen()) continue;
        rects.push_back(*rect);
        SCOPED_TRACE(label->gameObject()->name());
        EXPECT_GE(label->text->fontSize() * label->text->PixelsPerUnit(), kReadable);
        // The dark track of an idle timer is not drawn: no empty disc above the count.
        if (TimerCircle* timer = label->Timer(); timer && timer->InnerCircle()) {
            auto* track = timer->gameObject()->GetComponent<sv::UiImage>();
            if (track && track->VisibleOnScreen()) {
                EXPECT_GT(timer->InnerCircle()->fillAmount(), 0.01f);
            }
        }
        if (!label->reference) continue;
        ++stocked;
        // The product model stands inside its ring and is big enough to tell.
        sv::GameObject* box = nullptr;
        for (sv::Transform* child : label->transform()->children())
            if (child->gameObject()->name() == "IconBox") box = child->gameObject();
        ASSERT_NE(box, nullptr);
        const sv::UiRect ring = box->GetComponent<sv::UiImage>()->ScreenRect();
        std::vector<sv::MeshRenderer*> models;
        label->gameObject()->GetComponentsInChildren<sv::MeshRenderer>(models);
        ASSERT_EQ(models.size(), 1u);
        const sv::Bounds b = models.front()->bounds();
        const sv::Vector3 c = camera->WorldToScreenPoint(b.center());
        EXPECT_TRUE(ring.Contains({c.x, c.y})) << "the model is outside its ring";
        const sv::Vector3 extent = b.max - b.min;
        const float pixels = std::max({extent.x, extent.y, extent.z}) * fovScale / c.z;
        EXPECT_GE(pixels, kReadable) << "the product icon is too small to tell";
    }
    for (UnlockCollectorGUI* label : locked) {
        const std::optional<sv::UiRect> rect = LabelRect(label->gameObject());
        if (!rect || !label->text || !label->text->VisibleOnScreen()) continue;
        rects.push_back(*rect);
        EXPECT_GE(label->text->fontSize() * label->text->PixelsPerUnit(), kReadable);
    }
    EXPECT_GE(stocked, 1) << "the built-in player stocked no shelf near the player";
    ASSERT_GE(rects.size(), 2u) << "too few labels in view to judge";
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(Overlap(rects[i], rects[j])) << "labels " << i << " and " << j << " overlap";
    window.Shot(dir, "world-labels.png");

    // The settings panel opens over the labels: each label is drawn before the panel, and the
    // panel's controls take the pointer wherever a label lies under them.
    sv::GameObject* settings = engine().scene().Find("SettingsPanel");
    ASSERT_NE(settings, nullptr);
    engine().ui().Click(engine().scene().Find("SettingsButton")->GetComponent<sv::UiButton>()->ScreenRect().Center());
    window.Frames(5, kDt);
    ASSERT_TRUE(settings->activeInHierarchy());
    const auto* panel = settings->GetComponent<sv::UiImage>();
    const std::vector<sv::UiElement*>& order = engine().ui().DrawList();
    const auto at = [&](const sv::UiElement* e) {
        return std::find(order.begin(), order.end(), e) - order.begin();
    };
    int covered = 0;
    for (const sv::UiElement* e : order) {
        if (e->space() != sv::UiSpace::World || !e->VisibleOnScreen()) continue;
        if (!Overlap(e->ScreenRect(), panel->ScreenRect())) continue;
        ++covered;
        EXPECT_LT(at(e), at(panel)) << e->gameObject()->name() << " is drawn over the panel";
    }
    std::vector<CloseButton*> closes;
    settings->GetComponentsInChildren<CloseButton>(closes);
    ASSERT_FALSE(closes.empty());
    auto* close = closes.front()->gameObject()->GetComponent<sv::UiButton>();
    EXPECT_EQ(engine().ui().HitTest(close->ScreenRect().Center()), close);
    EXPECT_GE(covered, 1) << "no label lies under the panel: the case is not tested";
    window.Shot(dir, "world-labels-under-panel.png");
}

}  // namespace
}  // namespace shopvale::test

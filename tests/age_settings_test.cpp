// The age gate, the settings panel, the menu switch and the screen layout helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "ads/age_panel.h"
#include "ads_fixture.h"
#include "services/quality_manager.h"
#include "platform/localization.h"
#include "platform/prefab.h"
#include "platform/render/light.h"
#include "platform/render/render_world.h"
#include "platform/save/auto_save.h"
#include "platform/save/preferences.h"
#include "platform/ui/screen_ui.h"
#include "platform/ui/ui_grid_layout.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_localized_text.h"
#include "ui/gameplay_menu_switcher.h"
#include "ui/panel.h"
#include "ui/screen_layout.h"
#include "case_names.h"

namespace shopvale::test {
namespace {

// --- Age gate
// -------------------------------------------------------------------------------------

class AgeGateTest : public AdsTest {
protected:
    // Builds the gate by hand and links it to the ad service. The panel object is left inactive,
    // so a test that finds it active after StartAds knows that the start-up opened it.
    AgeGateTest() {
        // The panel gets a raw pointer to this prefab and builds its rows later, when it opens, so
        // the fixture has to keep the prefab alive until then.
        rowTemplate =
            std::make_unique<sv::CodePrefab>("AgeRow", [](sv::Scene& s, sv::Transform* parent) {
                sv::GameObject* go = s.CreateGameObject("AgeRow", parent);
                // The row stays inactive until Configure has given it its text and button, so it
                // does not become active half wired.
                go->SetActive(false);
                auto* button = go->AddComponent<sv::UiButton>();
                auto* text = go->AddComponent<sv::UiText>();
                go->AddComponent<SelectAgeRow>()->Configure(text, button);
                go->SetActive(true);
                return go;
            });
        sv::GameObject* go = scene().CreateGameObject("AgePanel");
        go->SetActive(false);
        content = scene().CreateGameObject("Content", go->transform())->AddComponent<sv::UiImage>();
        sv::GameObject* confirmGo = scene().CreateGameObject("Confirm", go->transform());
        confirm = confirmGo->AddComponent<sv::UiButton>();
        buttonText = confirmGo->AddComponent<sv::UiText>();
        panel = go->AddComponent<AgePanel>();
        panel->Configure(rowTemplate.get(), content, content->transform(), buttonText, confirm);
        yan->SetAgePanel(panel);
    }
    // Finds the row by age, not by index. With no match, or before StartAds has filled the list,
    // it does nothing and reports nothing, so callers must check the effect.
    void Tap(int age) {
        for (SelectAgeRow* row : panel->Rows())
            if (row->AgeValue() == age) row->Button()->onClick.Invoke();
    }

    std::unique_ptr<sv::CodePrefab> rowTemplate;
    sv::UiImage* content = nullptr;
    sv::UiButton* confirm = nullptr;
    sv::UiText* buttonText = nullptr;
    AgePanel* panel = nullptr;
};

TEST_F(AgeGateTest, FirstRunOpensTheListOfAges) {
    StartAds();
    ASSERT_TRUE(panel->Shown());
    EXPECT_TRUE(panel->gameObject()->activeSelf());
    // Ages 3 to 99 inclusive make 99 - 3 + 1 = 97 rows in rising order, so an age sits at index
    // age - 3: age 3 at 0, age 99 at 96.
    ASSERT_EQ(panel->Rows().size(), 97u);
    for (int age = 3; age <= 99; ++age) {
        const SelectAgeRow* row = panel->Rows()[size_t(age - 3)];
        EXPECT_EQ(row->AgeValue(), age);
        // The last row differs in its text alone: it shows a plus sign, while its value stays the
        // plain number 99.
        EXPECT_EQ(row->Text()->text(), age == 99 ? "99+" : std::to_string(age));
    }
    EXPECT_FLOAT_EQ(content->size().y, 28800);
    EXPECT_FALSE(confirm->interactable());
    EXPECT_EQ(buttonText->text(), "Confirm");
    panel->Show(true);
    EXPECT_EQ(panel->Rows().size(), 97u) << "opening again builds no second list";
    EXPECT_EQ(content->transform()->childCount(), 97u);
}

// One picked age, the label it should give and whether the ad network should treat the user as age
// restricted. Consent is expected to be the opposite of that flag, so it has no field.
struct TapCase {
    int age;
    const char* text;
    bool restricted;
};

class AgeTaps : public AgeGateTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(AgeTaps, ConfirmTextThenTheAgeGoesToTheAdService) {
    const TapCase& c = GetParam();
    StartAds();
    Tap(c.age);
    EXPECT_TRUE(confirm->interactable());
    // The label is read after a frame, whereas the button's interactable state is checked straight
    // after the tap.
    Step();
    EXPECT_EQ(buttonText->text(), c.text);
    confirm->onClick.Invoke();
    // Confirming takes effect within the click: the saved age, both network flags and the closed
    // panel are checked with no frame in between.
    EXPECT_EQ(yan->SavedAge(), c.age);
    EXPECT_EQ(net().ageRestrictedUser(), c.restricted);
    EXPECT_EQ(net().userConsent(), !c.restricted);
    EXPECT_FALSE(panel->Shown());
    Step();
    EXPECT_EQ(content->transform()->childCount(), 0u) << "rows destroyed";
}

INSTANTIATE_TEST_SUITE_P(Ads, AgeTaps,
                         ::testing::Values(TapCase{99, "My age is 99+. Confirm", false},
                                           TapCase{12, "My age is 12. Confirm", true},
                                           TapCase{13, "My age is 13. Confirm", false},
                                           TapCase{3, "My age is 3. Confirm", true}),
    [](const auto& info) { return shopvale::test::CaseName("Age", info.param.age); });

// A new language must rebuild the label around the age already picked. Losing the selection here
// would leave the user with a translated button and no age behind it.
TEST_F(AgeGateTest, LanguageChangeKeepsTheSelection) {
    StartAds();
    Tap(40);
    Step();
    ASSERT_EQ(buttonText->text(), "My age is 40. Confirm");
    ASSERT_TRUE(engine.localization().SetSelectedLocale("de"));
    Step();
    EXPECT_EQ(buttonText->text(), "Mein Alter ist 40. Bestätigen");
    EXPECT_EQ(panel->SelectedAge(), 40);
    // Selects English again, the language in which the other label checks are written.
    engine.localization().SetSelectedLocale("en");
}

TEST_F(AgeGateTest, ConfirmWithoutASelectionIsIgnored) {
    StartAds();
    // Invoking onClick directly reaches the handler although the button is not interactable, so
    // this tests the panel's own guard against confirming with no age. A saved age of 0 means that
    // none was stored.
    confirm->onClick.Invoke();
    EXPECT_TRUE(panel->Shown());
    EXPECT_EQ(yan->SavedAge(), 0);
}

TEST_F(AgeGateTest, AStoredAgeKeepsThePanelClosed) {
    // The age must be stored before StartAds, which decides whether to open the panel. The empty
    // row list then shows that rows are built on opening and not in advance.
    yan->SetAge(25);
    StartAds();
    EXPECT_FALSE(panel->Shown());
    EXPECT_TRUE(panel->Rows().empty());
}

// --- Settings
// -------------------------------------------------------------------------------------

class SettingsTest : public AdsTest {
protected:
    // Creates what the panel controls first (quality, light, joystick), then its widgets, then the
    // panel itself, because the Configure calls take pointers to all of them.
    SettingsTest() {
        quality = scene().CreateGameObject("Quality")->AddComponent<QualityManager>();
        quality->InitializeStartup();
        light = scene().CreateGameObject("Sun")->AddComponent<sv::DirectionalLight>();
        stick = scene().CreateGameObject("Stick")->AddComponent<sv::OnScreenJoystick>();
        open = scene().CreateGameObject("OpenSettings")->AddComponent<sv::UiButton>();
        uiPanel = scene().CreateGameObject("SettingsUi");
        // The toggle shares its object with a button. Click depends on this pairing, since it
        // looks for the button next to the toggle.
        auto toggle = [&](const char* name) {
            sv::GameObject* go = scene().CreateGameObject(name, uiPanel->transform());
            go->AddComponent<sv::UiButton>();
            return go->AddComponent<sv::UiToggle>();
        };
        shadows = toggle("Shadows");
        vsync = toggle("VSync");
        joystick = toggle("Joystick");
        reset =
            scene().CreateGameObject("Reset", uiPanel->transform())->AddComponent<sv::UiButton>();
        sv::GameObject* go = scene().CreateGameObject("Settings");
        // Kept inactive until both Configure calls are done, so the panel does not start with
        // missing widgets. The step at the end gives it a frame before a test begins.
        go->SetActive(false);
        settings = go->AddComponent<SettingsPanel>();
        settings->ConfigurePanel(uiPanel, open, nullptr);
        settings->ConfigureSettings(shadows, vsync, joystick, stick, light, reset);
        go->SetActive(true);
        Step();
    }
    static void Click(sv::UiToggle* t) { t->GetComponent<sv::UiButton>()->onClick.Invoke(); }

    QualityManager* quality = nullptr;
    sv::DirectionalLight* light = nullptr;
    sv::OnScreenJoystick* stick = nullptr;
    sv::UiButton* open = nullptr;
    sv::GameObject* uiPanel = nullptr;
    sv::UiToggle *shadows = nullptr, *vsync = nullptr, *joystick = nullptr;
    sv::UiButton* reset = nullptr;
    SettingsPanel* settings = nullptr;
};

// Opening must pause the game without muting the sound, and disabling the panel must undo the
// pause as well as hide the widgets. Frames are stepped after both actions before the state is
// read.
TEST_F(SettingsTest, OpeningPausesClosingResumes) {
    EXPECT_FALSE(uiPanel->activeSelf()) << "starts hidden";
    open->onClick.Invoke();
    Step(2);
    EXPECT_TRUE(uiPanel->activeSelf());
    EXPECT_TRUE(game->Paused());
    EXPECT_FALSE(sounds->Muted());
    settings->Disable();
    Step(3);
    EXPECT_FALSE(uiPanel->activeSelf());
    EXPECT_FALSE(game->Paused());
}

TEST_F(SettingsTest, TogglesReachQualityLightVsyncAndStick) {
    ASSERT_NE(quality->data, nullptr);
    // The steps below count on this starting state: the first click on shadows is expected to
    // switch them off, and the second to switch them on again.
    ASSERT_TRUE(shadows->isOn());
    open->onClick.Invoke();  // the toggles answer while the panel shows
    Step();
    // This local type hides the fixture's Step() for the rest of the test, so frames have to be
    // stepped above this point.
    struct Step {
        sv::UiToggle* toggle;
        std::function<void()> check;
    };
    // The order matters: two clicks in a row on one toggle go off and then on, which checks both
    // directions and leaves the setting as it began. No frame passes between a click and its
    // check.
    const std::vector<Step> steps = {
        {shadows,
         [&] {
             EXPECT_FALSE(quality->data->shadows);
             EXPECT_EQ(light->shadows, sv::LightShadows::None);
         }},
        {shadows,
         [&] {
             EXPECT_TRUE(quality->data->shadows);
             EXPECT_EQ(light->shadows, sv::LightShadows::Soft);
         }},
        {vsync, [&] { EXPECT_FALSE(sv::Time::vsync()); }},
        {vsync, [&] { EXPECT_TRUE(sv::Time::vsync()); }},
        {joystick,
         [&] { EXPECT_FLOAT_EQ(stick->magnetFactor(), SettingsPanel::kJoystickMagnetOff); }},
        {joystick,
         [&] { EXPECT_FLOAT_EQ(stick->magnetFactor(), SettingsPanel::kJoystickMagnetOn); }},
    };
    for (const Step& s : steps) {
        Click(s.toggle);
        s.check();
    }
    // Compares addresses: the toggles must edit the render pipeline's own settings, as changes to
    // a copy would never reach the picture.
    EXPECT_EQ(quality->data, &engine.render().pipeline());
}

TEST_F(SettingsTest, ResetDeletesTheSaveAndPreferencesAndResumes) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's directory,
    // and the removal below clears leftovers from a run that had the same id.
    const fs::path dir =
        fs::temp_directory_path() / ("shopvale-settings-reset-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        sv::AutoSave saves(dir.string());
        sv::Preferences prefs(dir.string());
        // The engine gets a pointer to a local object, so the matching RemoveSystem must run
        // before this scope ends.
        engine.AddSystem(&saves);
        const fs::path file = dir / saves.settings().fileName;
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before the reset looks for it.
        std::ofstream(file) << "{}";
        prefs.SetInt("volume", 3);
        ASSERT_TRUE(prefs.Save());
        ASSERT_TRUE(fs::exists(file));
        open->onClick.Invoke();
        Step(2);
        ASSERT_TRUE(game->Paused());
        reset->onClick.Invoke();
        EXPECT_FALSE(fs::exists(file));
        EXPECT_FALSE(fs::exists(prefs.path()));
        // Deleting the preferences file is not enough: the values in memory must go too, or a
        // later Save would write the old volume back.
        EXPECT_FALSE(prefs.HasKey("volume"));
        EXPECT_FLOAT_EQ(sv::Time::timeScale(), 1);
        engine.RemoveSystem(&saves);
    }
    fs::remove_all(dir);
}

// The state starts on with green text, one click gives off and red, and a second returns to the
// start. State and colour are checked together so that they cannot drift apart.
TEST_F(SettingsTest, AutoCollectToggleTwiceStaysOnAndGreen) {
    sv::GameObject* go = scene().CreateGameObject("AutoCollect");
    go->SetActive(false);
    auto* button = go->AddComponent<sv::UiButton>();
    auto* text = go->AddComponent<sv::UiText>();
    auto* colour = go->AddComponent<ButtonTextColor>();
    colour->Configure(button, text);
    go->SetActive(true);
    EXPECT_TRUE(colour->State());
    EXPECT_EQ(text->color(), (sv::Color{0, 1, 0, 1}));
    button->onClick.Invoke();
    EXPECT_FALSE(colour->State());
    EXPECT_EQ(text->color(), (sv::Color{1, 0, 0, 1}));
    button->onClick.Invoke();
    EXPECT_TRUE(colour->State());
    EXPECT_EQ(text->color(), (sv::Color{0, 1, 0, 1}));
}

TEST_F(SettingsTest, MenuUntilTheFirstMoveThenPlay) {
    sv::GameObject* menu = scene().CreateGameObject("Menu");
    sv::GameObject* play = scene().CreateGameObject("Play");
    auto* switcher = scene().CreateGameObject("Switcher")->AddComponent<GameplayMenuSwitcher>();
    switcher->Configure(menu, play);
    Step();
    EXPECT_TRUE(menu->activeSelf());
    EXPECT_FALSE(play->activeSelf());
    // A move vector that is not zero counts as the first move and swaps the two panels at once,
    // without a frame step.
    switcher->SetGameplayPanel({1, 0, 0});
    EXPECT_FALSE(menu->activeSelf());
    EXPECT_TRUE(play->activeSelf());
    switcher->SwitchMenu(GameplayMenuSwitcher::UIShow(7));
    EXPECT_TRUE(play->activeSelf()) << "other values change nothing";
    // Passing false is what brings the menu back.
    switcher->SetMenuPanelBool(false);
    EXPECT_TRUE(menu->activeSelf());
}

// --- Safe area and grid
// ---------------------------------------------------------------------------

const char* SymmetryName(PinToSafeArea::Symmetry symmetry) {
    switch (symmetry) {
        case PinToSafeArea::Symmetry::Off: return "Off";
        case PinToSafeArea::Symmetry::Horizontal: return "Horizontal";
        case PinToSafeArea::Symmetry::Vectical: return "Vertical";
        case PinToSafeArea::Symmetry::Full: return "Full";
    }
    return "Unknown";
}

struct SafeCase {
    PinToSafeArea::Symmetry symmetry;
    float left, right, top, bottom;
};

class SafeArea : public ::testing::TestWithParam<SafeCase> {};

TEST_P(SafeArea, MarginsOfATallPhone) {
    const SafeCase& c = GetParam();
    // The safe area ends 100 pixels below the top of a 2340 pixel screen. The padding of 10
    // applies to all four sides and the 50 to the bottom alone: top 100 + 10 = 110, bottom 0 + 10
    // + 50 = 60.
    const auto o = PinToSafeArea::Compute({0, 0, 1080, 2240}, 1080, 2340, 10, 50, c.symmetry);
    EXPECT_FLOAT_EQ(o.left, c.left);
    EXPECT_FLOAT_EQ(o.right, c.right);
    EXPECT_FLOAT_EQ(o.top, c.top);
    EXPECT_FLOAT_EQ(o.bottom, c.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, SafeArea,
    ::testing::Values(SafeCase{PinToSafeArea::Symmetry::Off, 10, 10, 110, 60},
                      SafeCase{PinToSafeArea::Symmetry::Vectical, 10, 10, 110, 110},
                      SafeCase{PinToSafeArea::Symmetry::Horizontal, 10, 10, 110, 60},
                      SafeCase{PinToSafeArea::Symmetry::Full, 10, 10, 110, 110}),
    [](const auto& info) { return SymmetryName(info.param.symmetry); });

TEST(SafeAreaPin, RefreshesOnlyOnChangeAndConvertsToCanvasUnits) {
    sv::Engine engine;
    engine.render().SetViewportSize(1080, 2340);
    engine.ui().Layout();
    sv::Screen::SetSafeArea(sv::SafeAreaRect{0, 0, 1080, 2240});
    sv::GameObject* go = engine.scene().CreateGameObject("Hud");
    auto* rect = go->AddComponent<sv::UiImage>();
    auto* child =
        engine.scene().CreateGameObject("TopRight", go->transform())->AddComponent<sv::UiImage>();
    // Anchored to the parent's top right corner, 20 canvas units in from both edges, so it has to
    // move when the parent is pinned.
    child->SetAnchor({1, 0});
    child->SetOffset({-20, 20});
    auto* pin = go->AddComponent<PinToSafeArea>();
    for (int i = 0; i < 5; ++i) engine.Step(0.02f);
    EXPECT_EQ(pin->RefreshCount(), 1u) << "once, then only on changes";
    // The canvas is 720 units high, so s = 720 / 2340, about 0.308. The bottom margin of 60 pixels
    // becomes about 18.5 units and the top margin of 110 about 33.8.
    const float s = (1080.0f / (2340.0f / 720.0f)) / 1080.0f;  // canvas units per pixel
    EXPECT_NEAR(pin->OffsetMin().x, 10 * s, 1e-3);
    EXPECT_NEAR(pin->OffsetMin().y, 60 * s, 1e-3);
    // The maximum offsets are negative because they pull the right and top edges inwards. Offsets
    // count y upwards, while the screen rectangle below counts it downwards from the top.
    EXPECT_NEAR(pin->OffsetMax().x, -10 * s, 1e-3);
    EXPECT_NEAR(pin->OffsetMax().y, -110 * s, 1e-3);
    EXPECT_NEAR(rect->ScreenRect().y, 110, 0.5) << "the element starts below the notch, in pixels";
    EXPECT_NEAR(rect->ScreenRect().y + rect->ScreenRect().height, 2340 - 60, 0.5);
    // The child's 20 units are 20 / s = 65 pixels, which puts it at x = 1080 - 10 - 65 = 1005 and
    // y = 110 + 65 = 175.
    EXPECT_NEAR(child->ScreenPosition().x, 1080 - 10 - 20 / s, 0.5)
        << "the child follows its corner";
    EXPECT_NEAR(child->ScreenPosition().y, 110 + 20 / s, 0.5);
    pin->SetPadding(20);
    engine.Step(0.02f);
    EXPECT_EQ(pin->RefreshCount(), 2u);
    // The safe area is set through Screen and not through this engine object, so it is cleared for
    // the tests that follow.
    sv::Screen::SetSafeArea(std::nullopt);
}

struct GridCase {
    float width, cell, spacing;
    int columns;
};

class GridColumns : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridColumns, RoundsHalvesToEven) {
    const GridCase& c = GetParam();
    EXPECT_EQ(GridLayoutOptimizer::Columns(c.width, c.cell, c.spacing), c.columns);
}

INSTANTIATE_TEST_SUITE_P(Layout, GridColumns,
                         ::testing::Values(GridCase{1000, 300, 20, 3},
                                           GridCase{1000, 380, 20, 2} /* 2.5 */,
                                           GridCase{1400, 380, 20, 4} /* 3.5 */,
                                           GridCase{100, 300, 20, 0}),
    [](const auto& info) {
                             return shopvale::test::CaseName("Width", info.param.width, "Cell", info.param.cell);
                         });

TEST(GridOptimizer, CellsFillTheWidthKeepingTheirAspect) {
    sv::Engine engine;
    sv::GameObject* go = engine.scene().CreateGameObject("Grid");
    auto* rect = go->AddComponent<sv::UiImage>();
    rect->SetSize({1000, 600});
    auto* grid = go->AddComponent<sv::UiGridLayout>();
    grid->SetCellSize({300, 400});
    grid->SetSpacing({20, 20});
    for (int i = 0; i < 4; ++i)
        engine.scene().CreateGameObject("Cell", go->transform())->AddComponent<sv::UiImage>();
    go->AddComponent<GridLayoutOptimizer>();
    engine.Step(0.02f);
    engine.Step(0.02f);
    EXPECT_EQ(grid->constraint(), sv::GridConstraint::FixedColumnCount);
    EXPECT_EQ(grid->constraintCount(), 3);
    // Three columns take four gaps of 20 from the width: (1000 - 80) / 3 = 306.67. The height
    // keeps the 300 to 400 ratio: 306.67 * 4 / 3 = 408.89.
    EXPECT_NEAR(grid->cellSize().x, 306.67f, 0.01f);
    EXPECT_NEAR(grid->cellSize().y, 408.89f, 0.01f);
    // The fourth cell wraps to the second row.
    auto* fourth = go->transform()->GetChild(3)->gameObject()->GetComponent<sv::UiImage>();
    EXPECT_NEAR(sv::CanvasTopLeft(*fourth).y - sv::CanvasTopLeft(*rect).y, grid->cellSize().y + 20,
                0.01f);
}

TEST(FpsDisplay, AverageOfThirtyFramesShownWhenItChanges) {
    sv::Engine engine;
    sv::GameObject* go = engine.scene().CreateGameObject("Fps");
    auto* text = go->AddComponent<sv::UiText>();
    auto* fps = go->AddComponent<FPSDisplay>();
    fps->SetText(text);
    // Forty frames are more than the thirty of one average, so a result is ready. At 0.02 seconds
    // a frame it is 1 / 0.02 = 50.
    for (int i = 0; i < 40; ++i) engine.Step(0.02f);
    EXPECT_EQ(fps->Fps(), 50);
    EXPECT_EQ(text->text(), "FPS 50");
}

TEST(LocalizedCaption, FollowsTheLanguage) {
    sv::Engine engine;
    sv::GameObject* go = engine.scene().CreateGameObject("Caption");
    auto* text = go->AddComponent<sv::UiText>();
    // The caption is given a table and a key instead of a text, so it can look the words up again
    // when the language changes.
    go->AddComponent<sv::UiLocalizedText>()->Set("Settings", "reset_progress");
    engine.Step(0.02f);
    EXPECT_EQ(text->text(), "Reset progress");
    ASSERT_TRUE(engine.localization().SetSelectedLocale("de"));
    engine.Step(0.02f);
    EXPECT_EQ(text->text(), "Fortschritt zurücksetzen");
    engine.localization().SetSelectedLocale("en");
}

}  // namespace
}  // namespace shopvale::test

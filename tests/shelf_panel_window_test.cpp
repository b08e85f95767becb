// The shelf panel in the real window (under Xvfb in CI): the player stands at a locked shelf, the
// panel is drawn by ImGui over the OpenGL store and read back from the window's screenshot; where
// each piece must be comes from the layout the headless code computed for the same frame.
// Without a display the test skips. SHOPVALE_PANEL_SCREENSHOT=<file.png> keeps the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "panel_fixture.h"
#include "platform/render/gl_backend.h"
#include "platform/render/render_world.h"
#include "platform/ui/ui_image.h"
#include "platform/window/window.h"
#include "platform/window/game_frame.h"
#include "window_fixture.h"

namespace shopvale::paneltest {
namespace {

namespace fs = std::filesystem;

using test::CoinYellow;
using test::Picture;
using test::Rgb;
using test::White;

bool PayGreen(Rgb c) {
    return c.g > 140 && c.g > c.r + 50 && c.g > c.b + 50;
}
bool CardDark(Rgb c) {
    return c.r < 70 && c.g < 70 && c.b < 80;
}

TEST(ShelfPanelWindow, ThePanelOfALockedShelfIsDrawnOverTheStore) {
    if (!sv::Window::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
    PanelWorld p;
    p.Load(PanelShelfJson({.product = "p.apple"}) + R"(,
        { "id": "sun", "rotation": [50, -30, 0], "components": [ { "type": "DirectionalLight" } ] },
        { "id": "floor", "position": [0, -0.5, 0], "scale": [20, 1, 20], "components": [
            { "type": "MeshRenderer", "fields": { "mesh": "t.box", "material": "t.wood" } } ] })");
    p.SetBalance(1250);
    p.EnterZone();
    ShelfInfoPanel* panel = p.Panel();
    ASSERT_TRUE(panel->Enabled());

    sv::Engine& engine = p.w.engine;
    sv::Window window;
    sv::WindowSettings settings;
    settings.vsync = false;
    ASSERT_TRUE(window.Open(settings));
    engine.render().SetViewportSize(window.Width(), window.Height());
    engine.render().SetBackend(sv::MakeGlRenderBackend());
    // The frame draws what the game draws, the banner too; this small world lays nothing out
    // around it (the shipped store's panel above its banner is ShelfPanelShippedWindow's case).
    p.Ads()->ShowBanner(false);
    for (int frame = 0; frame < 20 && window.PollEvents(); ++frame) {
        engine.Step(PanelWorld::kDt);
        sv::DrawGameFrame(engine, window);
    }
    const fs::path png = fs::path(p.w.dir.path()) / "panel.png";
    ASSERT_TRUE(window.SaveScreenshot(png.string()));
    if (const char* keep = std::getenv("SHOPVALE_PANEL_SCREENSHOT"))
        fs::copy_file(png, keep, fs::copy_options::overwrite_existing);
    engine.render().SetBackend(nullptr);  // before the GL context goes
    window.Close();

    Picture pic(png.string());
    ASSERT_TRUE(pic.Loaded());
    EXPECT_EQ(panel->ShelfNameText()->text(), "Fruit and vegetable stand");
    EXPECT_EQ(panel->ShelfPriceToPayText()->text(), "500<sprite=0>");
    EXPECT_EQ(p.DescriptionText(), "Tap to pay");

    const sv::UiRect card = panel->Panel()
                                ->transform()
                                ->Find("Card")
                                ->gameObject()
                                ->GetComponent<sv::UiImage>()
                                ->ScreenRect();
    const sv::UiRect pay = panel->GetPayButton()->Button()->ScreenRect();
    const sv::UiRect price = panel->ShelfPriceToPayText()->ScreenRect();
    const sv::UiRect name = panel->ShelfNameText()->ScreenRect();
    EXPECT_GT(pic.Count(pay, PayGreen), int(pay.width * pay.height * 0.4f)) << "pay button";
    EXPECT_GT(pic.Count(name, White), 60) << "shelf name";
    EXPECT_GT(pic.Count(price, CoinYellow), 20) << "the coin after the price";
    EXPECT_GT(pic.Count(price, White), 30) << "the price";
    // The card's corner strip, away from its texts and buttons, is the dark panel colour.
    const sv::UiRect corner{card.x + 24, card.y + card.height - 30, 40, 16};
    EXPECT_GT(pic.Count(corner, CardDark), int(corner.width * corner.height * 0.8f)) << "card";
    // Above the card the store shows: no panel colour there.
    const sv::UiRect above{card.x + 40, card.y - 60, card.width - 80, 40};
    EXPECT_LT(pic.Count(above, CardDark), int(above.width * above.height * 0.2f));
}

}  // namespace
}  // namespace shopvale::paneltest

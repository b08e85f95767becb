// The screen UI in the real window (under Xvfb in CI): the store scene with its HUD (the balance
// with the coin, the rating bar) and a price label floating over a point near the player, drawn
// by ImGui over the OpenGL store, read back from the window's screenshot. Where each piece must be
// comes from the layout the headless code computed for the same frame.
// Without a display the test skips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ads/age_panel.h"
#include "app/game_session.h"
#include "characters/player.h"
#include "platform/input/input_system.h"
#include "platform/render/gl_backend.h"
#include "platform/render/render_world.h"
#include "platform/ui/screen_ui.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"
#include "platform/window/window.h"
#include "platform/window/game_frame.h"
#include "ui/hover_ui_manager.h"
#include "ui/unlock_collector_gui.h"
#include "window_fixture.h"

namespace shopvale {
namespace {

namespace fs = std::filesystem;

using test::CoinYellow;
using test::Green;
using test::Picture;
using test::White;

// A point near the player that a label can hang over.
class Spot : public sv::Component, public IHoverable {
public:
    sv::Transform* GetTransform() const override { return transform(); }
    sv::Vector3 HoverAbove() const override { return transform()->TransformPoint(UIOffset()); }
    sv::Vector3 UIOffset() const override { return {0, 2.2f, 0}; }
    sv::Transform* Center() const override { return transform(); }
    uint8_t Ticks() const override { return 0; }
};

class UiWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sv::Window::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
        dir_ = fs::temp_directory_path() / ("shopvale-ui-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }
    fs::path dir_;
};

TEST_F(UiWindow, TheHudAndAWorldLabelAreDrawnOverTheStore) {
    Options options;
    options.saveDir = (dir_ / "save").string();
    options.timeServerHost = "127.0.0.1";
    options.timeServerPort = 9;  // refused at once: no network
    GameSession session(options);
    std::string error;
    ASSERT_TRUE(session.Start(&error)) << error;
    sv::Engine& engine = session.engine();

    sv::Window window;
    sv::WindowSettings settings;
    settings.vsync = false;
    ASSERT_TRUE(window.Open(settings));
    engine.render().SetViewportSize(window.Width(), window.Height());
    engine.render().SetBackend(sv::MakeGlRenderBackend());

    // A price label over a spot a metre and a half beside the player, a metre ahead of him.
    const Player* player = engine.scene().FindObjectOfType<Player>();
    ASSERT_NE(player, nullptr);
    sv::GameObject* spotObject = engine.scene().CreateGameObject("Spot");
    spotObject->transform()->SetPosition(player->transform()->position() + sv::Vector3{1.5f, 0, 1});
    auto* spot = spotObject->AddComponent<Spot>();
    HoverUIManager* labels = HoverUIManager::I();
    ASSERT_NE(labels, nullptr);
    UnlockCollectorGUI* price = labels->AddUnlockUI(nullptr);
    ASSERT_NE(price, nullptr);
    price->SetHoverAbove(spot);
    price->UpdateAllText(1250);

    auto frame = [&] {
        engine.Step(1.0f / 60.0f);
        sv::DrawGameFrame(engine, window);
    };
    for (int i = 0; i < 3 && window.PollEvents(); ++i) frame();
    // A first run asks the player's age over the store: answer it as the player would, with the
    // pointer on the panel's buttons.
    if (AgePanel* age = engine.scene().FindObjectOfType<AgePanel>(); age && age->Shown()) {
        for (SelectAgeRow* row : age->Rows())
            if (row->AgeValue() == 30) engine.ui().Click(row->Button()->ScreenRect().Center());
        frame();
        sv::Transform* confirm = age->transform()->Find("Confirm");
        ASSERT_NE(confirm, nullptr);
        engine.ui().Click(confirm->gameObject()->GetComponent<sv::UiButton>()->ScreenRect().Center());
        frame();
        ASSERT_FALSE(age->Shown()) << "the age question is still open";
    }
    // The start screen waits for the player's first move: a short step, as a player takes it.
    engine.input().scripted().SetVector("<Gamepad>/leftStick", {0.4f, 0});
    for (int i = 0; i < 10 && window.PollEvents(); ++i) frame();
    engine.input().scripted().SetVector("<Gamepad>/leftStick", {0, 0});
    for (int i = 0; i < 42 && window.PollEvents(); ++i) frame();
    const fs::path png = dir_ / "ui.png";
    ASSERT_TRUE(window.SaveScreenshot(png.string()));
    if (const char* keep = std::getenv("SHOPVALE_UI_SCREENSHOT"))
        fs::copy_file(png, keep, fs::copy_options::overwrite_existing);
    engine.render().SetBackend(nullptr);  // before the GL context goes
    window.Close();

    Picture pic(png.string());
    ASSERT_TRUE(pic.Loaded());

    // The label is shown, grown to full size, and reads the price.
    ASSERT_TRUE(price->IsActivated());
    EXPECT_EQ(price->text->text(), "1,250");
    ASSERT_TRUE(price->text->VisibleOnScreen());
    sv::UiImage* labelCoin =
        price->gameObject()->transform()->Find("Coin")->gameObject()->GetComponent<sv::UiImage>();
    ASSERT_TRUE(labelCoin->VisibleOnScreen());
    const sv::UiRect coinRect = labelCoin->ScreenRect();
    EXPECT_GT(pic.Count(coinRect, CoinYellow), int(coinRect.width * coinRect.height * 0.3f))
        << "label coin";
    EXPECT_GT(pic.Count(price->text->ScreenRect(), White), 40) << "label text";

    // The HUD: the coin of "<sprite=0>", the balance "80" in white, the rating bar full and green.
    auto element = [&](const char* name) {
        sv::GameObject* go = engine.scene().Find(name);
        return go ? go->GetComponent<sv::UiElement>() : nullptr;
    };
    sv::UiElement* hudCoin = element("BalanceCoin");
    sv::UiElement* balance = element("BalanceText");
    sv::UiElement* rating = element("RatingFill");
    ASSERT_TRUE(hudCoin && balance && rating);
    EXPECT_EQ(static_cast<sv::UiText*>(balance)->text(), "80");
    const sv::UiRect hudCoinRect = hudCoin->ScreenRect();
    // The tag's coin is a little smaller than the text's line: a fifth of its box is its gold face.
    EXPECT_GT(pic.Count(hudCoinRect, CoinYellow), int(hudCoinRect.width * hudCoinRect.height * 0.2f))
        << "HUD coin";
    EXPECT_GT(pic.Count(balance->ScreenRect(), White), 30) << "balance";
    const sv::UiRect bar = rating->ScreenRect();
    EXPECT_GT(pic.Count(bar, Green), int(bar.width * bar.height * 0.6f)) << "rating bar";
    // Next to the label, away from its panel, the store shows: no coin colour there.
    const sv::UiRect beside{coinRect.x - 3 * coinRect.width, coinRect.y, coinRect.width,
                            coinRect.height};
    EXPECT_EQ(pic.Count(beside, CoinYellow), 0);
}

}  // namespace
}  // namespace shopvale

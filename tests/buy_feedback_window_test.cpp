// Buying in the shipped store, in the real window (under Xvfb in CI), a returning player's store:
//   - a buy button the player cannot afford looks disabled (grey, not the buy green), and a
//     press on it shakes the button and plays the refused sound; with the money it buys, and
//     the worker just hired, whom the camera follows, stays in view above the staff panel;
//   - after the first stand is paid in full, its card folds away (no old price, no hole where
//     Pay was) and the stand just bought is in view, its info button ready.
// Screenshots "buy-unaffordable.png", "buy-staff-worker.png" and "buy-after-payment.png" go to the scratch folder (kept
// in $SHOPVALE_WINDOW_SHOTS when set). Without a display the tests skip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "answered_age_save.h"
#include "app/game_session.h"
#include "characters/player.h"
#include "characters/worker.h"
#include "characters/workers_manager.h"
#include "economy/player_manager.h"
#include "economy/unlocker.h"
#include "platform/audio.h"
#include "platform/input/input_system.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_image.h"
#include "products/collider_triggerer.h"
#include "ui/pay_button.h"
#include "ui/refused_press_feedback.h"
#include "ui/shelf_info.h"
#include "ui/shelf_info_panel.h"
#include "ui/worker_info_panel.h"
#include "window_fixture.h"

namespace shopvale::test {
namespace {

namespace fs = std::filesystem;

constexpr float kDt = 1.0f / 60.0f;

bool BuyGreen(Rgb c) {
    return c.g > 140 && c.g > c.r + 50 && c.g > c.b + 40;
}

class BuyFeedbackWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sv::Window::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
        dir = fs::temp_directory_path() / ("shopvale-buy-" + std::to_string(getpid()));
        fs::remove_all(dir);
        WriteSaveOfAReturningPlayer(dir / "save");
        Options options;
        options.saveDir = (dir / "save").string();
        options.timeServerHost = "127.0.0.1";
        options.timeServerPort = 9;
        session.emplace(options);
        std::string error;
        ASSERT_TRUE(session->Start(&error)) << error;
        ASSERT_TRUE(window.Open(engine()));
        engine().input().scripted().SetVector("<Gamepad>/leftStick", {0.4f, 0});
        window.Frames(10, kDt);
        engine().input().scripted().SetVector("<Gamepad>/leftStick", {0, 0});
        window.Frames(30, kDt);
    }
    void TearDown() override {
        window.Close();
        session.reset();
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }
    sv::Engine& engine() { return session->engine(); }
    void Click(sv::UiButton* b) {
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->VisibleOnScreen());
        engine().ui().Click(b->ScreenRect().Center());
        window.Frame(kDt);
    }

    fs::path dir;
    std::optional<GameSession> session;
    WindowDriver window;
};

TEST_F(BuyFeedbackWindow, AnUnaffordableButtonLooksDisabledAndAPressShakesAndBuzzes) {
    PlayerManager* money = PlayerManager::I();
    WorkersManager* workers = WorkersManager::I();
    ASSERT_TRUE(money && workers);
    ASSERT_LT(money->CollectedMoney(), workers->Price()) << "the first worker is out of reach";
    Click(engine().scene().Find("StaffButton")->GetComponent<sv::UiButton>());
    window.Frames(10, kDt);
    WorkerInfoPanel* panel = WorkerInfoPanel::I();
    ASSERT_TRUE(panel && panel->gameObject()->activeSelf());
    sv::UiButton* hire = panel->ButtonPay()->Button();
    EXPECT_FALSE(hire->interactable());
    const sv::UiRect rest = hire->ScreenRect();
    const Picture pic = window.Shot(dir, "buy-unaffordable.png");
    EXPECT_LT(pic.Share(rest, BuyGreen), 0.1f) << "it must not look like a button that buys";

    auto* feedback = hire->gameObject()->GetComponent<RefusedPressFeedback>();
    ASSERT_NE(feedback, nullptr) << "the hire button gives no feedback";
    const size_t soundsBefore = engine().audio().recorder().Count(sv::AudioEvent::Kind::OneShot);
    const int before = workers->TargetCount();
    Click(hire);
    EXPECT_EQ(feedback->RefusalCount(), 1);
    EXPECT_GT(engine().audio().recorder().Count(sv::AudioEvent::Kind::OneShot), soundsBefore)
        << "the refused press makes no sound";
    float widest = 0;
    for (int i = 0; i < 30; ++i) {
        window.Frame(kDt);
        widest = std::max(widest, std::abs(hire->ScreenRect().x - rest.x));
    }
    EXPECT_GT(widest, 3.0f) << "the button did not shake";
    EXPECT_FALSE(feedback->Shaking());
    EXPECT_FLOAT_EQ(hire->ScreenRect().x, rest.x) << "the shake ends where it began";
    EXPECT_EQ(workers->TargetCount(), before) << "nothing was bought";

    // With the money the same button buys.
    money->AddMoney(workers->Price(), sv::Vector3::zero(), /*showNotification=*/false,
                    /*earned=*/false);
    window.Frames(2, kDt);
    EXPECT_TRUE(hire->interactable());
    Click(hire);
    window.Frames(2, kDt);
    EXPECT_EQ(workers->TargetCount(), before + 1);
    EXPECT_EQ(feedback->RefusalCount(), 1);

    // The next page shows the new worker, whom the camera follows: the worker stays in view
    // above the panel.
    window.Frames(60, kDt);  // the worker walks in
    Click(panel->ButtonRight());
    window.Frames(90, kDt);  // the camera blends over
    Worker* worker = panel->SelectedWorker();
    ASSERT_NE(worker, nullptr) << "the panel does not show the worker just hired";
    const sv::Camera* camera = sv::Camera::main();
    ASSERT_NE(camera, nullptr);
    const sv::UiRect card = panel->gameObject()->GetComponent<sv::UiImage>()->ScreenRect();
    for (float height : {0.2f, 1.0f, 1.8f}) {  // feet, body, head
        const sv::Vector3 p =
            camera->WorldToScreenPoint(worker->transform()->position() + sv::Vector3{0, height, 0});
        EXPECT_FALSE(card.Contains({p.x, p.y})) << "the panel covers the worker at " << height << " m";
        EXPECT_TRUE(p.x >= 0 && p.x <= window.Width() && p.y >= 0 && p.y <= window.Height())
            << "the worker is off screen at " << height << " m";
    }
    window.Shot(dir, "buy-staff-worker.png");
}

TEST_F(BuyFeedbackWindow, AfterPayingTheCardFoldsAwayAndShowsTheStandBought) {
    Player* player = engine().scene().FindObjectOfType<Player>();
    ASSERT_NE(player, nullptr);
    std::vector<ShelfInfo*> infos;
    engine().scene().FindObjectsOfType(infos);
    ShelfInfo* target = nullptr;
    for (ShelfInfo* info : infos)
        if (info->isActiveAndEnabled() && info->Unlocker() && info->Trigger() &&
            info->Trigger()->isActiveAndEnabled() &&
            info->Unlocker()->StateCache() == UnlockerStateCache::LockedByMoney &&
            info->Unlocker()->NeedToPay() <= PlayerManager::I()->CollectedMoney())
            target = target ? target : info;
    ASSERT_NE(target, nullptr) << "no stand the player can pay for";
    sv::Vector3 at = target->Trigger()->transform()->position();
    at.y = player->transform()->position().y;
    player->transform()->SetPosition(at);
    window.Frames(30, kDt);
    ShelfInfoPanel* panel = ShelfInfoPanel::I();
    ASSERT_TRUE(panel->Enabled() && panel->Expanded());
    sv::UiButton* pay = panel->GetPayButton()->Button();
    const sv::UiRect card = pay->ScreenRect();
    engine().ui().PointerDown(pay->ScreenRect().Center());
    for (int i = 0; i < 600 && !target->Unlocker()->Unlocked(); ++i) window.Frame(kDt);
    engine().ui().PointerUp(pay->ScreenRect().Center());
    ASSERT_TRUE(target->Unlocker()->Unlocked());
    window.Frames(20, kDt);
    EXPECT_TRUE(panel->Enabled()) << "the player still stands in the zone";
    EXPECT_FALSE(panel->Expanded()) << "the card with the old price is still open";
    EXPECT_FALSE(pay->VisibleOnScreen());
    EXPECT_FALSE(panel->ShelfPriceToPayText()->VisibleOnScreen());
    ASSERT_NE(panel->InfoButton(), nullptr);
    EXPECT_TRUE(panel->InfoButton()->VisibleOnScreen()) << "the info button opens it again";
    const Picture pic = window.Shot(dir, "buy-after-payment.png");
    EXPECT_LT(pic.Share(card, BuyGreen), 0.1f) << "the pay button's place is clear";
}

}  // namespace
}  // namespace shopvale::test

// The shipped store's HUD and ads in the real window (under Xvfb in CI), a returning player's
// store (the age question answered) on the simulated ad network:
//   - the banner is a strip at the bottom centre of the safe area, 90 % of the short side wide,
//     for the whole screen and for a safe area above a home bar;
//   - the money pack button opens its panel, the watch button plays a rewarded ad that covers
//     the screen, and when the viewer closes it after the countdown the balance has risen by the
//     pack's amount and the HUD's counter shows the new balance.
// The controls are pressed with the screen UI's pointer where the layout of the drawn frame put
// them; the pixels come from the window's screenshot. Without a display the tests skip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

#include "ads/money_pack_watch_ad_panel.h"
#include "ads/yan.h"
#include "answered_age_save.h"
#include "app/game_session.h"
#include "economy/player_manager.h"
#include "platform/format.h"
#include "platform/input/input_system.h"
#include "platform/ui/screen_metrics.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_text.h"
#include "ui/pay_button.h"
#include "ui/ui_text_updater.h"
#include "window_fixture.h"

namespace shopvale::test {
namespace {

namespace fs = std::filesystem;

constexpr float kDt = 1.0f / 60.0f;

// The banner's paper colour.
bool BannerPaper(Rgb c) {
    return c.r > 235 && c.g > 235 && c.b > 220 && c.b < 245;
}
// The full-screen ad's backdrop.
bool AdBackdrop(Rgb c) {
    return c.r < 40 && c.g < 45 && c.b < 60;
}
bool WatchGreen(Rgb c) {
    return c.g > 140 && c.g > c.r + 50 && c.g > c.b + 40;
}

class HudAdsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sv::Window::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
        dir = fs::temp_directory_path() / ("shopvale-hud-ads-" + std::to_string(getpid()));
        WriteSaveWithAgeAnswered(dir / "save");
        Options options;
        options.saveDir = (dir / "save").string();
        options.timeServerHost = "127.0.0.1";
        options.timeServerPort = 9;  // refused at once: no network
        session.emplace(options);
        std::string error;
        ASSERT_TRUE(session->Start(&error)) << error;
        sv::Engine& engine = session->engine();
        // As in the window: the viewer closes full-screen ads; a short rewarded ad.
        engine.ads().mutableSettings().interactive = true;
        engine.ads().mutableSettings().countdownSeconds = 2;
        ASSERT_TRUE(window.Open(engine));
        window.Frames(60, kDt);  // the first ads and the banner arrive
    }
    // The start screen waits for a first move; the player takes a short step and the HUD shows.
    void StartPlaying() {
        engine().input().scripted().SetVector("<Gamepad>/leftStick", {0.4f, 0});
        window.Frames(10, kDt);
        engine().input().scripted().SetVector("<Gamepad>/leftStick", {0, 0});
        window.Frames(30, kDt);
    }
    void TearDown() override {
        sv::Screen::SetSafeArea(std::nullopt);
        window.Close();
        session.reset();
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }
    sv::Engine& engine() { return session->engine(); }

    void Press(sv::UiButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->VisibleOnScreen());
        engine().ui().Click(button->ScreenRect().Center());
        window.Frame(kDt);
    }

    fs::path dir;
    std::optional<GameSession> session;
    WindowDriver window;
};

TEST_F(HudAdsWindow, TheBannerIsAStripAtTheBottomOfTheSafeArea) {
    struct Case {
        const char* shot;
        std::optional<sv::SafeAreaRect> safe;  // pixels, lower-left origin; none: whole screen
    };
    const Case cases[] = {{"banner-screen.png", std::nullopt},
                          {"banner-safe-area.png", sv::SafeAreaRect{0, 48, 1280, 632}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        sv::Screen::SetSafeArea(c.safe);
        YAN::I()->ShowBanner(true);  // a fresh banner for the safe area
        window.Frames(60, kDt);
        sv::BannerAd* banner = engine().ads().visibleBanner();
        ASSERT_NE(banner, nullptr);
        const sv::SafeAreaRect safe = sv::Screen::safeArea();
        const float density = engine().ads().settings().density;
        const float w = banner->size().width * density, h = banner->size().height * density;
        // 90 % of the safe area's short side.
        EXPECT_NEAR(w, std::min(safe.width, safe.height) * 0.9f, density + 1);
        const sv::UiRect strip{safe.x + (safe.width - w) / 2, window.Height() - safe.y - h, w, h};
        const Picture pic = window.Shot(dir, c.shot);
        ASSERT_TRUE(pic.Loaded());
        // The strip is the banner's paper (its one line of text aside); just above it and below
        // it (the home bar) the store shows.
        EXPECT_GT(pic.Count(strip, BannerPaper), int(w * h * 0.8f));
        const sv::UiRect above{strip.x + 4, strip.y - 12, w - 8, 8};
        EXPECT_LT(pic.Count(above, BannerPaper), int(above.width * above.height * 0.1f));
        if (safe.y > 0) {
            const sv::UiRect bar{strip.x + 4, window.Height() - safe.y + 4, w - 8, safe.y - 8};
            EXPECT_LT(pic.Count(bar, BannerPaper), int(bar.width * bar.height * 0.1f));
        }
        // Beside the strip is the store (whose light walls may share the paper's colour in
        // places, but never fill the whole column as a wider banner would).
        const sv::UiRect left{strip.x - 20, strip.y + 4, 12, h - 8};
        EXPECT_LT(pic.Count(left, BannerPaper), int(left.width * left.height * 0.6f));
    }
}

// A tap on the banner opens the advertiser's page; the window says so with a short notice over
// the lower part of the screen, which goes after a couple of seconds.
TEST_F(HudAdsWindow, ATapOnTheBannerShowsAShortOpenedNotice) {
    StartPlaying();
    sv::BannerAd* banner = engine().ads().visibleBanner();
    ASSERT_NE(banner, nullptr);
    const sv::UiRect notice{window.Width() * 0.5f - 60, window.Height() * 0.8f - 6, 120, 12};
    auto dark = [](Rgb c) { return c.r < 60 && c.g < 60 && c.b < 70; };
    const Picture before = window.Shot(dir, "banner-before-tap.png");
    ASSERT_TRUE(before.Loaded());
    banner->Click();
    window.Frames(2, kDt);
    const Picture opened = window.Shot(dir, "banner-opened.png");
    ASSERT_TRUE(opened.Loaded());
    EXPECT_GT(opened.Count(notice, dark), before.Count(notice, dark) + 400) << "the notice shows";
    window.Frames(int((sv::AdNetwork::kOpenedNoticeSeconds + 0.5) / kDt), kDt);
    const Picture gone = window.Shot(dir, "banner-notice-gone.png");
    ASSERT_TRUE(gone.Loaded());
    EXPECT_LT(gone.Count(notice, dark), before.Count(notice, dark) + 100) << "and goes";
}

TEST_F(HudAdsWindow, TheMoneyPackPlaysARewardedAdAndPaysItsAmount) {
    StartPlaying();
    auto* pack = MoneyPackWatchAdPanel::I();
    PlayerManager* money = PlayerManager::I();
    ASSERT_TRUE(pack && money);
    auto* balance = engine().scene().FindObjectOfType<UITextUpdater>();
    ASSERT_NE(balance, nullptr);
    sv::UiText* balanceText = FieldValue<sv::UiText*>(balance, "text");
    ASSERT_NE(balanceText, nullptr);
    const float before = money->CollectedMoney();
    const float earned = money->EarnedMoney();
    const float reward = money->AdRewardMoney();
    EXPECT_EQ(balanceText->text(), sv::FormatN0(before));

    // The HUD's pack button opens the offer; its watch button reads the amount.
    Press(FieldValue<sv::UiButton*>(pack, "_buttonShow"));
    ASSERT_TRUE(pack->Shown());
    window.Frames(5, kDt);  // the button's text arrives
    auto* watch = FieldValue<PayButton*>(pack, "_buttonWatch");
    ASSERT_NE(watch, nullptr);
    sv::UiText* watchText = FieldValue<sv::UiText*>(watch, "_mainText");
    ASSERT_NE(watchText, nullptr);
    const std::string amount = sv::FormatN0(reward) + "<sprite=0>";
    EXPECT_NE(watchText->text().find(amount), std::string::npos) << watchText->text();
    {
        const Picture pic = window.Shot(dir, "pack-offer.png");
        ASSERT_TRUE(pic.Loaded());
        const sv::UiRect button = watch->Button()->ScreenRect();
        EXPECT_GT(pic.Count(button, WatchGreen), int(button.width * button.height * 0.4f));
        EXPECT_GT(pic.Count(watchText->ScreenRect(), CoinYellow), 20) << "no coin";
        EXPECT_GT(pic.Count(watchText->ScreenRect(), White), 40) << "no text";
    }

    // Watching: the rewarded ad covers the screen, the banner with it.
    ASSERT_TRUE(YAN::I()->RewardedAvailable());
    Press(watch->Button());
    window.Frames(3, kDt);
    sv::FullScreenAd* ad = engine().ads().showingAd();
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(ad->kind(), sv::AdKind::Rewarded);
    {
        const Picture pic = window.Shot(dir, "pack-ad.png");
        ASSERT_TRUE(pic.Loaded());
        const int w = pic.Width(), h = pic.Height();
        for (const sv::UiRect& corner : {sv::UiRect{8, float(h) - 40, 32, 32},
                                         sv::UiRect{float(w) - 200, float(h) - 40, 32, 32}})
            EXPECT_GT(pic.Count(corner, AdBackdrop), int(32 * 32 * 0.9f));
        const sv::UiRect bottom{float(w) / 2 - 100, float(h) - 20, 200, 12};
        EXPECT_EQ(pic.Count(bottom, BannerPaper), 0) << "the banner shows through the ad";
    }
    EXPECT_FLOAT_EQ(money->CollectedMoney(), before) << "paid before the end";

    // The countdown runs out; the viewer closes the ad.
    window.Frames(int(2.2f / kDt), kDt);
    ASSERT_EQ(engine().ads().showingAd(), ad);
    ad->Close();
    window.Frames(90, kDt);
    EXPECT_EQ(engine().ads().showingAd(), nullptr);
    EXPECT_FLOAT_EQ(money->CollectedMoney(), before + reward);
    EXPECT_FLOAT_EQ(money->EarnedMoney(), earned) << "an ad's money is not earned by trading";
    EXPECT_TRUE(pack->Shown()) << "the offer stays open";
    EXPECT_EQ(balanceText->text(), sv::FormatN0(before + reward));
    const Picture pic = window.Shot(dir, "pack-paid.png");
    ASSERT_TRUE(pic.Loaded());
    EXPECT_GT(pic.Count(balanceText->ScreenRect(), White), 30) << "no balance drawn";
    ASSERT_NE(engine().ads().visibleBanner(), nullptr) << "the banner is back";
}

}  // namespace
}  // namespace shopvale::test

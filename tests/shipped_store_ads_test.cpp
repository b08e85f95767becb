// Failing ads in the shipped store, one table of failures played through the same body: the
// simulated ad network set up as the command line sets it (no fill, load failures, show failures,
// always or half the time), and a returning player who
//   - opens the money pack and presses Watch, again and again;
//   - waits for an interstitial's countdown;
//   - stands at a shelf whose unlock is waiting and presses the speed-up, again and again.
// Whatever fails, the game never stays paused, a reward is paid once for each ad watched to the
// end and never for one that was not, and once the network is well again both offers pay at the
// next press. A tap on the banner opens the advertiser's page: a log line and an analytics event.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ads/interstitial_panel.h"
#include "ads/money_pack_watch_ad_panel.h"
#include "ads/yan.h"
#include "answered_age_save.h"
#include "characters/thief_manager.h"
#include "characters/visitor_manager.h"
#include "core/game_manager.h"
#include "economy/player_manager.h"
#include "economy/unlocker.h"
#include "economy/unlocker_so.h"
#include "platform/ads/ad_network.h"
#include "platform/analytics.h"
#include "platform/log.h"
#include "platform/time.h"
#include "products/shelf.h"
#include "shipped_store_session.h"
#include "ui/shelf_info_panel.h"

namespace shopvale {
namespace {

using shipped::Find;

struct AdFailureCase {
    const char* name;
    float noFill, loadFailure, showFailure;
    bool alwaysFails() const { return noFill >= 1 || loadFailure >= 1 || showFailure >= 1; }
    bool neverFails() const { return noFill <= 0 && loadFailure <= 0 && showFailure <= 0; }
};

class ShippedStoreAds : public shipped::ShippedStore,
                        public ::testing::WithParamInterface<AdFailureCase> {
protected:
    void SetUp() override {
        ShippedStore::SetUp();
        test::WriteSaveWithAgeAnswered(options.saveDir);
        const AdFailureCase& c = GetParam();
        if (c.noFill > 0) options.adNoFillRate = c.noFill;
        if (c.loadFailure > 0) options.adLoadFailureRate = c.loadFailure;
        if (c.showFailure > 0) options.adShowFailureRate = c.showFailure;
        StartStore();
        // No shoppers: the balance moves only with what the ads pay.
        VisitorManager::I()->gameObject()->SetActive(false);
        ThiefManager::I()->gameObject()->SetActive(false);
        Frames(30);
        Buy({"AppleShelf", "AppleCrate", "Cashbox"});
        // The cola shelf is paid, and waits an hour for its time.
        auto* wait = engine().assets().Get<UnlockerSO>("unlocker.stage1.a");
        ASSERT_NE(wait, nullptr);
        wait->Configure(wait->UnlockPrice(), 3600, wait->Tier());
        cola = Find<Unlocker>(scene(), "ColaShelf");
        ASSERT_NE(cola, nullptr);
        PlayerManager::I()->AddMoney(cola->NeedToPay(), sv::Vector3::zero(),
                                     /*showNotification=*/false, /*earned=*/false);
        ASSERT_GT(cola->PayFromBalance(), 0);
        Frames(2);
        ASSERT_EQ(cola->StateCache(), UnlockerStateCache::LockedByTime);
    }

    sv::AdNetwork& network() { return engine().ads(); }
    // Steps `seconds`, counting the full-screen ads that came on screen meanwhile.
    int WatchSeconds(float seconds) {
        int shown = 0;
        for (int i = 0; i < int(seconds / shipped::kDt); ++i) {
            const sv::FullScreenAd* ad = network().showingAd();
            if (ad && ad != lastShown_) ++shown;
            lastShown_ = ad;
            Frames(1);
        }
        return shown;
    }
    void ExpectRunning(const char* after) {
        Seconds(1);
        EXPECT_FALSE(GameManager::I()->Paused()) << after;
        EXPECT_FLOAT_EQ(sv::Time::timeScale(), 1.0f) << after;
    }
    // One press of the money pack's Watch, and what it paid (0 or the pack).
    float MoneyPackRound(int* shown) {
        MoneyPackWatchAdPanel* pack = MoneyPackWatchAdPanel::I();
        const float before = PlayerManager::I()->CollectedMoney();
        pack->Watch();
        *shown += WatchSeconds(8);
        return PlayerManager::I()->CollectedMoney() - before;
    }
    // One press of the shelf panel's speed-up, and the seconds the ad took off the wait (beyond
    // the real time that passed meanwhile, which the wait counts too).
    int64_t SpeedUpRound(int* shown) {
        using std::chrono::duration_cast;
        using std::chrono::seconds;
        const int64_t before = duration_cast<seconds>(cola->TimeLeft()).count();
        const double start = sv::Time::realtimeSinceStartup();
        ShelfInfoPanel::I()->ButtonPressed();
        *shown += WatchSeconds(8);
        const int64_t passed = int64_t(sv::Time::realtimeSinceStartup() - start + 0.5);
        return before - duration_cast<seconds>(cola->TimeLeft()).count() - passed;
    }

    Unlocker* cola = nullptr;

private:
    const sv::FullScreenAd* lastShown_ = nullptr;
};

TEST_P(ShippedStoreAds, TheGameNeverStaysPausedAndEveryRewardIsEarnedOnce) {
    const AdFailureCase& c = GetParam();
    constexpr int kPresses = 4;
    const float pack = PlayerManager::I()->AdRewardMoney();

    // The money pack: opened once, Watch pressed again and again.
    MoneyPackWatchAdPanel::I()->Show();
    Seconds(1);
    int shown = 0;
    for (int i = 0; i < kPresses; ++i) {
        int shownNow = 0;
        const float paid = MoneyPackRound(&shownNow);
        shown += shownNow;
        EXPECT_FLOAT_EQ(paid, shownNow > 0 ? pack : 0.0f) << "press " << i << ": paid once per ad watched";
        ExpectRunning("after a money-pack press");
    }
    if (c.alwaysFails()) {
        EXPECT_EQ(shown, 0) << "no ad can be watched";
    }
    if (c.neverFails()) {
        EXPECT_EQ(shown, kPresses) << "every press finds an ad";
    }

    // An interstitial's countdown, then the interstitial (or its failure).
    InterstitialPanel::I()->ShowAdPanel(true);
    WatchSeconds(15);
    ExpectRunning("after an interstitial");

    // The speed-up at the waiting shelf.
    ASSERT_TRUE(WalkTo(Find<Shelf>(scene(), "ColaShelf")->IntPoint()));
    ASSERT_TRUE(Until([&] { return ShelfInfoPanel::I()->Unlocker() == cola; }, 3)) << "the panel shows";
    Seconds(1);
    shown = 0;
    for (int i = 0; i < kPresses; ++i) {
        int shownNow = 0;
        const int64_t saved = SpeedUpRound(&shownNow);
        shown += shownNow;
        if (shownNow > 0) {
            EXPECT_GE(saved, ShelfInfoPanel::kMinAdSeconds) << "press " << i;
        } else {
            EXPECT_LE(std::abs(saved), 1) << "press " << i << ": no ad, no time off";
        }
        ExpectRunning("after a speed-up press");
    }
    if (c.alwaysFails()) {
        EXPECT_EQ(shown, 0);
    }
    if (c.neverFails()) {
        EXPECT_GE(shown, kPresses - 1);
    }

    // The network is well again: each offer pays at the next presses, once per ad.
    sv::AdNetworkSettings& s = network().mutableSettings();
    s.fillRate = 1;
    s.loadFailureRate = 0;
    s.showFailureRate = 0;
    shown = 0;
    int64_t saved = 0;
    for (int i = 0; i < 2; ++i) saved += SpeedUpRound(&shown);
    EXPECT_GE(shown, 1) << "the speed-up is offered again";
    EXPECT_GE(saved, shown * ShelfInfoPanel::kMinAdSeconds);
    ExpectRunning("after the speed-up recovered");

    ASSERT_TRUE(WalkTo(At() + sv::Vector3{0, 0, -3}));  // away from the shelf: its panel closes
    MoneyPackWatchAdPanel::I()->Show();
    shown = 0;
    float paid = 0;
    for (int i = 0; i < 2; ++i) paid += MoneyPackRound(&shown);
    EXPECT_GE(shown, 1) << "the money pack is offered again";
    EXPECT_FLOAT_EQ(paid, float(shown) * pack);
    ExpectRunning("after the money pack recovered");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ShippedStoreAds,
    ::testing::Values(AdFailureCase{"NothingFails", 0, 0, 0},
                      AdFailureCase{"NoFillAlways", 1, 0, 0}, AdFailureCase{"NoFillHalf", 0.5f, 0, 0},
                      AdFailureCase{"LoadFailsAlways", 0, 1, 0},
                      AdFailureCase{"LoadFailsHalf", 0, 0.5f, 0},
                      AdFailureCase{"ShowFailsAlways", 0, 0, 1},
                      AdFailureCase{"ShowFailsHalf", 0, 0, 0.5f}),
    [](const ::testing::TestParamInfo<AdFailureCase>& info) { return std::string(info.param.name); });

// A tap on the banner: the network opens the advertiser's page (a log line headless, a notice in
// the window) and the game sends an analytics event.
class ShippedStoreBanner : public shipped::ShippedStore {};

TEST_F(ShippedStoreBanner, ATapOnTheBannerOpensTheAdvertisersPage) {
    test::WriteSaveWithAgeAnswered(options.saveDir);
    StartStore();
    ASSERT_TRUE(Until([&] { return engine().ads().visibleBanner() != nullptr; }, 5)) << "a banner shows";
    std::string log;
    sv::Log::SetCapture(&log);
    engine().ads().visibleBanner()->Click();
    sv::Log::SetCapture(nullptr);
    EXPECT_EQ(engine().ads().pagesOpened(), 1u);
    EXPECT_TRUE(engine().ads().openedNoticeShowing()) << "the window shows a short notice";
    EXPECT_NE(log.find("opened the advertiser's page"), std::string::npos) << log;
    EXPECT_NE(log.find("HandleAdClicked event received"), std::string::npos) << log;
    Seconds(float(sv::AdNetwork::kOpenedNoticeSeconds) + 0.5f);
    EXPECT_FALSE(engine().ads().openedNoticeShowing()) << "and it goes";
    // The analytics event, in the event log next to the save.
    engine().analytics().Flush();
    bool sent = false;
    for (const auto& entry : std::filesystem::directory_iterator(options.saveDir)) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        sent |= text.str().find("Banner Clicked") != std::string::npos;
    }
    EXPECT_TRUE(sent) << "the click reached analytics";
}

}  // namespace
}  // namespace shopvale

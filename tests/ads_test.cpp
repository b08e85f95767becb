// The ad service and the two offers on the scripted network: start-up requests and the age, the
// rewarded and interstitial paths with the game paused around them, the banner, the diagnostics,
// the interstitial cadence in real time, its countdown and conditions, the money pack, and the
// host's messages.
#include <gtest/gtest.h>

#include "ads/money_pack_watch_ad_panel.h"
#include "ads/ya_games.h"
#include "ads_fixture.h"
#include "alloc_counter.h"
#include "platform/ads/host_bridge.h"
#include "platform/render/render_world.h"
#include "platform/ui/screen_metrics.h"
#include "platform/ui/screen_ui.h"
#include "ui/pay_button.h"
#include "case_names.h"

namespace shopvale::test {
namespace {

using sv::AdKind;

// --- Start-up, age and consent
// --------------------------------------------------------------------

TEST_F(AdsTest, FirstRunRequestsCarryAgeZeroAndSetNoSwitch) {
    StartAds();
    // Without this check an empty request log would let the loop below pass without testing
    // anything.
    ASSERT_FALSE(net().requestLog().empty());
    for (const auto& r : net().requestLog()) {
        EXPECT_EQ(r.age, "0");
        EXPECT_FALSE(r.ageRestricted);
        EXPECT_FALSE(r.userConsent);
    }
    EXPECT_TRUE(yan->InterstitialAvailable());
    EXPECT_TRUE(yan->RewardedAvailable());
    EXPECT_FALSE(net().ageRestrictedUser());
    EXPECT_FALSE(net().userConsent());
    EXPECT_TRUE(Logged("Saved age: 0"));
    // The banner twice (its switch asks again), and once more when the interstitial panel
    // starts hidden and brings it back.
    EXPECT_EQ(CountLogged("Banner is requested"), 3u);
}

// The cases 12 and 13 stand on either side of the limit. Restriction and consent are opposites for
// every age in the table; with the unset age 0 neither switch is on.
struct AgeCase {
    int age;
    bool restricted;
    bool consent;
};

class AdsAge : public AdsTest, public ::testing::WithParamInterface<AgeCase> {};

TEST_P(AdsAge, UnderThirteenIsRestrictedOtherwiseConsent) {
    const AgeCase c = GetParam();
    StartAds();
    yan->SetAge(c.age);
    EXPECT_EQ(yan->SavedAge(), c.age);
    EXPECT_EQ(net().ageRestrictedUser(), c.restricted);
    EXPECT_EQ(net().userConsent(), c.consent);
    EXPECT_EQ(analytics->Collecting(), c.consent);
    // The loads from StartAds were made with age 0, so a new request is needed to see the chosen
    // age in the last log entry.
    yan->RequestInterstitial();
    EXPECT_EQ(net().requestLog().back().age, std::to_string(c.age));
}

INSTANTIATE_TEST_SUITE_P(Ads, AdsAge,
                         ::testing::Values(AgeCase{3, true, false}, AgeCase{12, true, false},
                                           AgeCase{13, false, true}, AgeCase{99, false, true}),
    [](const auto& info) { return shopvale::test::CaseName("Age", info.param.age); });

TEST_F(AdsTest, ASavedAgeIsAppliedAtStart) {
    // The field is written through the class registry and not with SetAge, which would set the
    // switches at once. That way the consent and the collecting seen below can come only from the
    // service's own start.
    yan->SetAge(0);
    // As the save restore leaves it before the service starts.
    sv::FieldInfo const* field = sv::ClassRegistry::Get().Find("YAN")->FindField("_savedAge");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->saved);
    *static_cast<int*>(field->access(static_cast<sv::Component*>(yan))) = 30;
    StartAds();
    EXPECT_TRUE(Logged("Saved age: 30"));
    EXPECT_TRUE(net().userConsent());
    EXPECT_TRUE(analytics->Collecting());
}

// --- Rewarded
// -------------------------------------------------------------------------------------

struct RewardedCase {
    const char* name;
    float closeAfter;  // seconds after the show; the countdown is 5
    const char* events;
    bool timerReset;
};

class AdsRewarded : public AdsTest, public ::testing::WithParamInterface<RewardedCase> {};

TEST_P(AdsRewarded, OfferEventsPauseAndTimer) {
    const RewardedCase& c = GetParam();
    StartAds();
    std::string events;
    yan->onAdRewardedEvent.AddListener([&](AdEventArgs) { events += "reward,"; });
    // Despite its name this event marks the end of a rewarded ad: it is raised after a dismissal,
    // following the reward when there was one. A show that really fails does not raise it.
    yan->onAdShowFailedEvent.AddListener([&](AdEventArgs) { events += "end,"; });
    // A value well away from zero makes a restart visible, and it is still far from the 300
    // seconds at which the countdown panel would open.
    interstitialPanel->SetAdTimer(120);
    ASSERT_TRUE(yan->RewardedAvailable());
    // The ad is remembered before the show, as the service replaces it afterwards. The last check
    // compares the pointers to prove that a different ad arrived.
    sv::FullScreenAd* ad = yan->RewardedAd();
    yan->ShowRewardedVideo();
    Step(3);
    ASSERT_EQ(net().showingAd(), ad);
    EXPECT_TRUE(game->Paused()) << "paused while the ad is on screen";
    EXPECT_TRUE(sounds->Muted());
    RunReal(c.closeAfter);
    EXPECT_TRUE(game->Paused());
    net().showingAd()->Close();
    Step(3);
    EXPECT_EQ(events, c.events);
    EXPECT_FALSE(game->Paused()) << "resumed after the dismissal";
    EXPECT_FALSE(sounds->Muted());
    // Compared with 1 and not with 0, because the timer has already counted a few frames since the
    // restart.
    EXPECT_EQ(interstitialPanel->AdTimer() < 1, c.timerReset);
    RunReal(1);
    EXPECT_TRUE(yan->RewardedAvailable()) << "a new one was asked for and arrived";
    EXPECT_NE(yan->RewardedAd(), ad);
}

INSTANTIATE_TEST_SUITE_P(Ads, AdsRewarded,
                         ::testing::Values(RewardedCase{"watched", 5.5f, "reward,end,", true},
                                           RewardedCase{"closed_early", 1.0f, "end,", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsTest, RewardedShowFailureOnlyResumes) {
    StartAds();
    // Switched on after the loads have arrived, so the ad is there and it is the show that fails.
    // Neither event may come: nothing was watched and nothing was dismissed.
    net().mutableSettings().failShows = true;
    int events = 0;
    yan->onAdRewardedEvent.AddListener([&](AdEventArgs) { ++events; });
    yan->onAdShowFailedEvent.AddListener([&](AdEventArgs) { ++events; });
    yan->ShowRewardedVideo();
    Step(4);
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(game->Paused());
    EXPECT_TRUE(yan->RewardedAvailable()) << "the failed ad is kept for another try";
}

TEST_F(AdsTest, RequestingARewardedAdWhileOneIsLoadedDoesNothing) {
    StartAds();
    const uint64_t loads = net().loadsRequested();
    // Cleared after start-up, so that an empty log proves the second request stopped before it
    // wrote even its usual message.
    log.clear();
    yan->RequestRewardedAd();
    EXPECT_EQ(net().loadsRequested(), loads);
    EXPECT_TRUE(log.empty()) << log;
}

TEST_F(AdsTest, ShowingWithoutAnAdLogsAndAsksForOne) {
    // Set before StartAds so that the very first loads come back empty and the service has no ad
    // of any kind to show.
    net().mutableSettings().fillRate = 0;
    StartAds();
    EXPECT_TRUE(Logged("HandleAdFailedToLoad event received with message: No fill"));
    const uint64_t loads = net().loadsRequested();
    // Asking for the video with nothing loaded turns into one new load request. The count is
    // compared at once, before the other show calls can add to it.
    yan->ShowRewardedVideo();
    EXPECT_EQ(net().loadsRequested(), loads + 1);
    yan->ShowRewardedAd();
    yan->ShowInterstitial();
    yan->ShowAppOpenAd();
    EXPECT_TRUE(Logged("RewardedAd is not ready yet"));
    EXPECT_TRUE(Logged("Interstitial is not ready yet"));
    EXPECT_TRUE(Logged("AppOpenAd is not ready yet"));
    Step(3);
    EXPECT_FALSE(game->Paused());
}

// The text is checked before StartAds, because the service adds messages of its own once it runs.
// After that single lines are looked for in the log.
TEST_F(AdsTest, DiagnosticsAreNewestFirst) {
    yan->DisplayMessage("one");
    yan->DisplayMessage("two");
    EXPECT_EQ(yan->Message(), "two\n--------\none");
    StartAds();
    yan->ShowRewardedVideo();
    RunReal(5.5);
    net().showingAd()->Close();
    EXPECT_TRUE(Logged("HandleRewarded event received: amout = 1, type = reward"));
    EXPECT_TRUE(Logged("HandleAdDismissed event received"));
    EXPECT_TRUE(Logged("Rewarded Ad is requested"));
    EXPECT_TRUE(Logged("HandleAdLoaded event received"));
}

// --- Banner
// ---------------------------------------------------------------------------------------

TEST_F(AdsTest, BannerOffAndOnAgain) {
    sv::Screen::SetSafeArea(sv::SafeAreaRect{0, 0, 1080, 2340});
    StartAds();
    ASSERT_NE(net().visibleBanner(), nullptr);
    sv::BannerAd* first = net().visibleBanner();
    // The viewport is 1280 by 720, so the short side of 720 gives 648 pixels at ninety percent,
    // and at two pixels per dp a banner 324 wide.
    EXPECT_EQ(first->size().width, int(std::min(1280, 720) * 0.9f / 2));
    yan->ShowBanner(false);
    EXPECT_EQ(net().visibleBanner(), nullptr);
    // Switching the banner on again creates a new one, which needs its own load. It is therefore
    // missing until the latency of 0.5 seconds has passed, and it is not the banner from before.
    yan->ShowBanner(true);
    EXPECT_EQ(net().visibleBanner(), nullptr) << "shown once loaded";
    RunReal(1);
    ASSERT_NE(net().visibleBanner(), nullptr);
    EXPECT_NE(net().visibleBanner(), first);
    // The safe area is static, so the override is lifted for the tests that follow.
    sv::Screen::SetSafeArea(std::nullopt);
}

TEST_F(AdsTest, BannerWidthIsNinetyPercentOfTheShortSideInDp) {
    engine.render().SetViewportSize(1080, 2340);
    // The width is read after a new layout, so that the viewport just set is the one that counts.
    // The same pair of calls restores the old size at the end.
    engine.ui().Layout();
    EXPECT_EQ(yan->GetScreenWidthDp(), 486) << "972 pixels at two pixels per dp";
    engine.render().SetViewportSize(1280, 720);
    engine.ui().Layout();
}

// --- Interstitial cadence
// -------------------------------------------------------------------------

TEST_F(AdsTest, NoCadenceOnLevelZero) {
    levels->RestoreLevel(0);
    StartAds();
    // 320 seconds would be past the period on any level with a cadence. On level zero the timer
    // does not even count, which is why it still reads 0.
    RunReal(320);
    EXPECT_FALSE(interstitialPanel->PanelShowing());
    EXPECT_FLOAT_EQ(interstitialPanel->AdTimer(), 0);
}

TEST_F(AdsTest, CountdownStartsAfterThePeriodInRealTimeEvenWhilePaused) {
    levels->RestoreLevel(1);
    StartAds();
    // Another panel pauses the game: real time still counts.
    game->PauseGame(/*pause=*/true, /*playMusic=*/true);
    RunReal(150);
    EXPECT_TRUE(game->Paused());
    RunReal(148);
    EXPECT_FALSE(interstitialPanel->PanelShowing());
    RunReal(3);
    EXPECT_TRUE(interstitialPanel->PanelShowing());
    EXPECT_LT(sv::Time::time(), 10) << "game time barely moved while paused";
}

TEST_F(AdsTest, FullHandsMakeAnOverdueInterstitialWait) {
    levels->RestoreLevel(1);
    StartAds();
    // A single apple in the hands is enough to hold the panel back. The timer is not stopped by
    // that and runs on past 300, so the panel opens on the first frame after the hands are
    // emptied.
    Fill(hands, apple, 1);
    RunReal(305);
    EXPECT_FALSE(interstitialPanel->PanelShowing());
    EXPECT_GT(interstitialPanel->AdTimer(), 300);
    hands->DeleteAllObjects();
    Step();
    EXPECT_TRUE(interstitialPanel->PanelShowing());
}

TEST_F(AdsTest, CountdownTextThenTheInterstitialWithTheGamePaused) {
    levels->RestoreLevel(1);
    StartAds();
    // One second beyond the period, so the panel opens on the next frame and the test need not run
    // five minutes of frames.
    interstitialPanel->SetAdTimer(301);
    Step();
    ASSERT_TRUE(interstitialPanel->PanelShowing());
    EXPECT_EQ(net().visibleBanner(), nullptr) << "no banner during the countdown";
    EXPECT_EQ(countdownText->text(), "6S");
    Step();
    EXPECT_EQ(countdownText->text(), "Ad starts in 6S") << "the prefix arrives a frame later";
    Step();
    EXPECT_TRUE(game->Paused());
    EXPECT_FALSE(sounds->Muted()) << "the countdown keeps the music";
    // The panel opened two steps ago, so this brings the countdown to about 5.95 seconds, the last
    // moment before its end. The 0.25 seconds after the checks take it to 6.2.
    RunReal(5.85);
    EXPECT_EQ(countdownText->text(), "Ad starts in 0S");
    EXPECT_EQ(net().showingAd(), nullptr) << "not before six seconds";
    RunReal(0.25);
    EXPECT_FALSE(interstitialPanel->PanelShowing());
    // The panel closes first and the ad answers its show on a later frame, so a few steps pass
    // before it is on screen. The game must be paused again, or still, at that point.
    Step(3);
    ASSERT_NE(net().showingAd(), nullptr);
    EXPECT_EQ(net().showingAd()->kind(), AdKind::Interstitial);
    EXPECT_TRUE(game->Paused()) << "paused under the ad";
    EXPECT_TRUE(sounds->Muted());
    RunReal(2);
    net().showingAd()->Close();
    Step(3);
    EXPECT_FALSE(game->Paused());
    EXPECT_FALSE(sounds->Muted());
    EXPECT_LT(interstitialPanel->AdTimer(), 1);
    // Both the next interstitial and the banner have to be loaded anew after the ad, and one
    // second covers their latency.
    RunReal(1);
    EXPECT_TRUE(yan->InterstitialAvailable());
    EXPECT_NE(net().visibleBanner(), nullptr);
}

TEST_F(AdsTest, ClosingTheCountdownResumesAndRestartsTheCadence) {
    levels->RestoreLevel(1);
    StartAds();
    interstitialPanel->SetAdTimer(301);
    Step(3);
    ASSERT_TRUE(interstitialPanel->PanelShowing());
    ASSERT_TRUE(game->Paused());
    // Closing the countdown counts as having had the turn: the timer starts again from zero and
    // the countdown stops, so no interstitial follows.
    closeButton->ButtonPressed();
    Step(3);
    EXPECT_FALSE(interstitialPanel->PanelShowing());
    EXPECT_FALSE(game->Paused());
    EXPECT_LT(interstitialPanel->AdTimer(), 1);
    EXPECT_FALSE(interstitialPanel->CountdownRunning());
    RunReal(1);
    EXPECT_NE(net().visibleBanner(), nullptr);
    EXPECT_EQ(net().showingAd(), nullptr);
}

TEST_F(AdsTest, InterstitialGoneBeforeTheEndStillResumes) {
    levels->RestoreLevel(1);
    StartAds();
    interstitialPanel->SetAdTimer(301);
    Step();
    // The fill rate drops before the loaded ad is destroyed, so that no replacement can arrive
    // while the countdown is still running.
    net().mutableSettings().fillRate = 0;
    yan->Interstitial()->Destroy();
    yan->RequestInterstitial();  // the replacement will not fill
    // Seven seconds outlast the countdown of six. At its end there is nothing to show and so no
    // dismissal to resume the game; the pause has to be lifted all the same.
    RunReal(7);
    EXPECT_TRUE(Logged("Interstitial is not ready yet"));
    EXPECT_FALSE(interstitialPanel->PanelShowing());
    EXPECT_FALSE(game->Paused());
}

TEST_F(AdsTest, SteadyFramesAllocateNothingWhileCountingCountdownOrAdOnScreen) {
    levels->RestoreLevel(1);
    StartAds();
    {
        // The counter lives in its own block, so that only the steps beside it are measured and
        // not the set-up between the three phases.
        sv::test::AllocationCounter allocations;
        Step(20);  // counting toward the next interstitial, banner up
        EXPECT_EQ(allocations.Count(), 0u);
    }
    interstitialPanel->SetAdTimer(301);
    Step(3);  // the countdown starts and its prefix arrives
    {
        sv::test::AllocationCounter allocations;
        // Twenty steps are a full second of countdown, long enough for the number in the text to
        // change while nothing is allocated.
        Step(20);
        EXPECT_EQ(allocations.Count(), 0u) << "the countdown text reuses its buffers";
    }
    RunReal(6);
    Step(3);
    ASSERT_NE(net().showingAd(), nullptr);
    {
        sv::test::AllocationCounter allocations;
        Step(20);
        EXPECT_EQ(allocations.Count(), 0u) << "an ad on screen";
    }
}

// --- Money pack
// -----------------------------------------------------------------------------------

class MoneyPackTest : public AdsTest {
protected:
    MoneyPackTest() {
        showUi = scene().CreateGameObject("MoneyButton")->AddComponent<sv::UiButton>();
        sv::GameObject* panelGo = scene().CreateGameObject("MoneyPackPanel");
        sv::GameObject* watchGo = scene().CreateGameObject("Watch", panelGo->transform());
        // As with the close button in the fixture, the object stays off until the PayButton has
        // its button and text.
        watchGo->SetActive(false);
        auto* watchUi = watchGo->AddComponent<sv::UiButton>();
        watchText = watchGo->AddComponent<sv::UiText>();
        watch = watchGo->AddComponent<PayButton>();
        watch->Configure(watchUi, watchText, nullptr, nullptr);
        watchGo->SetActive(true);
        pack = panelGo->AddComponent<MoneyPackWatchAdPanel>();
        pack->Configure(showUi, nullptr, watch);
        // Comes after Configure, so that start-up finds the show button and the pay button
        // assigned.
        pack->InitializeStartup();
    }
    sv::UiButton* showUi = nullptr;
    sv::UiText* watchText = nullptr;
    PayButton* watch = nullptr;
    MoneyPackWatchAdPanel* pack = nullptr;
};

// The rows fit two percent of the earnings, rounded up and never below 30: 0 and 500 stay at 30,
// 2001 gives 40.02 and so 41, and 10000 gives 200. The amount is text and includes the sprite tag
// for the coin.
struct PackCase {
    float earned;
    const char* amount;
};

class MoneyPackAmounts : public MoneyPackTest, public ::testing::WithParamInterface<PackCase> {};

TEST_P(MoneyPackAmounts, OfferFollowsEarnings) {
    money->RestoreMoney(80, GetParam().earned);
    StartAds();
    pack->Show();
    EXPECT_EQ(pack->MoneyPackAmount(), GetParam().amount);
    // The offer is worked out in Show itself, but the button's label is checked after one more
    // frame.
    Step();
    EXPECT_EQ(watchText->text(), std::string("Get ") + GetParam().amount);
}

INSTANTIATE_TEST_SUITE_P(Ads, MoneyPackAmounts,
                         ::testing::Values(PackCase{0, "30<sprite=0>"},
                                           PackCase{10000, "200<sprite=0>"},
                                           PackCase{500, "30<sprite=0>"},
                                           PackCase{2001, "41<sprite=0>"}),
    [](const auto& info) { return shopvale::test::CaseName("Earned", info.param.earned); });

TEST_F(MoneyPackTest, WatchedToTheEndPaysOnceWithoutEarnings) {
    money->RestoreMoney(80, 10000);
    StartAds();
    pack->Show();
    EXPECT_TRUE(pack->Shown());
    watch->Button()->onClick.Invoke();
    RunReal(5.5);
    net().showingAd()->Close();
    Step(3);
    // The 80 in hand plus two percent of 10000 make 280. The earnings must stay at 10000, or each
    // watched ad would raise the next offer.
    EXPECT_FLOAT_EQ(money->CollectedMoney(), 280);
    EXPECT_FLOAT_EQ(money->EarnedMoney(), 10000);
    EXPECT_TRUE(pack->Shown()) << "the panel stays open";
    // The panel listens only while its own ad runs. A listener left behind would pay this pack
    // again for the next rewarded ad, whoever asked for it.
    EXPECT_EQ(yan->onAdRewardedEvent.Count(), 0u) << "its listeners are gone";
    EXPECT_EQ(yan->onAdShowFailedEvent.Count(), 0u);
}

TEST_F(MoneyPackTest, EarlyCloseOrNoAdChangesNothing) {
    StartAds();
    pack->Show();
    watch->Button()->onClick.Invoke();
    RunReal(1);
    net().showingAd()->Close();
    Step(3);
    EXPECT_FLOAT_EQ(money->CollectedMoney(), 80);
    EXPECT_EQ(yan->onAdShowFailedEvent.Count(), 0u);
    // Straight after, the next rewarded ad has not loaded yet: Watch does nothing.
    watch->Button()->onClick.Invoke();
    Step(2);
    EXPECT_EQ(net().showingAd(), nullptr);
}

// --- Host messages
// --------------------------------------------------------------------------------

struct HostMessageCase {
    const char* message;
    bool interstitialShowing;
    bool rewardedShowing;
    bool paused;
};

class YaGamesMessages : public AdsTest, public ::testing::WithParamInterface<HostMessageCase> {};

// Sends one host message and checks the event, the two flags and the pause that follow. A message
// that ends an ad is preceded by the matching opening, so that its flags and the pause have
// something to undo.
TEST_P(YaGamesMessages, FlagsEventsAndPause) {
    const HostMessageCase& c = GetParam();
    sv::GameObject* parent = scene().CreateGameObject("Parent");
    sv::GameObject* go = scene().CreateGameObject("Endpoint", parent->transform());
    auto* host = go->AddComponent<YaGames>();
    host->InitializeStartup();
    // Start-up renames the object and moves it to the root of the scene. The host addresses it by
    // this name, so what it was called before does not matter.
    EXPECT_EQ(go->name(), "YaGames");
    EXPECT_EQ(go->transform()->parent(), nullptr);
    Step();
    int raised = 0;
    // The eight events share one counter, so a count of 1 means that the message raised a single
    // event and did not set off a second one.
    for (sv::Event<>* e : {&host->OnInterstitialOpened, &host->OnInterstitialClosedSuccess,
                           &host->OnInterstitialClosedFailed, &host->OnInterstitialError,
                           &host->OnRewardedVideoOpened, &host->OnRewardedVideoClosed,
                           &host->OnRewardedVideoSuccess, &host->OnRewardedVideoError})
        e->AddListener([&] { ++raised; });
    // Opened first so that the closing messages have something to close.
    const bool interstitialMessage = std::string(c.message).starts_with("Inter");
    if (!c.paused) {
        const char* opening = interstitialMessage ? "InterstitialOpened" : "RewardedVideoOpened";
        ASSERT_EQ(sv::HostBridge::Send("YaGames", opening, ""), sv::HostMessageResult::Delivered);
        Step(2);
        ASSERT_TRUE(game->Paused());
        ASSERT_TRUE(YaGames::AdShowing());
        // The opening message raised an event too; it is taken out so that the count below belongs
        // to the message under test.
        raised = 0;
    }
    ASSERT_EQ(sv::HostBridge::Send("YaGames", c.message, ""), sv::HostMessageResult::Delivered);
    Step(3);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(YaGames::InterstitialShowing, c.interstitialShowing);
    EXPECT_EQ(YaGames::RewardedShowing, c.rewardedShowing);
    EXPECT_EQ(game->Paused(), c.paused);
    // The endpoint accepts a fixed list of messages, and a well-formed name outside it is refused
    // even though the receiver exists.
    EXPECT_EQ(sv::HostBridge::Send("YaGames", "Quit", ""), sv::HostMessageResult::UnknownMessage);
    // The flags are static and outlive the engine. The two opening cases leave one of them set, so
    // both are cleared for the next test.
    YaGames::InterstitialShowing = YaGames::RewardedShowing = false;
}

INSTANTIATE_TEST_SUITE_P(
    Ads, YaGamesMessages,
    ::testing::Values(HostMessageCase{"InterstitialOpened", true, false, true},
                      HostMessageCase{"RewardedVideoOpened", false, true, true},
                      HostMessageCase{"InterstitialClosedSuccess", false, false, false},
                      HostMessageCase{"InterstitialError", false, false, false},
                      HostMessageCase{"RewardedVideoSuccess", false, false, false},
                      HostMessageCase{"RewardedVideoClosed", false, false, false}),
    [](const auto& info) { return shopvale::test::CaseName(info.param.message); });

}  // namespace
}  // namespace shopvale::test

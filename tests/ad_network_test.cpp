// The simulated ad network, scripted by its settings: fill, latency, load and show failures,
// early close, the reward, destroying, the scene going; and the host message door.
#include "platform/ads/ad_network.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ads/host_bridge.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace sv {
namespace {

// Fixed length of a frame for the tests on this fixture. Latencies and countdowns are counted in
// steps of it, so one second is 20 calls of engine.Step.
constexpr float kDt = 0.05f;

class AdNetworkTest : public ::testing::Test {
protected:
    // Value-initialised settings put the network on its defaults. A test that needs others passes
    // a whole new AdNetworkSettings to Configure before it loads anything.
    AdNetworkTest() { Configure({}); }
    void Configure(AdNetworkSettings s) { engine.ads().Configure(std::move(s)); }
    AdNetwork& net() { return engine.ads(); }
    void Run(float seconds) {
        // The small margin absorbs float rounding: adding 0.05f eighteen times may land just below
        // 0.9, and without it Run(0.9f) could take a nineteenth step.
        for (float t = 0; t < seconds - 1e-4f; t += kDt) engine.Step(kDt);
    }
    // Loads one ad of `kind` and runs until it answered; records what came back.
    std::shared_ptr<FullScreenAd> Load(AdKind kind, const std::string& unit = "unit-1") {
        // The loader is kept in a member so that it outlives this call while the answer is
        // pending. A second Load replaces both it and `loaded`, so a test that needs two ads must
        // hold the first returned pointer itself.
        loader = net().CreateLoader(kind);
        loader->onAdLoaded.AddListener(
            [this](std::shared_ptr<FullScreenAd> ad) { loaded = std::move(ad); });
        loader->onAdFailedToLoad.AddListener([this](const std::string& m) { failure = m; });
        loader->LoadAd({unit, "21"});
        // Two frames beyond the latency leave room for rounding and for the answer to be
        // delivered. After a failed load `loaded` keeps its earlier value, which is null on the
        // first call, and the reason is in `failure`.
        Run(net().settings().loadLatency + 2 * kDt);
        return loaded;
    }
    // Appends one token per event to a shared string, so a single comparison checks which events
    // came, how often and in what order. Events raised before this call are not recorded.
    // Listeners capture the fixture, and recording two ads mixes their tokens.
    void Record(FullScreenAd& ad) {
        ad.onAdShown.AddListener([this] { events += "shown,"; });
        ad.onAdImpression.AddListener([this](const std::string&) { events += "impression,"; });
        ad.onAdFailedToShow.AddListener(
            [this](const std::string& m) { events += "failed(" + m + "),"; });
        ad.onAdRewarded.AddListener(
            [this](AdReward r) { events += "rewarded" + std::to_string(r.amount) + ","; });
        ad.onAdDismissed.AddListener([this] { events += "dismissed,"; });
        ad.onAdClicked.AddListener([this] { events += "clicked,"; });
    }

    // Declared first and therefore destroyed last: the loader and ad pointers below are released
    // while the engine and its network still exist.
    Engine engine;
    std::shared_ptr<AdLoader> loader;
    std::shared_ptr<FullScreenAd> loaded;
    std::string failure;
    std::string events;
};

struct LoadCase {
    const char* name;
    float fillRate;
    bool failLoads;
    const char* unit;
    // An empty list accepts a unit such as "unit-1", while a filled list refuses ids that are not
    // in it. An empty unit id is refused even when the list is empty.
    std::vector<std::string> knownUnits;
    const char* expectedFailure;  // nullptr: an ad arrives
};

class AdLoadPaths : public AdNetworkTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(AdLoadPaths, EachSettingGivesItsAnswer) {
    const LoadCase& c = GetParam();
    AdNetworkSettings s;
    s.fillRate = c.fillRate;
    s.failLoads = c.failLoads;
    s.adUnits = c.knownUnits;
    Configure(s);
    Load(AdKind::Interstitial, c.unit);
    // The two outcomes exclude each other: a refused load must leave `loaded` null and give the
    // exact message, and a filled one must leave `failure` empty.
    if (c.expectedFailure) {
        EXPECT_EQ(loaded, nullptr);
        EXPECT_EQ(failure, c.expectedFailure);
    } else {
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->kind(), AdKind::Interstitial);
        EXPECT_EQ(loaded->adUnitId(), c.unit);
        EXPECT_TRUE(failure.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    AdNetwork, AdLoadPaths,
    ::testing::Values(LoadCase{"filled", 1, false, "unit-1", {}, nullptr},
                      LoadCase{"no_fill", 0, false, "unit-1", {}, kAdNoFillMessage},
                      LoadCase{"network_error", 1, true, "unit-1", {}, kAdNetworkErrorMessage},
                      LoadCase{"empty_unit", 1, false, "", {}, kAdUnknownUnitMessage},
                      LoadCase{
                          "unknown_unit", 1, false, "other", {"unit-1"}, kAdUnknownUnitMessage},
                      LoadCase{"known_unit", 1, false, "unit-1", {"unit-1"}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdNetworkTest, LoadIsAnsweredAfterTheLatencyInRealTime) {
    AdNetworkSettings s;
    s.loadLatency = 1.0f;
    Configure(s);
    // With this scale 1.1 real seconds are about 0.011 seconds of game time, so an answer within
    // the test proves that the latency does not run on the scaled clock.
    Time::SetTimeScale(0.01f);  // a paused game does not slow the network
    loader = net().CreateLoader(AdKind::Rewarded);
    loader->onAdLoaded.AddListener(
        [this](std::shared_ptr<FullScreenAd> ad) { loaded = std::move(ad); });
    loader->LoadAd({"unit-1", "0"});
    // 0.9 seconds is 18 steps, short of the latency of 1. The 0.2 seconds that follow bring the
    // total to 1.1 and past it.
    Run(0.9f);
    EXPECT_EQ(loaded, nullptr) << "not before the latency";
    Run(0.2f);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(net().requestLog().back().age, "0");
    // The scale is set through a static call and not through this fixture's engine, so it is put
    // back to normal for the tests that run afterwards.
    Time::SetTimeScale(1);
}

struct ShowCase {
    const char* name;
    AdKind kind;
    bool failShows;
    float closeAfter;  // seconds after showing; < 0: never close by hand
    // False stands for nobody at the screen: the ad then ends by itself once its countdown is
    // over. True leaves the closing to the test.
    bool interactive;
    const char* events;
};

class AdShowPaths : public AdNetworkTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(AdShowPaths, EventsComeInTheirOrder) {
    const ShowCase& c = GetParam();
    AdNetworkSettings s;
    s.failShows = c.failShows;
    // The countdown of 2 seconds lies between the two closing times in the table: closing at 0.5
    // gives no reward, closing at 2.5 gives "rewarded5," before "dismissed,".
    s.countdownSeconds = 2;
    s.interactive = c.interactive;
    s.rewardAmount = 5;
    Configure(s);
    auto ad = Load(c.kind);
    ASSERT_NE(ad, nullptr);
    Record(*ad);
    ad->Show();
    EXPECT_EQ(events, "") << "a show is answered on a later frame";
    // This step delivers the answer to Show, so closeAfter is counted from the moment the ad is up
    // and not from the request.
    engine.Step(kDt);
    if (c.closeAfter >= 0) {
        Run(c.closeAfter);
        ad->Close();
    }
    // Three seconds outlast the countdown of 2, which gives an ad without a player time to finish
    // and dismiss itself. For ads already closed or failed it shows that no further event trails
    // in.
    Run(3);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(net().showingAd(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    AdNetwork, AdShowPaths,
    ::testing::Values(ShowCase{"interstitial_closed", AdKind::Interstitial, false, 0.5f, true,
                               "shown,impression,dismissed,"},
                      ShowCase{"show_failure", AdKind::Interstitial, true, -1, true,
                               "failed(The ad could not be shown),"},
                      ShowCase{"rewarded_closed_early", AdKind::Rewarded, false, 0.5f, true,
                               "shown,impression,dismissed,"},
                      ShowCase{"rewarded_watched", AdKind::Rewarded, false, 2.5f, true,
                               "shown,impression,rewarded5,dismissed,"},
                      ShowCase{"rewarded_nobody_there", AdKind::Rewarded, false, -1, false,
                               "shown,impression,rewarded5,dismissed,"},
                      ShowCase{"rewarded_failure", AdKind::Rewarded, true, -1, false,
                               "failed(The ad could not be shown),"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdNetworkTest, AnAdRunsOnceAndAnotherCannotCoverIt) {
    AdNetworkSettings s;
    // Keeps the first ad on screen until the test closes it, so that the second Show is sure to
    // meet an occupied screen.
    s.interactive = true;
    Configure(s);
    auto first = Load(AdKind::Interstitial);
    auto second = Load(AdKind::Interstitial);
    ASSERT_TRUE(first && second);
    Record(*second);
    first->Show();
    engine.Step(kDt);
    ASSERT_EQ(net().showingAd(), first.get());
    second->Show();
    engine.Step(kDt);
    EXPECT_EQ(events, "failed(Another ad is on screen),");
    // Close raises the dismissal inside the call, so the string is cleared and the first ad
    // recorded only afterwards. What remains to be seen is the answer to its second Show.
    first->Close();
    events.clear();
    Record(*first);
    first->Show();
    engine.Step(kDt);
    EXPECT_EQ(events, "failed(The ad has already been shown),");
}

TEST_F(AdNetworkTest, DestroyingTwiceIsHarmlessAndSilencesTheAd) {
    auto ad = Load(AdKind::Interstitial);
    ASSERT_NE(ad, nullptr);
    Record(*ad);
    ad->Destroy();
    ad->Destroy();
    ad->Show();
    Run(1);
    EXPECT_EQ(events, "");
    EXPECT_EQ(ad->state(), FullScreenAd::State::Destroyed);

    auto banner = net().CreateBanner("b", AdSize::InlineAdaptive(320, 60), AdPosition::Bottom);
    banner->Destroy();
    banner->Destroy();
    banner->LoadAd({"0", ""});
    Run(1);
    EXPECT_FALSE(banner->loaded());
}

TEST_F(AdNetworkTest, AnAdDestroyedOnScreenFinishesThenGoes) {
    AdNetworkSettings s;
    s.interactive = true;
    s.countdownSeconds = 1;
    Configure(s);
    auto ad = Load(AdKind::Rewarded);
    Record(*ad);
    ad->Show();
    engine.Step(kDt);
    // Destroy on a showing ad is put off until it closes. The reward and the dismissal still reach
    // their listeners, and the state is Destroyed once Close has returned.
    ad->Destroy();
    ad->Destroy();
    EXPECT_EQ(net().showingAd(), ad.get()) << "still on screen";
    // 1.2 seconds carry the ad past its countdown of 1, so the reward is earned although Destroy
    // was called before that. The "1" in "rewarded1" is the default amount.
    Run(1.2f);
    ad->Close();
    EXPECT_EQ(events, "shown,impression,rewarded1,dismissed,");
    EXPECT_EQ(ad->state(), FullScreenAd::State::Destroyed);
}

TEST_F(AdNetworkTest, TheSceneGoingRetiresEverything) {
    AdNetworkSettings s;
    s.interactive = true;
    Configure(s);
    auto ad = Load(AdKind::Interstitial);
    Record(*ad);
    ad->Show();
    engine.Step(kDt);
    // A load still in flight when the scene changes is the second thing to be retired. Its
    // listener would write to a local of this test, and it must stay silent although the run
    // afterwards is a full second.
    auto pendingLoader = net().CreateLoader(AdKind::Rewarded);
    bool answered = false;
    pendingLoader->onAdLoaded.AddListener([&](std::shared_ptr<FullScreenAd>) { answered = true; });
    pendingLoader->LoadAd({"unit", "0"});
    std::string error;
    // Loading a scene with no objects is enough to trigger the clean-up; the test makes no call on
    // the network itself. The ad ends as Destroyed without passing through a dismissal.
    ASSERT_TRUE(engine.LoadSceneJson(R"({"objects": []})", "next.json", &error)) << error;
    Run(1);
    EXPECT_EQ(net().showingAd(), nullptr);
    EXPECT_EQ(ad->state(), FullScreenAd::State::Destroyed);
    EXPECT_FALSE(answered);
    EXPECT_EQ(events, "shown,impression,") << "no dismissal reaches the old scene";
}

TEST_F(AdNetworkTest, BannerShowsOnceLoadedAndSizesFollowTheWidth) {
    auto banner = net().CreateBanner("b", AdSize::InlineAdaptive(486, 60), AdPosition::Bottom);
    EXPECT_EQ(banner->size().width, 486);
    EXPECT_EQ(banner->size().height, 60);
    EXPECT_EQ(AdSize::InlineAdaptive(240, 60).height, 40);
    EXPECT_EQ(AdSize::InlineAdaptive(100, 60).height, 32);
    banner->Show();
    EXPECT_EQ(net().visibleBanner(), nullptr) << "not before it loaded";
    banner->LoadAd({"0", ""});
    Run(1);
    EXPECT_EQ(net().visibleBanner(), banner.get());
    banner->Destroy();
    EXPECT_EQ(net().visibleBanner(), nullptr);
    EXPECT_FLOAT_EQ(net().ConvertPixelsToDp(972), 486);
}

TEST_F(AdNetworkTest, SwitchesAndObserver) {
    // The switch must be set before the load, because the log entry carries the values in force at
    // the request. Consent was never given, so it stays false beside it.
    net().SetAgeRestrictedUser(true);
    Load(AdKind::Interstitial);
    EXPECT_TRUE(net().requestLog().back().ageRestricted);
    EXPECT_FALSE(net().requestLog().back().userConsent);
    std::vector<bool> seen;
    net().onAppStateChanged.AddListener([&](bool bg) { seen.push_back(bg); });
    net().ReportApplicationState(true);
    // Repeating a state is not reported. The observer hears changes only, and the first report of
    // true counts as one because the network starts out in the foreground.
    net().ReportApplicationState(true);
    net().ReportApplicationState(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

// --- Host bridge
// ----------------------------------------------------------------------------------

struct HostCase {
    const char* name;
    std::string object;
    std::string message;
    std::string payload;
    HostMessageResult result;
};

class HostMessages : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostMessages, OnlyListedMessagesOfWellFormedNamesArrive) {
    const HostCase& c = GetParam();
    Engine engine;
    GameObject* go = engine.scene().CreateGameObject("receiver");
    int calls = 0;
    HostBridge::Register(go, "Receiver", {{"Ping", [&](std::string_view) { ++calls; }}});
    std::string log;
    Log::SetCapture(&log);
    EXPECT_EQ(HostBridge::Send(c.object, c.message, c.payload), c.result);
    Log::SetCapture(nullptr);
    EXPECT_EQ(calls, c.result == HostMessageResult::Delivered ? 1 : 0);
    if (c.result != HostMessageResult::Delivered) {
        EXPECT_NE(log.find("Host message refused"), std::string::npos);
    }
    HostBridge::Unregister(go);
}

// Names are checked before they are looked up: the empty name and the one of 65 characters are not
// registered either, yet they give BadName and not UnknownObject. Payload cases use a valid
// receiver and message, so the payload alone decides them.
INSTANTIATE_TEST_SUITE_P(
    HostBridge, HostMessages,
    ::testing::Values(
        HostCase{"delivered", "Receiver", "Ping", "", HostMessageResult::Delivered},
        HostCase{"payload_text", "Receiver", "Ping", "{\"a\":1}", HostMessageResult::Delivered},
        HostCase{"unknown_object", "Other", "Ping", "", HostMessageResult::UnknownObject},
        HostCase{"unknown_message", "Receiver", "Pong", "", HostMessageResult::UnknownMessage},
        HostCase{"script_in_name", "Receiver", "Ping();rm", "", HostMessageResult::BadName},
        HostCase{"empty_name", "", "Ping", "", HostMessageResult::BadName},
        HostCase{"long_name", std::string(65, 'a'), "Ping", "", HostMessageResult::BadName},
        HostCase{"control_chars", "Receiver", "Ping", std::string("a\nb"),
                 HostMessageResult::BadPayload},
        HostCase{"huge_payload", "Receiver", "Ping", std::string(2000, 'x'),
                 HostMessageResult::BadPayload}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostBridge, ADestroyedReceiverGetsNothing) {
    Engine engine;
    GameObject* go = engine.scene().CreateGameObject("receiver");
    int calls = 0;
    HostBridge::Register(go, "Gone", {{"Ping", [&](std::string_view) { ++calls; }}});
    // There is no Unregister here on purpose: destroying the object and stepping a frame must be
    // enough to make its name unknown, or the handler would run for an object that is gone.
    engine.scene().Destroy(go);
    engine.Step(0.02f);
    EXPECT_EQ(HostBridge::Send("Gone", "Ping", ""), HostMessageResult::UnknownObject);
    // The C entry point takes null pointers. A null object name is answered like an empty one,
    // with BadName as an int.
    EXPECT_EQ(shopvale_send_host_message(nullptr, "Ping", nullptr),
              int(HostMessageResult::BadName));
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace sv

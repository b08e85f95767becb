// Set-up for the ad, offer and age-gate tests: the store fixture (money, the player's hands) plus
// the pause, sound, analytics and level managers, the ad service and the interstitial panel with
// its countdown panel, on a scripted ad network.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ads/analytics_manager.h"
#include "ads/interstitial_panel.h"
#include "ads/yan.h"
#include "core/game_manager.h"
#include "economy/level_object_manager.h"
#include "services/sounds_manager.h"
#include "platform/ads/ad_network.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_text.h"
#include "store_fixture.h"
#include "ui/close_button.h"

namespace shopvale::test {

// Builds the scene by hand in the order the components need: objects first, then their references,
// then start-up, all before the first frame. A test can therefore still change the level, the
// saved age or the fill rate before it calls StartAds.
class AdsTest : public StoreTest {
protected:
    static constexpr float kDt = 0.05f;

    AdsTest() {
        // The capture begins before the managers exist, so lines written during their start-up can
        // be checked too.
        sv::Log::SetCapture(&log);
        sv::AdNetworkSettings s;
        s.loadLatency = 0.5f;
        s.countdownSeconds = 5;
        s.interactive = true;  // the tests close the ads, as a player would
        engine.ads().Configure(s);

        sv::GameObject* managers = scene().CreateGameObject("AdManagers");
        managers->AddComponent<sv::AudioSource>();
        game = managers->AddComponent<GameManager>();
        sounds = managers->AddComponent<SoundsManager>();
        analytics = managers->AddComponent<AnalyticsManager>();
        levels = managers->AddComponent<LevelObjectManager>();
        yan = managers->AddComponent<YAN>();

        sv::GameObject* canvas = scene().CreateGameObject("InterstitialCanvas");
        panelObject = scene().CreateGameObject("CountdownPanel", canvas->transform());
        countdownText = panelObject->AddComponent<sv::UiText>();
        sv::GameObject* closeGo = scene().CreateGameObject("Close", panelObject->transform());
        closeUi = closeGo->AddComponent<sv::UiButton>();
        // The object is off while the CloseButton is added and comes back on after SetButton, so
        // the component first becomes active with its button already in place.
        closeGo->SetActive(false);
        closeButton = closeGo->AddComponent<CloseButton>();
        closeButton->SetButton(closeUi);
        closeGo->SetActive(true);
        hideButton = scene()
                         .CreateGameObject("Hide", panelObject->transform())
                         ->AddComponent<sv::UiButton>();
        showButton = scene()
                         .CreateGameObject("ShowAd", panelObject->transform())
                         ->AddComponent<sv::UiButton>();
        // The panel component sits on the canvas and not on the countdown object it controls.
        // Hiding that child therefore leaves the component active, and its timer can go on
        // counting.
        interstitialPanel = canvas->AddComponent<InterstitialPanel>();
        interstitialPanel->Configure(closeButton, hideButton, showButton, countdownText,
                                     panelObject);

        // Start-up is called by hand once everything is created and configured, with the
        // interstitial panel last, after the service and the managers it works with.
        for (SingletonMB* m : std::initializer_list<SingletonMB*>{game, sounds, analytics, levels,
                                                                  yan, interstitialPanel})
            m->InitializeStartup();
        hands = MakeHands("PlayerHands");
        money->SetPlayerHands(hands);
    }
    // Runs before the members are destroyed, so the logger lets go of `log` while the string is
    // still alive. What the engine logs as the base fixture is torn down no longer goes there.
    ~AdsTest() override { sv::Log::SetCapture(nullptr); }

    sv::AdNetwork& net() { return engine.ads(); }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.Step(kDt);
    }
    // Real seconds of frames (the engine clock's unscaled step is kDt each).
    void RunReal(double seconds) {
        // The microsecond taken off keeps rounding from costing an extra frame, so one second is
        // 20 steps. The loop ends because engine.Step moves the real-time clock forward even when
        // the game is paused.
        const double until = sv::Time::realtimeSinceStartup() + seconds - 1e-6;
        while (sv::Time::realtimeSinceStartup() < until) engine.Step(kDt);
    }
    // The first frames: the ad service starts and its first loads arrive.
    void StartAds() {
        Step();
        // One second is twice the load latency of 0.5, so requests made on the first frame have
        // been answered when this returns, by an ad or by a failure.
        RunReal(1);
    }
    bool Logged(const std::string& line) const { return log.find(line) != std::string::npos; }
    size_t CountLogged(const std::string& line) const {
        size_t n = 0;
        for (size_t p = log.find(line); p != std::string::npos; p = log.find(line, p + 1)) ++n;
        return n;
    }

    // Collects everything from construction on. A test that wants to judge only what follows
    // clears it first.
    std::string log;
    GameManager* game = nullptr;
    SoundsManager* sounds = nullptr;
    AnalyticsManager* analytics = nullptr;
    LevelObjectManager* levels = nullptr;
    YAN* yan = nullptr;
    InterstitialPanel* interstitialPanel = nullptr;
    sv::GameObject* panelObject = nullptr;
    sv::UiText* countdownText = nullptr;
    sv::UiButton* closeUi = nullptr;
    CloseButton* closeButton = nullptr;
    sv::UiButton* hideButton = nullptr;
    sv::UiButton* showButton = nullptr;
    TestHands* hands = nullptr;
};

}  // namespace shopvale::test

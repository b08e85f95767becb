/*
 * Turns messages from the hosting page into events, flag changes and game pauses. While the
 * component is enabled, a route table registered with the host bridge leads from a message name to
 * one member function. That function updates a static showing flag, raises its event and lastly
 * pauses or resumes the game, so listeners run before the pause state changes. Enabling also
 * compares the engine's scene load count with the last one noted and treats a difference as a new
 * scene.
 */
#include "ads/ya_games.h"

#include "core/game_manager.h"
#include "platform/ads/host_bridge.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace shopvale {

SV_REGISTER_COMPONENT(YaGames);

void YaGames::Awake() {
    transform()->SetParent(nullptr);
    gameObject()->SetName(kObjectName);
}

void YaGames::OnEnable() {
    using Route = sv::HostBridge::Route;
    // The fixed list of what a host may ask for; anything else never reaches this component.
    std::vector<Route> routes;
    auto add = [&](const char* name, void (YaGames::*method)()) {
        // The route captures `this`, so it must not outlive the component; OnDisable unregisters
        // it. The payload is ignored.
        routes.push_back({name, [this, method](std::string_view) { (this->*method)(); }});
    };
    add("RewardedVideoOpened", &YaGames::RewardedVideoOpened);
    add("RewardedVideoClosed", &YaGames::RewardedVideoClosed);
    add("RewardedVideoSuccess", &YaGames::RewardedVideoSuccess);
    add("RewardedVideoError", &YaGames::RewardedVideoError);
    add("InterstitialOpened", &YaGames::InterstitialOpened);
    add("InterstitialClosedSuccess", &YaGames::InterstitialClosedSuccess);
    add("InterstitialClosedFailed", &YaGames::InterstitialClosedFailed);
    add("InterstitialError", &YaGames::InterstitialError);
    sv::HostBridge::Register(this, kObjectName, std::move(routes));

    // The noted count is static, so re-enabling within one scene load does nothing: with 3 noted,
    // enabling at 3 is skipped, while 4 is noted and handled.
    if (sv::Engine* engine = sv::Engine::Current();
        engine && engine->sceneLoadCount() != lastSceneLoad_) {
        lastSceneLoad_ = engine->sceneLoadCount();
        OnSceneLoaded();
    }
}

void YaGames::OnDisable() {
    sv::HostBridge::Unregister(this);
}

void YaGames::OnSceneLoaded() {
    // The first load only uses up the flag and leaves the timer alone; later loads reach
    // ShowInterstitial.
    if (firstSceneLoad) {
        firstSceneLoad = false;
        return;
    }
    ShowInterstitial();
}

void YaGames::ShowInterstitial() {
    if (!AdShowing()) timerShowAd = 0;
}

void YaGames::ShowRewarded() {
    sv::Log::Info("Rewarded Ad Show");
}

void YaGames::Pause(bool pause) {
    // The second argument is the music switch, the inverse of the pause: Pause(true) calls
    // PauseGame(true, false).
    if (GameManager* game = GameManager::I()) game->PauseGame(pause, !pause);
}

void YaGames::RewardedVideoOpened() {
    OnRewardedVideoOpened.Invoke();
    RewardedShowing = true;
    Pause(true);
}

void YaGames::RewardedVideoClosed() {
    RewardedShowing = false;
    OnRewardedVideoClosed.Invoke();
    Pause(false);
}

void YaGames::RewardedVideoSuccess() {
    RewardedShowing = false;
    OnRewardedVideoSuccess.Invoke();
    Pause(false);
}

void YaGames::RewardedVideoError() {
    RewardedShowing = false;
    OnRewardedVideoError.Invoke();
    Pause(false);
}

void YaGames::InterstitialOpened() {
    InterstitialShowing = true;
    OnInterstitialOpened.Invoke();
    Pause(true);
}

void YaGames::InterstitialClosedSuccess() {
    InterstitialShowing = false;
    OnInterstitialClosedSuccess.Invoke();
    Pause(false);
}

void YaGames::InterstitialClosedFailed() {
    InterstitialShowing = false;
    OnInterstitialClosedFailed.Invoke();
    Pause(false);
}

void YaGames::InterstitialError() {
    InterstitialShowing = false;
    OnInterstitialError.Invoke();
    Pause(false);
}

}  // namespace shopvale

// YaGames: the message endpoint of a hosting environment that shows its own ads around the game
// (a web portal). The host addresses the object named "YaGames" through the host bridge
// (platform/ads/host_bridge.h) with one of these messages, no payload needed:
//
//   RewardedVideoOpened        RewardedShowing = true (after the event)   pause, music muted
//   RewardedVideoClosed / RewardedVideoSuccess / RewardedVideoError
//                              RewardedShowing = false                    resume, music on
//   InterstitialOpened         InterstitialShowing = true                 pause, music muted
//   InterstitialClosedSuccess / InterstitialClosedFailed / InterstitialError
//                              InterstitialShowing = false                resume, music on
//
// Each raises the event of the same name (On<message>); the flag changes before the event
// except for RewardedVideoOpened; the pause or resume comes last. Any other message is refused
// by the bridge and changes nothing. Nothing in the game calls this component.
#pragma once

#include <string>

#include "core/singleton.h"
#include "platform/event.h"
#include "platform/reflect.h"

namespace shopvale {

class YaGames : public Singleton<YaGames> {
    SV_COMPONENT(YaGames)
public:
    static constexpr const char* kObjectName = "YaGames";

    static void Reflect(sv::FieldTable<YaGames>& t) {}

    uint8_t Ticks() const override { return 0; }
    // Becomes a root object named "YaGames".
    void Awake() override;
    // Opens the message door and notes a new scene load.
    void OnEnable() override;
    void OnDisable() override;

    static bool AdShowing() { return InterstitialShowing || RewardedShowing; }
    // Restarts the host's ad timer unless an ad is showing.
    void ShowInterstitial();
    void ShowRewarded();
    void RequestLanguage() {}

    // The host's messages (also reachable through the bridge).
    void RewardedVideoOpened();
    void RewardedVideoClosed();
    void RewardedVideoSuccess();
    void RewardedVideoError();
    void InterstitialOpened();
    void InterstitialClosedSuccess();
    void InterstitialClosedFailed();
    void InterstitialError();

    sv::Event<> OnInterstitialOpened;
    sv::Event<> OnInterstitialClosedSuccess;
    sv::Event<> OnInterstitialClosedFailed;
    sv::Event<> OnInterstitialError;
    sv::Event<> OnRewardedVideoOpened;
    sv::Event<> OnRewardedVideoClosed;
    sv::Event<> OnRewardedVideoSuccess;
    sv::Event<> OnRewardedVideoError;
    static inline bool InterstitialShowing = false;
    static inline bool RewardedShowing = false;
    sv::Event<std::string> SwitchLangEvent;  // never raised
    static inline float timerShowAd = 0;
    static inline bool firstSceneLoad = true;

private:
    void OnSceneLoaded();
    static void Pause(bool pause);

    static inline uint32_t lastSceneLoad_ = 0;  // the engine's load count last noted
};

}  // namespace shopvale

// YAN: the game's single gateway to the advertising network. It holds at most one loaded ad of
// each kind (banner, interstitial, rewarded, app-open), asks for a new one whenever one has been
// used or thrown away, shows full-screen ads on request with the game paused around them, and
// passes the player's age and consent on. Panels call its operations and listen to its events;
// they never talk to the network.
//
//   onAdRewardedEvent           a rewarded ad granted its reward
//   onAdRewardedLoadedEvent     a rewarded ad finished loading
//   onAdShowFailedEvent         a rewarded ad was dismissed (rewarded or not): end the offer
//   onRewardedShowFailedEvent   a rewarded ad could not be shown: the offer may be tried again
//   onInterstitialAdShownEvent  an interstitial is on screen
//   onInterstitialClosedEvent   an interstitial was dismissed
//
// A watched rewarded ad reports its reward before its dismissal, so an offer grants on the first
// event and ends on the second; an early close raises only the second.
//
// While a full-screen ad is on screen the game stays paused (music muted); it resumes when the
// ad is dismissed or fails to show. Every request carries the age as decimal text ("0" while no
// age is known). Saved: _savedAge.
#pragma once

#include <memory>
#include <string>

#include "core/singleton.h"
#include "platform/ads/ad_network.h"
#include "platform/event.h"
#include "platform/reflect.h"
#include "ui/rewarded_video.h"

namespace shopvale {

class AgePanel;

class YAN : public Singleton<YAN, IRewardedVideo> {
    SV_COMPONENT(YAN)
public:
    static constexpr int kConsentAge = 13;
    static constexpr int kBannerMaxHeight = 60;
    static constexpr float kBannerWidthShare = 0.9f;

    // File fields: _savedAge (saved), appOpenAdUnitId, bannerAdUnitId, interstitialAdUnitId,
    // rewardedAdUnitId, agePanel.
    static void Reflect(sv::FieldTable<YAN>& t);

    uint8_t Ticks() const override { return 0; }
    // Loaders, the first requests, then the age: applied when saved, asked for otherwise.
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    bool RewardedAvailable() const override { return rewardedAd != nullptr; }
    bool InterstitialAvailable() const { return interstitial != nullptr; }
    // A full-screen ad is on screen right now.
    bool FullScreenAdShowing() const;

    void RequestInterstitial();
    void RequestRewardedAd();
    void RequestAppOpenAd();
    void RequestBanner();
    void ShowBanner(bool value);
    void ShowInterstitial();
    void ShowRewardedVideo() override;
    void ShowRewardedAd();
    void ShowAppOpenAd();
    void SetAge(int selectedAge);

    sv::AdRequestConfiguration CreateAdRequest(const std::string& adUnitId) const;
    sv::AdRequest CreateAdRequest() const;
    // 90 % of the safe area's short side, in density-independent pixels.
    int GetScreenWidthDp() const;
    // `message` becomes the new text, then "\n--------\n" and the old text; also logged.
    void DisplayMessage(const std::string& text);
    // Resumes the game with the music on.
    void EnableGame();

    // For controls to bind; no game code calls them.
    void HandleNoVideo();
    void HandleInterstitial();
    void HandleRewardedSuccessYG();
    void RemoveAllListeners() {}

    // Handlers that only log (nothing subscribes them).
    void HandleAdClicked();
    void HandleAdShown();
    void HandleImpression(const std::string& data);
    void HandleAdFailedToShow(const std::string& message);
    void HandleReturnedToApplication();
    void HandleAdLeftApplication();

    int SavedAge() const { return _savedAge; }
    const std::string& Message() const { return message; }
    sv::BannerAd* Banner() const { return banner.get(); }
    sv::FullScreenAd* Interstitial() const { return interstitial.get(); }
    sv::FullScreenAd* RewardedAd() const { return rewardedAd.get(); }
    sv::FullScreenAd* AppOpenAd() const { return appOpenAd.get(); }
    void SetAgePanel(AgePanel* panel) { agePanel = panel; }
    void SetAdUnits(std::string appOpen, std::string bannerId, std::string interstitialId,
                    std::string rewarded);

    sv::Event<AdEventArgs> onAdRewardedEvent;
    sv::Event<AdEventArgs> onAdRewardedLoadedEvent;
    sv::Event<AdEventArgs> onAdShowFailedEvent;
    sv::Event<AdEventArgs> onRewardedShowFailedEvent;
    sv::Event<AdEventArgs> onInterstitialAdShownEvent;
    sv::Event<AdEventArgs> onInterstitialClosedEvent;

    // The shelf panel's view of the rewarded video (IRewardedVideo).
    sv::Event<AdEventArgs>& AdRewardedEvent() override { return onAdRewardedEvent; }
    sv::Event<AdEventArgs>& AdShowFailedEvent() override { return onAdShowFailedEvent; }
    sv::Event<AdEventArgs>& RewardedShowFailedEvent() override { return onRewardedShowFailedEvent; }
    void SendShelfUpgradeAdEvent(int secondsSaved) override;

private:
    sv::AdNetwork* Network() const;
    void Pause();

    void HandleAppOpenLoaded(std::shared_ptr<sv::FullScreenAd> ad);
    void HandleInterstitialLoaded(std::shared_ptr<sv::FullScreenAd> ad);
    void HandleRewardedLoaded(std::shared_ptr<sv::FullScreenAd> ad);
    void HandleAdFailedToLoad(const std::string& message);
    void HandleBannerLoaded();
    void HandleAppStateChanged(bool inBackground);

    void HandleInterstitialAdShown();
    void HandleInterstitialAdDismissed();
    void HandleRewarded(sv::AdReward reward);
    void HandleRewardedAdDismissed();
    void HandleRewardedClicked() { Pause(); }
    // A tap on the banner: logged and sent to analytics (the network opens the page).
    void HandleBannerClicked();
    void HandleAppOpenDismissed();
    void Ignore() {}
    void IgnoreText(const std::string&) {}

    std::string message;
    std::shared_ptr<sv::AdLoader> appOpenAdLoader;
    std::shared_ptr<sv::FullScreenAd> appOpenAd;
    std::shared_ptr<sv::BannerAd> banner;
    std::shared_ptr<sv::AdLoader> rewardedAdLoader;
    std::shared_ptr<sv::FullScreenAd> rewardedAd;
    std::shared_ptr<sv::AdLoader> interstitialAdLoader;
    std::shared_ptr<sv::FullScreenAd> interstitial;
    int _savedAge = 0;
    std::string appOpenAdUnitId = "demo-app-open-0000";
    std::string bannerAdUnitId = "shopvale-banner-1001";
    std::string interstitialAdUnitId = "shopvale-interstitial-1002";
    std::string rewardedAdUnitId = "shopvale-rewarded-1003";
    AgePanel* agePanel = nullptr;

    // The ad objects whose show listeners are attached (attached once per object).
    std::weak_ptr<sv::FullScreenAd> listenedInterstitial_;
    std::weak_ptr<sv::FullScreenAd> listenedRewarded_;
    std::weak_ptr<sv::FullScreenAd> listenedAppOpen_;
    bool observing_ = false;
};

}  // namespace shopvale

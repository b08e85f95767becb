#include "ads/yan.h"

#include <algorithm>
#include <cmath>

#include "ads/age_panel.h"
#include "ads/analytics_manager.h"
#include "ads/interstitial_panel.h"
#include "core/game_manager.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/log.h"
#include "platform/ui/screen_metrics.h"

namespace shopvale {

SV_REGISTER_COMPONENT(YAN);

void YAN::Reflect(sv::FieldTable<YAN>& t) {
    t.Field("_savedAge", &YAN::_savedAge).Saved();
    t.Field("appOpenAdUnitId", &YAN::appOpenAdUnitId);
    t.Field("bannerAdUnitId", &YAN::bannerAdUnitId);
    t.Field("interstitialAdUnitId", &YAN::interstitialAdUnitId);
    t.Field("rewardedAdUnitId", &YAN::rewardedAdUnitId);
    t.Field("agePanel", &YAN::agePanel);
}

// The ids are read when a request is made, so a change affects later requests only; ads already
// loaded and a banner already created keep the old ones. Call it before Start to cover the first
// requests.
void YAN::SetAdUnits(std::string appOpen, std::string bannerId, std::string interstitialId,
                     std::string rewarded) {
    appOpenAdUnitId = std::move(appOpen);
    bannerAdUnitId = std::move(bannerId);
    interstitialAdUnitId = std::move(interstitialId);
    rewardedAdUnitId = std::move(rewarded);
}

// Looked up on each call instead of being stored, and null when no engine is current, so callers
// check the result. The engine owns the network.
sv::AdNetwork* YAN::Network() const {
    sv::Engine* engine = sv::Engine::Current();
    return engine ? &engine->ads() : nullptr;
}

bool YAN::FullScreenAdShowing() const {
    const sv::AdNetwork* net = Network();
    return net && net->showingAd() != nullptr;
}

void YAN::Pause() {
    // Pausing and music go in opposite directions here and in EnableGame. Without a game manager
    // the ad logic still runs and nothing is paused.
    if (GameManager* game = GameManager::I()) game->PauseGame(true, false);
}

void YAN::EnableGame() {
    if (GameManager* game = GameManager::I()) game->PauseGame(false, true);
}

// --- Start-up -----------------------------------------------------------------------------------

void YAN::Start() {
    sv::AdNetwork* net = Network();
    // Without a network the loaders stay null, which the request methods check before using them.
    if (!net) return;
    // Handlers go on before the first LoadAd below, so no load result can arrive unheard.
    appOpenAdLoader = net->CreateLoader(sv::AdKind::AppOpen);
    appOpenAdLoader->onAdLoaded.AddListener(this, &YAN::HandleAppOpenLoaded);
    appOpenAdLoader->onAdFailedToLoad.AddListener(this, &YAN::HandleAdFailedToLoad);
    interstitialAdLoader = net->CreateLoader(sv::AdKind::Interstitial);
    interstitialAdLoader->onAdLoaded.AddListener(this, &YAN::HandleInterstitialLoaded);
    interstitialAdLoader->onAdFailedToLoad.AddListener(this, &YAN::HandleAdFailedToLoad);
    rewardedAdLoader = net->CreateLoader(sv::AdKind::Rewarded);
    rewardedAdLoader->onAdLoaded.AddListener(this, &YAN::HandleRewardedLoaded);
    rewardedAdLoader->onAdFailedToLoad.AddListener(this, &YAN::HandleAdFailedToLoad);
    net->onAppStateChanged.AddListener(this, &YAN::HandleAppStateChanged);
    // Records that the app-state listener was added, so OnDestroy removes it only in that case.
    observing_ = true;

    RequestInterstitial();
    RequestRewardedAd();
    RequestBanner();
    ShowBanner(true);

    sv::Log::Info("Saved age: {}", _savedAge);
    // Zero stands for no age known. A saved age goes through SetAge again because the network and
    // analytics must be told in this session too.
    if (_savedAge != 0) {
        SetAge(_savedAge);
    } else if (agePanel) {
        agePanel->Show(true);
    }
}

void YAN::OnDestroy() {
    if (sv::AdNetwork* net = Network(); net && observing_)
        net->onAppStateChanged.RemoveListener(this, &YAN::HandleAppStateChanged);
    observing_ = false;
    // Nothing the network still holds may call back into this component.
    for (auto* ad : {&interstitial, &rewardedAd, &appOpenAd})
        if (*ad) (*ad)->Destroy();
    if (banner) banner->Destroy();
    for (auto* loader : {&appOpenAdLoader, &interstitialAdLoader, &rewardedAdLoader})
        if (*loader) {
            (*loader)->onAdLoaded.Clear();
            (*loader)->onAdFailedToLoad.Clear();
        }
}

void YAN::OnApplicationPause(bool paused) {
    sv::Log::Info("Application paused: {}", paused);
}

// --- Requests -----------------------------------------------------------------------------------

sv::AdRequestConfiguration YAN::CreateAdRequest(const std::string& adUnitId) const {
    return {adUnitId, sv::Format("{}", _savedAge)};
}

// No unit id here: the banner received its id when RequestBanner created it.
sv::AdRequest YAN::CreateAdRequest() const {
    return {sv::Format("{}", _savedAge)};
}

void YAN::RequestInterstitial() {
    if (!interstitialAdLoader) return;
    if (interstitial) {
        // One on screen finishes first; its dismissal asks for the next.
        if (interstitial->showing()) return;
        interstitial->Destroy();
    }
    interstitialAdLoader->LoadAd(CreateAdRequest(interstitialAdUnitId));
    DisplayMessage("Interstitial is requested");
}

void YAN::RequestRewardedAd() {
    // A held rewarded ad is kept, not replaced as an interstitial is. Whoever wants a fresh one
    // must clear the field first, as HandleRewarded and HandleRewardedAdDismissed do.
    if (rewardedAd || !rewardedAdLoader) return;
    DisplayMessage("RewardedAd is not ready yet");
    rewardedAdLoader->LoadAd(CreateAdRequest(rewardedAdUnitId));
    DisplayMessage("Rewarded Ad is requested");
}

void YAN::RequestAppOpenAd() {
    if (!appOpenAdLoader) return;
    if (appOpenAd) appOpenAd->Destroy();
    appOpenAdLoader->LoadAd(CreateAdRequest(appOpenAdUnitId));
    DisplayMessage("AppOpenAd is requested");
}

// --- Banner -------------------------------------------------------------------------------------

int YAN::GetScreenWidthDp() const {
    // Uses the short side, so turning the device does not swap the dimension measured. Both
    // conversions cut off fractions: a safe area of 1125 by 2436 gives 1012 pixels (from 1012.5),
    // and at 3 pixels per dp that becomes 337. Without a network the pixel count is returned
    // unconverted.
    const sv::SafeAreaRect safe = sv::Screen::safeArea();
    const int pixels = int(std::min(safe.width, safe.height) * kBannerWidthShare);
    sv::AdNetwork* net = Network();
    return net ? int(net->ConvertPixelsToDp(float(pixels))) : pixels;
}

void YAN::RequestBanner() {
    sv::AdNetwork* net = Network();
    if (!net) return;
    if (banner) banner->Destroy();
    const sv::AdSize size = sv::AdSize::InlineAdaptive(GetScreenWidthDp(), kBannerMaxHeight);
    banner = net->CreateBanner(bannerAdUnitId, size, sv::AdPosition::Bottom);
    banner->onAdLoaded.AddListener(this, &YAN::HandleBannerLoaded);
    banner->onAdFailedToLoad.AddListener(this, &YAN::IgnoreText);
    banner->onReturnedToApplication.AddListener(this, &YAN::Ignore);
    banner->onAdLeftApplication.AddListener(this, &YAN::Ignore);
    banner->onAdClicked.AddListener(this, &YAN::HandleBannerClicked);
    banner->onImpression.AddListener(this, &YAN::IgnoreText);
    banner->LoadAd(CreateAdRequest());
    DisplayMessage("Banner is requested");
}

void YAN::HandleBannerLoaded() {
    DisplayMessage("HandleAdLoaded event received");
    // Showing waits for this callback; RequestBanner itself only starts the load.
    if (banner) banner->Show();
}

void YAN::ShowBanner(bool value) {
    if (value) {
        RequestBanner();
        sv::Log::Info("Banner switched on");
    } else if (banner) {
        banner->Destroy();  // the field keeps the destroyed banner
    }
}

// --- Loaded and failed
// ----------------------------------------------------------------------------

void YAN::HandleAppOpenLoaded(std::shared_ptr<sv::FullScreenAd> ad) {
    DisplayMessage("HandleAdLoaded event received");
    appOpenAd = std::move(ad);
}

void YAN::HandleInterstitialLoaded(std::shared_ptr<sv::FullScreenAd> ad) {
    DisplayMessage("HandleAdLoaded event received");
    interstitial = std::move(ad);
}

void YAN::HandleRewardedLoaded(std::shared_ptr<sv::FullScreenAd> ad) {
    DisplayMessage("HandleAdLoaded event received");
    // Listeners run before the ad is stored, so during this event RewardedAvailable() does not yet
    // count the new ad.
    onAdRewardedLoadedEvent.Invoke({});
    rewardedAd = std::move(ad);
}

// A failure is recorded and not retried from here; a later request, such as the one
// ShowRewardedVideo makes when no ad is held, tries again.
void YAN::HandleAdFailedToLoad(const std::string& msg) {
    DisplayMessage("HandleAdFailedToLoad event received with message: " + msg);
}

// --- Interstitial
// ---------------------------------------------------------------------------------

void YAN::ShowInterstitial() {
    // A destroyed one still held (its replacement has not loaded) cannot be shown either.
    if (!interstitial || interstitial->destroyed()) {
        DisplayMessage("Interstitial is not ready yet");
        return;
    }
    // Showing the same object twice must not attach the handlers twice, or one dismissal would be
    // handled twice. The remembered pointer is weak so that it does not keep a used ad alive; once
    // expired it locks to null, which differs from the ad held here, and the handlers are
    // attached.
    if (listenedInterstitial_.lock() != interstitial) {
        listenedInterstitial_ = interstitial;
        interstitial->onAdShown.AddListener(this, &YAN::HandleInterstitialAdShown);
        interstitial->onAdFailedToShow.AddListener(this, &YAN::IgnoreText);
        // Without this a failed show would leave the game paused, since no dismissal follows an ad
        // that never appeared. The lambda drops the message text that EnableGame does not take.
        interstitial->onAdFailedToShow.AddListener([this](const std::string&) { EnableGame(); });
        interstitial->onAdDismissed.AddListener(this, &YAN::HandleInterstitialAdDismissed);
        interstitial->onAdClicked.AddListener(this, &YAN::Ignore);
        interstitial->onAdImpression.AddListener(this, &YAN::IgnoreText);
    }
    interstitial->Show();
    Pause();
}

void YAN::HandleInterstitialAdShown() {
    // The ad stays on screen until dismissed; the game stays paused under it.
    if (interstitial) interstitial->Destroy();
    // Cleared before the request because RequestInterstitial returns early while the held ad is
    // showing.
    interstitial.reset();
    RequestInterstitial();
    onInterstitialAdShownEvent.Invoke({});
}

void YAN::HandleInterstitialAdDismissed() {
    DisplayMessage("HandleAdDismissed event received");
    // The field may already hold the replacement requested when this ad appeared, so this block
    // drops only the ad whose listeners were attached. RequestInterstitial then deals with
    // whatever is still held.
    if (interstitial && !interstitial->showing() && interstitial == listenedInterstitial_.lock()) {
        interstitial->Destroy();
        interstitial.reset();
    }
    RequestInterstitial();
    EnableGame();
    onInterstitialClosedEvent.Invoke({});
}

// --- Rewarded
// -------------------------------------------------------------------------------------

void YAN::HandleBannerClicked() {
    DisplayMessage("HandleAdClicked event received");
    AnalyticsManager::SendBannerClickEvent(bannerAdUnitId);
}

void YAN::ShowRewardedVideo() {
    if (rewardedAd) {
        ShowRewardedAd();
        return;
    }
    // This call only starts a load. HandleRewardedLoaded stores the ad without showing it, so the
    // player has to ask again.
    RequestRewardedAd();
    sv::Log::Info("Rewarded video asked for before one has loaded");
}

void YAN::ShowRewardedAd() {
    if (!rewardedAd || rewardedAd->destroyed()) {
        DisplayMessage("RewardedAd is not ready yet");
        return;
    }
    if (listenedRewarded_.lock() != rewardedAd) {
        listenedRewarded_ = rewardedAd;
        rewardedAd->onAdClicked.AddListener(this, &YAN::HandleRewardedClicked);
        rewardedAd->onAdShown.AddListener(this, &YAN::Ignore);
        rewardedAd->onAdFailedToShow.AddListener([this](const std::string&) {
            EnableGame();
            onRewardedShowFailedEvent.Invoke({});
        });
        rewardedAd->onAdImpression.AddListener(this, &YAN::IgnoreText);
        rewardedAd->onAdDismissed.AddListener(this, &YAN::HandleRewardedAdDismissed);
        rewardedAd->onAdRewarded.AddListener(this, &YAN::HandleRewarded);
    }
    rewardedAd->Show();
    Pause();
}

void YAN::HandleRewarded(sv::AdReward reward) {
    DisplayMessage(sv::Format("HandleRewarded event received: amout = {}, type = {}", reward.amount,
                              reward.type));
    if (rewardedAd) rewardedAd->Destroy();  // one on screen still reports its dismissal
    // Cleared before the event and the request: RequestRewardedAd does nothing while an ad is
    // held. The game is not resumed here, as the dismissal that follows does that.
    rewardedAd.reset();
    onAdRewardedEvent.Invoke({});
    RequestRewardedAd();
    if (InterstitialPanel* panel = InterstitialPanel::I()) panel->SetAdTimer(0);
}

void YAN::HandleRewardedAdDismissed() {
    DisplayMessage("HandleAdDismissed event received");
    onAdShowFailedEvent.Invoke({});
    // After an early close the field still holds the dismissed ad, which is dropped here. After a
    // reward it is empty or holds the replacement; that one is not the listened ad, so it stays,
    // and the request below returns at once.
    if (rewardedAd && rewardedAd == listenedRewarded_.lock()) {
        rewardedAd->Destroy();
        rewardedAd.reset();
    }
    EnableGame();
    RequestRewardedAd();
}

// --- App-open
// -------------------------------------------------------------------------------------

void YAN::HandleAppStateChanged(bool inBackground) {
    // The network reports both directions of the change; only a return to the foreground with an
    // ad held leads to a show.
    if (appOpenAd && !inBackground) ShowAppOpenAd();
}

void YAN::ShowAppOpenAd() {
    if (!appOpenAd || appOpenAd->destroyed()) {
        DisplayMessage("AppOpenAd is not ready yet");
        return;
    }
    if (listenedAppOpen_.lock() != appOpenAd) {
        listenedAppOpen_ = appOpenAd;
        appOpenAd->onAdDismissed.AddListener(this, &YAN::HandleAppOpenDismissed);
        appOpenAd->onAdShown.AddListener(this, &YAN::Ignore);
        appOpenAd->onAdClicked.AddListener(this, &YAN::Ignore);
        appOpenAd->onAdFailedToShow.AddListener(this, &YAN::IgnoreText);
        appOpenAd->onAdImpression.AddListener(this, &YAN::IgnoreText);
    }
    appOpenAd->Show();
}

void YAN::HandleAppOpenDismissed() {
    DisplayMessage("HandleAdDismissed event received");
    if (appOpenAd) appOpenAd->Destroy();
    appOpenAd.reset();
}

// --- Age and consent
// ------------------------------------------------------------------------------

void YAN::SetAge(int selectedAge) {
    // Stored first, so requests made from now on carry the new age.
    _savedAge = selectedAge;
    sv::AdNetwork* net = Network();
    // The limit itself counts as old enough: 12 marks the user as restricted and returns before
    // any consent is given, while 13 gives consent to analytics and the network.
    if (selectedAge < kConsentAge) {
        if (net) net->SetAgeRestrictedUser(true);
        return;
    }
    if (AnalyticsManager* analytics = AnalyticsManager::I()) analytics->GiveConsent(true);
    if (net) net->SetUserConsent(true);
}

// --- Resuming and diagnostics
// ---------------------------------------------------------------------

void YAN::HandleNoVideo() {
    EnableGame();
}

void YAN::HandleInterstitial() {
    // The event goes out before the resume, so listeners run while the game is still paused;
    // HandleRewardedSuccessYG keeps the same order. Neither touches a held ad.
    onInterstitialAdShownEvent.Invoke({});
    EnableGame();
}

void YAN::HandleRewardedSuccessYG() {
    onAdRewardedEvent.Invoke({});
    EnableGame();
}

void YAN::DisplayMessage(const std::string& text) {
    // The first text stands alone, so the oldest entry has no separator after it. Newer texts go
    // in front: "A" then "B" reads B, the dashes, A.
    if (message.empty()) {
        message = text;
    } else {
        message = text + "\n--------\n" + message;
    }
    sv::Log::Info("{}", text);
}

void YAN::HandleAdClicked() {
    sv::Log::Info("HandleAdClicked event received");
}
void YAN::HandleAdShown() {
    sv::Log::Info("HandleAdShown event received");
}
void YAN::HandleImpression(const std::string& data) {
    // Empty data is logged as the word null, so the line shows that nothing came with the event.
    sv::Log::Info("HandleImpression event received with data: {}",
                  data.empty() ? std::string("null") : data);
}
void YAN::HandleAdFailedToShow(const std::string& msg) {
    sv::Log::Info("HandleAdFailedToShow event received with message: {}", msg);
}
void YAN::HandleReturnedToApplication() {
    sv::Log::Info("HandleReturnedToApplication event received");
}
void YAN::HandleAdLeftApplication() {
    sv::Log::Info("HandleAdLeftApplication event received");
}

void YAN::SendShelfUpgradeAdEvent(int secondsSaved) {
    AnalyticsManager::SendShelfUpgradeAdEvent(secondsSaved);
}

}  // namespace shopvale

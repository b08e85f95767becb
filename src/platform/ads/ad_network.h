// AdNetwork: the simulated advertising network behind the game's ad service. It offers what a
// mobile advertising SDK offers, and its behaviour is set by AdNetworkSettings so tests (and the
// window) can script every path: fill, latency, load and show failures, early close, reward.
//
// Sections: 1. requests and sizes  2. settings  3. full-screen ads  4. loaders  5. banner
//           6. the network (switches, observer, conversion, the frame)
//
// Timing: every answer comes later, on the main thread, in the network's BeforeUpdate (before
// the components' Update). A load is answered `loadLatency` real seconds after it was asked for;
// a Show is answered (shown or failed to show) at the next BeforeUpdate. Real time is used
// throughout, so a paused game (time scale 0.01) does not slow the ads down.
//
// A full-screen ad runs as an overlay with a countdown of `countdownSeconds`. Closing it before
// the countdown ends dismisses it without a reward; a rewarded ad raises onAdRewarded when the
// countdown runs out, before the dismissal. In the window the player closes the overlay with its
// close button; without a viewer (`interactive` false, headless runs) the ad closes itself when
// its countdown ends, as if watched to the end.
//
// Lifetime: ads, loaders and banners are shared objects; the game keeps a shared_ptr for as long
// as it wants to talk to them. Destroy() retires one for good and destroying it again does
// nothing. A destroyed ad raises no more events, except one on screen: like a native ad view it
// stays until the viewer closes it, still grants its reward and reports its dismissal, and goes
// after that. When the scene unloads, every object the network made is retired at once (an ad on
// screen too), so no event reaches a listener of a scene that has gone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/event.h"

namespace sv {

class AdNetwork;

// ---------------------------------------------------------------------------------------------
// 1. Requests and sizes
// ---------------------------------------------------------------------------------------------

enum class AdKind : uint8_t { Interstitial = 0, Rewarded = 1, AppOpen = 2, Banner = 3 };
const char* AdKindName(AdKind kind);

// What a full-screen load asks for: the ad unit and the user's age as decimal text ("0": unknown).
struct AdRequestConfiguration {
    std::string adUnitId;
    std::string age;
};

// A banner's load request (its unit id was given when it was made).
struct AdRequest {
    std::string age;
    std::string language;  // the app's language (a locale code such as "de"); "" = English
};

// Banner size in density-independent pixels.
struct AdSize {
    int width = 0;
    int height = 0;
    // An inline adaptive banner: the given width, a height that follows it (about a sixth of the
    // width), never above maxHeight nor below 32 (or maxHeight when that is smaller).
    static AdSize InlineAdaptive(int widthDp, int maxHeightDp);
};

enum class AdPosition : uint8_t { Bottom = 0, Top = 1 };

struct AdReward {
    int amount = 0;
    std::string type;
};

// ---------------------------------------------------------------------------------------------
// 2. Settings
// ---------------------------------------------------------------------------------------------

struct AdNetworkSettings {
    float fillRate = 1;          // share of loads that deliver an ad [0..1]; 1 = always, 0 = never
    float loadLatency = 0.5f;    // real seconds from a load request to its answer [>= 0]
    bool failLoads = false;      // every load fails (a network error)
    bool failShows = false;      // every show fails
    float loadFailureRate = 0;   // share of loads that fail with a network error [0..1]
    float showFailureRate = 0;   // share of shows that fail [0..1]
    float countdownSeconds = 5;  // a full-screen ad's running time, real seconds [>= 0]
    int rewardAmount = 1;        // what a completed rewarded ad grants
    std::string rewardType = "reward";
    float density = 2;  // screen pixels per density-independent pixel [> 0]
    // Ad units the network knows; a load for any other fails. Empty: every non-empty id.
    std::vector<std::string> adUnits;
    bool interactive = false;   // a player closes the overlay (window); false: it closes itself
    size_t maxRequestLog = 64;  // requests kept for requestLog()
};

// Messages the failures carry (the game only logs them).
inline constexpr const char* kAdNoFillMessage = "No fill";
inline constexpr const char* kAdNetworkErrorMessage = "Network error";
inline constexpr const char* kAdUnknownUnitMessage = "Unknown ad unit";
inline constexpr const char* kAdShowFailedMessage = "The ad could not be shown";
inline constexpr const char* kAdAlreadyUsedMessage = "The ad has already been shown";
inline constexpr const char* kAdBusyMessage = "Another ad is on screen";

// ---------------------------------------------------------------------------------------------
// 3. Full-screen ads (interstitial, rewarded, app-open)
// ---------------------------------------------------------------------------------------------

class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    enum class State : uint8_t { Ready, Starting, Showing, Used, Destroyed };

    FullScreenAd(AdNetwork* network, AdKind kind, std::string adUnitId);

    AdKind kind() const { return kind_; }
    const std::string& adUnitId() const { return adUnitId_; }
    State state() const { return state_; }
    // Destroy() was called (an ad on screen finishes first; state() says when it is gone).
    bool destroyed() const { return destroyCalled_; }
    bool showing() const { return state_ == State::Showing; }
    bool rewardGranted() const { return rewarded_; }
    // Real seconds left on the countdown while showing (0 once it ran out).
    float remaining() const;

    // Asks for the overlay. Answered at the next BeforeUpdate: onAdShown (then onAdImpression),
    // or onAdFailedToShow. A destroyed ad ignores it.
    void Show();
    // Retires the ad (see the file comment; one on screen goes once closed). Harmless twice.
    void Destroy();

    // The overlay's controls (the window, and tests as a scripted viewer).
    void Close();  // the close button: dismissed, with the reward only if the countdown ended
    void Click();  // a tap on the ad's content

    Event<> onAdClicked;
    Event<> onAdShown;
    Event<const std::string&> onAdFailedToShow;
    Event<const std::string&> onAdImpression;  // impression data (a small JSON text)
    Event<> onAdDismissed;
    Event<AdReward> onAdRewarded;  // rewarded ads only

private:
    friend class AdNetwork;
    void Clear();
    void Retire();

    AdNetwork* network_;
    AdKind kind_;
    std::string adUnitId_;
    State state_ = State::Ready;
    double shownAt_ = 0;
    bool rewarded_ = false;
    bool showFailPending_ = false;
    bool destroyCalled_ = false;
};

// ---------------------------------------------------------------------------------------------
// 4. Loaders
// ---------------------------------------------------------------------------------------------

class AdLoader {
public:
    AdLoader(AdNetwork* network, AdKind kind) : network_(network), kind_(kind) {}
    AdKind kind() const { return kind_; }

    // Asks for one ad; answered `loadLatency` later with onAdLoaded or onAdFailedToLoad. Several
    // loads may be under way at once; each is answered.
    void LoadAd(const AdRequestConfiguration& request);

    Event<std::shared_ptr<FullScreenAd>> onAdLoaded;
    Event<const std::string&> onAdFailedToLoad;

private:
    friend class AdNetwork;
    AdNetwork* network_;
    AdKind kind_;
};

// ---------------------------------------------------------------------------------------------
// 5. Banner — a strip at the bottom (or top) of the safe area while loaded and shown.
// ---------------------------------------------------------------------------------------------

class BannerAd {
public:
    BannerAd(AdNetwork* network, std::string adUnitId, AdSize size, AdPosition position);

    const std::string& adUnitId() const { return adUnitId_; }
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    bool loaded() const { return loaded_; }
    bool destroyed() const { return destroyed_; }
    // On screen: loaded, shown and not destroyed.
    bool visible() const { return loaded_ && shown_ && !destroyed_; }

    // Loads (again); answered like a full-screen load. A destroyed banner ignores it.
    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    void Destroy();  // harmless when already destroyed
    // A tap on the strip: clicked, the network opens the advertiser's page (the simulated one:
    // a log line and a short notice on screen), then left the application.
    void Click();
    // The advertiser's line, in the language of the last load request (English or German).
    const char* CreativeText() const;

    Event<> onAdLoaded;
    Event<const std::string&> onAdFailedToLoad;
    Event<> onReturnedToApplication;
    Event<> onAdLeftApplication;
    Event<> onAdClicked;
    Event<const std::string&> onImpression;

private:
    friend class AdNetwork;
    void Clear();

    AdNetwork* network_;
    std::string adUnitId_;
    AdSize size_;
    AdPosition position_;
    bool loaded_ = false;
    bool shown_ = false;
    bool destroyed_ = false;
    bool impressionSent_ = false;
    std::string language_;
};

// ---------------------------------------------------------------------------------------------
// 6. The network
// ---------------------------------------------------------------------------------------------

class AdNetwork final : public EngineSystem {
public:
    struct LoggedRequest {
        AdKind kind;
        std::string adUnitId;
        std::string age;
        bool ageRestricted;  // the switches as they were at the request
        bool userConsent;
    };

    AdNetwork();
    ~AdNetwork() override;

    void Configure(AdNetworkSettings settings);
    const AdNetworkSettings& settings() const { return settings_; }
    AdNetworkSettings& mutableSettings() { return settings_; }

    std::shared_ptr<AdLoader> CreateLoader(AdKind kind);  // Interstitial, Rewarded or AppOpen
    std::shared_ptr<BannerAd> CreateBanner(const std::string& adUnitId, AdSize size,
                                           AdPosition position);

    // The two global switches. Requests carry them (requestLog()).
    void SetAgeRestrictedUser(bool on) { ageRestricted_ = on; }
    void SetUserConsent(bool on) { userConsent_ = on; }
    bool ageRestrictedUser() const { return ageRestricted_; }
    bool userConsent() const { return userConsent_; }

    // The application-state observer: raised with true when the application went to the
    // background, false when it came back. The program reports the changes.
    Event<bool> onAppStateChanged;
    void ReportApplicationState(bool inBackground);
    bool inBackground() const { return inBackground_; }

    // Screen pixels to density-independent pixels (pixels / density).
    float ConvertPixelsToDp(float pixels) const;

    // What is on screen: the showing full-screen ad (at most one) and the visible banner.
    FullScreenAd* showingAd() const;
    BannerAd* visibleBanner() const;

    // The advertiser's pages opened by banner clicks, and whether the short "opened" notice is
    // still up (real seconds; the window draws it).
    static constexpr double kOpenedNoticeSeconds = 2;
    uint64_t pagesOpened() const { return pagesOpened_; }
    bool openedNoticeShowing() const;

    // Every load asked for, oldest first (the last maxRequestLog of them).
    const std::vector<LoggedRequest>& requestLog() const { return requests_; }
    size_t pendingLoads() const { return pending_.size(); }
    uint64_t loadsRequested() const { return loadsRequested_; }

    void BeforeUpdate() override;
    void OnSceneUnloading(Scene& scene) override { DestroyAll(); }
    // Retires every ad, loader answer and banner the network made.
    void DestroyAll();

private:
    friend class FullScreenAd;
    friend class AdLoader;
    friend class BannerAd;

    struct PendingLoad {
        double answerAt = 0;
        AdKind kind = AdKind::Interstitial;
        std::string adUnitId;
        std::weak_ptr<AdLoader> loader;
        std::weak_ptr<BannerAd> banner;
    };

    void QueueLoad(AdKind kind, const std::string& adUnitId, const std::string& age,
                   std::weak_ptr<AdLoader> loader, std::weak_ptr<BannerAd> banner);
    // Empty when the load is filled; otherwise the failure message.
    const char* LoadOutcome(const std::string& adUnitId) const;
    void AnswerLoads(double now);
    void AnswerShows(double now);
    void RunShowing(double now);
    void Retire(FullScreenAd& ad);
    double Now() const;

    AdNetworkSettings settings_;
    std::vector<PendingLoad> pending_;
    std::vector<PendingLoad> answering_;
    std::vector<std::weak_ptr<FullScreenAd>> ads_;  // every ad made and not yet retired
    std::vector<std::weak_ptr<BannerAd>> banners_;
    std::vector<std::weak_ptr<AdLoader>> loaders_;
    std::shared_ptr<FullScreenAd> showing_;  // kept alive while on screen
    std::vector<LoggedRequest> requests_;
    bool ageRestricted_ = false;
    bool userConsent_ = false;
    bool inBackground_ = false;
    uint64_t loadsRequested_ = 0;
    uint64_t pagesOpened_ = 0;
    double openedNoticeUntil_ = -1;
};

}  // namespace sv

#include "platform/ads/ad_network.h"

#include <algorithm>
#include <cmath>

#include "platform/format.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"

namespace sv {

const char* AdKindName(AdKind kind) {
    switch (kind) {
        case AdKind::Interstitial:
            return "interstitial";
        case AdKind::Rewarded:
            return "rewarded";
        case AdKind::AppOpen:
            return "app-open";
        case AdKind::Banner:
            return "banner";
    }
    return "ad";
}

// The height is a sixth of the width, raised to 32 and then cut to the cap, so the cap wins. A
// width of 320 gives 53, or 50 under a cap of 50; a width of 120 gives 20, raised to 32. Negative
// inputs count as 0.
AdSize AdSize::InlineAdaptive(int widthDp, int maxHeightDp) {
    AdSize s;
    s.width = std::max(0, widthDp);
    const int cap = std::max(0, maxHeightDp);
    const int wanted = int(std::lround(double(s.width) / 6.0));
    s.height = std::min(cap, std::max(32, wanted));
    return s;
}

// ---------------------------------------------------------------------------------------------
// FullScreenAd
// ---------------------------------------------------------------------------------------------

FullScreenAd::FullScreenAd(AdNetwork* network, AdKind kind, std::string adUnitId)
    : network_(network), kind_(kind), adUnitId_(std::move(adUnitId)) {}

// Derived from the clock on each call, with no counter to maintain: with a 5 s countdown, an ad
// shown at 100.0 has 1.5 s left at 103.5.
float FullScreenAd::remaining() const {
    if (state_ != State::Showing || !network_) return 0;
    const double left = double(network_->settings_.countdownSeconds) - (network_->Now() - shownAt_);
    return left > 0 ? float(left) : 0.0f;
}

// Only a Ready ad moves to Starting, so a repeated call while it is starting or showing does
// nothing.
void FullScreenAd::Show() {
    if (destroyCalled_) return;
    if (state_ == State::Ready) {
        state_ = State::Starting;
    } else if (state_ == State::Used) {
        showFailPending_ = true;  // an ad runs once; the failure is answered with the others
    }
}

void FullScreenAd::Destroy() {
    if (destroyCalled_) return;
    destroyCalled_ = true;
    if (state_ == State::Showing) return;  // finishes on screen first (Close retires it)
    Retire();
}

// Guarded by the state and not by destroyCalled_, because Destroy sets that flag before it gets
// here and, for an ad on screen, long before.
void FullScreenAd::Retire() {
    if (state_ == State::Destroyed) return;
    destroyCalled_ = true;
    state_ = State::Destroyed;
    Clear();
    if (network_) network_->Retire(*this);
}

void FullScreenAd::Close() {
    if (state_ != State::Showing || !network_) return;
    // The network's reference may be the last one; keep this object alive for the events.
    auto self = weak_from_this().lock();
    const bool countdownOver = remaining() <= 0;
    if (countdownOver && kind_ == AdKind::Rewarded && !rewarded_) {
        // The countdown ran out this very frame: the reward comes before the dismissal.
        rewarded_ = true;
        onAdRewarded.Invoke(
            AdReward{network_->settings_.rewardAmount, network_->settings_.rewardType});
        if (state_ != State::Showing) return;  // the scene went meanwhile
    }
    // The state and the network's slot are released before the event, so a dismissal listener
    // already sees the screen as free and can destroy this ad at once.
    state_ = State::Used;
    if (network_->showing_.get() == this) network_->showing_.reset();
    onAdDismissed.Invoke();
    // Completes a Destroy that was held back while the ad was on screen. If a dismissal listener
    // has already retired the ad, the call returns early.
    if (destroyCalled_) Retire();
}

void FullScreenAd::Click() {
    if (state_ != State::Showing) return;
    onAdClicked.Invoke();
}

void FullScreenAd::Clear() {
    onAdClicked.Clear();
    onAdShown.Clear();
    onAdFailedToShow.Clear();
    onAdImpression.Clear();
    onAdDismissed.Clear();
    onAdRewarded.Clear();
}

// ---------------------------------------------------------------------------------------------
// AdLoader
// ---------------------------------------------------------------------------------------------

void AdLoader::LoadAd(const AdRequestConfiguration& request) {
    if (!network_) return;
    // The queue needs a weak reference but only `this` is at hand, so the owning pointer is looked
    // up in the network's list. A loader that is not listed there leaves `self` empty, and its
    // answer is dropped.
    std::weak_ptr<AdLoader> self;
    for (auto& l : network_->loaders_)
        if (auto live = l.lock(); live.get() == this) self = live;
    network_->QueueLoad(kind_, request.adUnitId, request.age, self, {});
}

// ---------------------------------------------------------------------------------------------
// BannerAd
// ---------------------------------------------------------------------------------------------

BannerAd::BannerAd(AdNetwork* network, std::string adUnitId, AdSize size, AdPosition position)
    : network_(network), adUnitId_(std::move(adUnitId)), size_(size), position_(position) {}

const char* BannerAd::CreativeText() const {
    if (language_ == "de") return "Frische Angebote in deiner Nähe - tippen für mehr";
    return "Fresh deals near you - tap to learn more";
}

void BannerAd::LoadAd(const AdRequest& request) {
    if (destroyed_ || !network_) return;
    language_ = request.language;
    std::weak_ptr<BannerAd> self;
    for (auto& b : network_->banners_)
        if (auto live = b.lock(); live.get() == this) self = live;
    network_->QueueLoad(AdKind::Banner, adUnitId_, request.age, {}, self);
}

// May be called before the load is answered; visible() is then false and AnswerLoads sends the
// impression when the banner arrives. impressionSent_ keeps it to one per banner, however often it
// is hidden, shown or reloaded.
void BannerAd::Show() {
    if (destroyed_) return;
    shown_ = true;
    if (visible() && !impressionSent_) {
        impressionSent_ = true;
        onImpression.Invoke(Format(R"({{"adUnitId":"{}","format":"banner"}})", adUnitId_));
    }
}

void BannerAd::Hide() {
    shown_ = false;
}

void BannerAd::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    shown_ = false;
    Clear();
}

void BannerAd::Click() {
    if (!visible()) return;
    onAdClicked.Invoke();
    if (network_) {
        ++network_->pagesOpened_;
        network_->openedNoticeUntil_ = network_->Now() + AdNetwork::kOpenedNoticeSeconds;
        Log::Info("Ad network: opened the advertiser's page of banner {}", adUnitId_);
    }
    if (!destroyed_) onAdLeftApplication.Invoke();
}

void BannerAd::Clear() {
    onAdLoaded.Clear();
    onAdFailedToLoad.Clear();
    onReturnedToApplication.Clear();
    onAdLeftApplication.Clear();
    onAdClicked.Clear();
    onImpression.Clear();
}

// ---------------------------------------------------------------------------------------------
// AdNetwork
// ---------------------------------------------------------------------------------------------

AdNetwork::AdNetwork() {
    pending_.reserve(16);
    answering_.reserve(16);
    requests_.reserve(settings_.maxRequestLog);
}

AdNetwork::~AdNetwork() {
    DestroyAll();
    // Objects the game still holds must not call back into a network that is gone.
    for (auto& w : ads_)
        if (auto ad = w.lock()) ad->network_ = nullptr;
    for (auto& w : banners_)
        if (auto b = w.lock()) b->network_ = nullptr;
    // DestroyAll leaves loaders listed, so the ones the game still holds are reached here; their
    // LoadAd then returns at once.
    for (auto& w : loaders_)
        if (auto l = w.lock()) l->network_ = nullptr;
}

void AdNetwork::Configure(AdNetworkSettings settings) {
    settings_ = std::move(settings);
    settings_.fillRate =
        std::isfinite(settings_.fillRate) ? std::clamp(settings_.fillRate, 0.0f, 1.0f) : 1.0f;
    for (float* rate : {&settings_.loadFailureRate, &settings_.showFailureRate})
        *rate = std::isfinite(*rate) ? std::clamp(*rate, 0.0f, 1.0f) : 0.0f;
    if (!(settings_.loadLatency >= 0) || !std::isfinite(settings_.loadLatency))
        settings_.loadLatency = 0;
    if (!(settings_.countdownSeconds >= 0) || !std::isfinite(settings_.countdownSeconds))
        settings_.countdownSeconds = 0;
    if (!(settings_.density > 0) || !std::isfinite(settings_.density)) settings_.density = 1;
}

std::shared_ptr<AdLoader> AdNetwork::CreateLoader(AdKind kind) {
    if (kind == AdKind::Banner) kind = AdKind::Interstitial;  // banners are made with CreateBanner
    auto loader = std::make_shared<AdLoader>(this, kind);
    // Expired entries are swept out whenever a new one is made, which keeps the list from growing
    // with dropped loaders.
    std::erase_if(loaders_, [](const std::weak_ptr<AdLoader>& w) { return w.expired(); });
    loaders_.push_back(loader);
    return loader;
}

std::shared_ptr<BannerAd> AdNetwork::CreateBanner(const std::string& adUnitId, AdSize size,
                                                  AdPosition position) {
    auto banner = std::make_shared<BannerAd>(this, adUnitId, size, position);
    std::erase_if(banners_, [](const std::weak_ptr<BannerAd>& w) { return w.expired(); });
    banners_.push_back(banner);
    return banner;
}

void AdNetwork::ReportApplicationState(bool inBackground) {
    if (inBackground == inBackground_) return;
    inBackground_ = inBackground;
    onAppStateChanged.Invoke(inBackground);
}

float AdNetwork::ConvertPixelsToDp(float pixels) const {
    return pixels / settings_.density;
}

FullScreenAd* AdNetwork::showingAd() const {
    return showing_ && showing_->showing() ? showing_.get() : nullptr;
}

BannerAd* AdNetwork::visibleBanner() const {
    // The most recently made visible banner is the one on top.
    for (size_t i = banners_.size(); i-- > 0;)
        if (auto b = banners_[i].lock(); b && b->visible()) return b.get();
    return nullptr;
}

bool AdNetwork::openedNoticeShowing() const {
    return Now() < openedNoticeUntil_;
}

double AdNetwork::Now() const {
    return Time::realtimeSinceStartup();
}

// Logs the request with the switches as they stand now, dropping the oldest entry when the log is
// full; a maxRequestLog of 0 turns logging off. The answer falls due at a fixed time: asked at
// 12.0 with a latency of 0.5, it is ready from 12.5. The weak references do not keep a loader or
// banner alive while it waits.
void AdNetwork::QueueLoad(AdKind kind, const std::string& adUnitId, const std::string& age,
                          std::weak_ptr<AdLoader> loader, std::weak_ptr<BannerAd> banner) {
    ++loadsRequested_;
    if (settings_.maxRequestLog > 0) {
        if (requests_.size() >= settings_.maxRequestLog) requests_.erase(requests_.begin());
        requests_.push_back({kind, adUnitId, age, ageRestricted_, userConsent_});
    }
    PendingLoad p;
    p.answerAt = Now() + settings_.loadLatency;
    p.kind = kind;
    p.adUnitId = adUnitId;
    p.loader = std::move(loader);
    p.banner = std::move(banner);
    pending_.push_back(std::move(p));
}

// A failure that happens at `rate`: never at 0, always at 1, else by the random source (so a
// seeded run fails the same loads every time, and a run without failures draws nothing).
static bool Happens(float rate) {
    if (rate <= 0) return false;
    if (rate >= 1) return true;
    return Random::Value() < rate;
}

const char* AdNetwork::LoadOutcome(const std::string& adUnitId) const {
    if (settings_.failLoads || Happens(settings_.loadFailureRate)) return kAdNetworkErrorMessage;
    const bool known = settings_.adUnits.empty()
                           ? !adUnitId.empty()
                           : std::find(settings_.adUnits.begin(), settings_.adUnits.end(),
                                       adUnitId) != settings_.adUnits.end();
    if (!known) return kAdUnknownUnitMessage;
    if (settings_.fillRate >= 1) return nullptr;
    if (settings_.fillRate <= 0) return kAdNoFillMessage;
    return Random::Value() < settings_.fillRate ? nullptr : kAdNoFillMessage;
}

// The order lets one frame carry an ad through several steps: a load listener that calls Show at
// once gets its ad on screen in the same call, and a countdown of 0 ends there too.
void AdNetwork::BeforeUpdate() {
    const double now = Now();
    AnswerLoads(now);
    AnswerShows(now);
    RunShowing(now);
}

void AdNetwork::AnswerLoads(double now) {
    if (pending_.empty()) return;
    // Answers may ask for new loads; those wait for a later frame.
    answering_.clear();
    // Due entries move out in request order. The index stays put after an erase because the next
    // entry has slid into its place.
    for (size_t i = 0; i < pending_.size();) {
        if (pending_[i].answerAt <= now) {
            answering_.push_back(std::move(pending_[i]));
            pending_.erase(pending_.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    for (PendingLoad& p : answering_) {
        // Decided when the answer is due, so settings changed after the request still count.
        const char* failure = LoadOutcome(p.adUnitId);
        if (p.kind == AdKind::Banner) {
            auto banner = p.banner.lock();
            if (!banner || banner->destroyed_) continue;
            if (failure) {
                banner->onAdFailedToLoad.Invoke(failure);
                continue;
            }
            banner->loaded_ = true;
            banner->onAdLoaded.Invoke();
            if (banner->visible() && !banner->impressionSent_) {
                banner->impressionSent_ = true;
                banner->onImpression.Invoke(
                    Format(R"({{"adUnitId":"{}","format":"banner"}})", banner->adUnitId_));
            }
            continue;
        }
        auto loader = p.loader.lock();
        if (!loader) continue;  // the game dropped the loader meanwhile
        if (failure) {
            loader->onAdFailedToLoad.Invoke(failure);
            continue;
        }
        auto ad = std::make_shared<FullScreenAd>(this, p.kind, p.adUnitId);
        std::erase_if(ads_, [](const std::weak_ptr<FullScreenAd>& w) { return w.expired(); });
        ads_.push_back(ad);
        // The listener has to keep a copy of the pointer: ads_ holds only a weak one, so an ad
        // nobody takes is gone after this iteration.
        loader->onAdLoaded.Invoke(ad);
    }
    answering_.clear();
}

void AdNetwork::AnswerShows(double now) {
    for (size_t i = 0; i < ads_.size(); ++i) {
        auto ad = ads_[i].lock();
        if (!ad) continue;
        if (ad->showFailPending_) {
            ad->showFailPending_ = false;
            if (!ad->destroyed()) ad->onAdFailedToShow.Invoke(kAdAlreadyUsedMessage);
            continue;
        }
        if (ad->state_ != FullScreenAd::State::Starting) continue;
        const char* failure = nullptr;
        if (settings_.failShows || Happens(settings_.showFailureRate))
            failure = kAdShowFailedMessage;
        else if (showing_ && showing_->showing())
            failure = kAdBusyMessage;
        if (failure) {
            ad->state_ = FullScreenAd::State::Ready;  // it may be tried again
            ad->onAdFailedToShow.Invoke(failure);
            continue;
        }
        ad->state_ = FullScreenAd::State::Showing;
        ad->shownAt_ = now;
        showing_ = ad;
        ad->onAdShown.Invoke();
        if (ad->showing())
            ad->onAdImpression.Invoke(Format(R"({{"adUnitId":"{}","format":"{}"}})", ad->adUnitId_,
                                             AdKindName(ad->kind_)));
    }
}

void AdNetwork::RunShowing(double now) {
    // A copy, because Close releases showing_ and that may be the last other reference.
    std::shared_ptr<FullScreenAd> ad = showing_;
    if (!ad || !ad->showing() || ad->remaining() > 0) return;
    // With an interactive viewer the ad stays up after its countdown and comes through here every
    // frame; rewarded_ keeps the reward to one.
    if (ad->kind_ == AdKind::Rewarded && !ad->rewarded_) {
        ad->rewarded_ = true;
        ad->onAdRewarded.Invoke(AdReward{settings_.rewardAmount, settings_.rewardType});
    }
    // Nobody to press close: the viewer watched it to the end and closes it.
    if (!settings_.interactive && ad->showing()) ad->Close();
}

void AdNetwork::Retire(FullScreenAd& ad) {
    if (showing_.get() == &ad) showing_.reset();
}

// Calls Retire on the ads and not Destroy, which would leave one on screen running. No dismissal
// is raised. Loaders lose their listeners but stay listed and can be used again, while ads and
// banners are finished for good.
void AdNetwork::DestroyAll() {
    pending_.clear();
    answering_.clear();
    if (showing_) showing_.reset();
    for (auto& w : ads_)
        if (auto ad = w.lock()) ad->Retire();
    ads_.clear();
    for (auto& w : banners_)
        if (auto b = w.lock()) b->Destroy();
    banners_.clear();
    for (auto& w : loaders_)
        if (auto l = w.lock()) {
            l->onAdLoaded.Clear();
            l->onAdFailedToLoad.Clear();
        }
    onAppStateChanged.Clear();
}

}  // namespace sv

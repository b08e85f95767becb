#include "app/game_session.h"

#include "platform/ads/ad_settings_file.h"
#include "services/timer_manager.h"
#include "platform/analytics.h"
#include "platform/log.h"
#include "platform/save/file_io.h"

namespace shopvale {

GameSession::GameSession(const Options& options) {
    if (options.seed) {
        seeded_ = std::make_unique<sv::SeededRandomSource>(*options.seed);
        sv::Random::SetSource(seeded_.get());
    }
    engine_ = std::make_unique<sv::Engine>();
    const std::string dataDir = options.saveDir.empty() ? sv::DefaultDataDirectory() : options.saveDir;
    saves_ = std::make_unique<sv::AutoSave>(dataDir);
    prefs_ = std::make_unique<sv::Preferences>(dataDir);
    engine_->AddSystem(saves_.get());
    sv::AnalyticsSettings analytics;  // the event log sits next to the save
    analytics.directory = dataDir;
    engine_->analytics().Configure(analytics);
    if (!options.timeServerHost.empty())
        TimerManager::SetServerOverride(TimerManager::ServerAddress{options.timeServerHost, options.timeServerPort});
    adSettingsPath_ = options.adSettingsPath;
    adNoFillRate_ = options.adNoFillRate;
    adLoadFailureRate_ = options.adLoadFailureRate;
    adShowFailureRate_ = options.adShowFailureRate;
}

bool GameSession::ConfigureAds(std::string* error) {
    sv::AdNetworkSettings settings = engine_->ads().settings();
    const std::string path =
        adSettingsPath_.empty() ? engine_->AssetPath(sv::kAdSettingsAsset) : adSettingsPath_;
    if (!sv::ReadAdNetworkSettings(path, settings, error)) return false;
    if (adNoFillRate_) settings.fillRate = 1 - *adNoFillRate_;
    if (adLoadFailureRate_) settings.loadFailureRate = *adLoadFailureRate_;
    if (adShowFailureRate_) settings.showFailureRate = *adShowFailureRate_;
    if (settings.fillRate < 1 || settings.loadFailureRate > 0 || settings.showFailureRate > 0)
        sv::Log::Info("Ads fail on purpose: no fill {:.2f}, load failures {:.2f}, show failures {:.2f}",
                      1 - settings.fillRate, settings.loadFailureRate, settings.showFailureRate);
    engine_->ads().Configure(std::move(settings));
    return true;
}

GameSession::~GameSession() {
    // The engine goes first because it was given raw pointers into members that would otherwise be
    // destroyed before it.
    engine_.reset();
    if (seeded_) sv::Random::SetSource(nullptr);
    TimerManager::SetServerOverride(std::nullopt);
}

bool GameSession::Start(std::string* error) {
    if (!ConfigureAds(error)) return false;
    if (!engine_->LoadAssets(error)) return false;
    return engine_->LoadScene(kMainScene, error);
}

}  // namespace shopvale

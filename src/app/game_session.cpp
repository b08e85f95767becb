#include "app/game_session.h"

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
}

GameSession::~GameSession() {
    engine_.reset();
    if (seeded_) sv::Random::SetSource(nullptr);
    TimerManager::SetServerOverride(std::nullopt);
}

bool GameSession::Start(std::string* error) {
    if (!engine_->LoadAssets(error)) return false;
    return engine_->LoadScene(kMainScene, error);
}

}  // namespace shopvale

#include "app/game_session.h"

#include "platform/log.h"

namespace shopvale {

GameSession::GameSession(const Options& options) {
    if (options.seed) {
        seeded_ = std::make_unique<sv::SeededRandomSource>(*options.seed);
        sv::Random::SetSource(seeded_.get());
    }
    engine_ = std::make_unique<sv::Engine>();
}

GameSession::~GameSession() {
    engine_.reset();
    if (seeded_) sv::Random::SetSource(nullptr);
}

bool GameSession::Start(std::string* error) {
    if (!engine_->LoadAssets(error)) return false;
    return engine_->LoadScene(kMainScene, error);
}

}  // namespace shopvale

#include "core/game_manager.h"

#include <stdexcept>

#include "platform/engine.h"
#include "platform/time.h"

namespace shopvale {

SV_REGISTER_COMPONENT(GameManager);

void GameManager::PauseGame(bool pause, bool playMusic) {
    _requested = pause;
    sv::StartRoutine(this, PauseRoutine(pause, playMusic));
}

sv::Routine GameManager::PauseRoutine(bool pause, bool playMusic) {
    IMusicSwitch* sounds = Provider<IMusicSwitch>::I();
    if (!sounds) throw std::runtime_error("PauseGame: no SoundsManager in the scene");
    sounds->EnableSound(playMusic);

    if (pause != _paused) {
        // In practice this resumes on the next frame.
        co_await sv::WaitSeconds((pause ? kPausedTimeScale : 1.0f) * 0.001);
    } else {
        co_await sv::WaitSeconds(0.000001);
    }
    // Two calls close together (pause, then resume) both wait; the last one asked for is the
    // state the game ends in, whichever routine finishes first.
    const bool wanted = _requested;
    if (wanted != _paused) {
        const float newScale = wanted ? kPausedTimeScale : 1.0f;
        sv::Time::SetTimeScale(newScale);
        if (auto* engine = sv::Engine::Current()) engine->tweens().SetGlobalTimeScale(1.0f / newScale);
    }
    _paused = wanted;
}

}  // namespace shopvale

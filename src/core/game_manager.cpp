#include "core/game_manager.h"

#include <stdexcept>

#include "platform/engine.h"
#include "platform/time.h"

namespace shopvale {

SV_REGISTER_COMPONENT(GameManager);

void GameManager::PauseGame(bool pause, bool playMusic) { sv::StartRoutine(this, PauseRoutine(pause, playMusic)); }

sv::Routine GameManager::PauseRoutine(bool pause, bool playMusic) {
    IMusicSwitch* sounds = Provider<IMusicSwitch>::I();
    if (!sounds) throw std::runtime_error("PauseGame: no SoundsManager in the scene");
    sounds->EnableSound(playMusic);

    if (pause != _paused) {
        const float newScale = pause ? kPausedTimeScale : 1.0f;
        // In practice this resumes on the next frame.
        co_await sv::WaitSeconds(newScale * 0.001);
        sv::Time::SetTimeScale(newScale);
        if (auto* engine = sv::Engine::Current()) engine->tweens().SetGlobalTimeScale(1.0f / newScale);
    } else {
        co_await sv::WaitSeconds(0.000001);
    }
    _paused = pause;
}

}  // namespace shopvale

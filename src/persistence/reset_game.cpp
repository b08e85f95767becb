#include "persistence/reset_game.h"

#include "core/game_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/save/auto_save.h"
#include "platform/save/preferences.h"
#include "platform/time.h"
#include "ui/progress_reset.h"

namespace shopvale {

namespace {
// The settings panel's reset button (a layer below) runs this.
[[maybe_unused]] const bool kResetInstalled = ProgressReset::Install(&ResetGame);
}  // namespace

void ResetGame() {
    // Deleting also stops this scene's values from being saved again before the reload.
    if (sv::AutoSave* saves = sv::AutoSave::Current()) saves->DeleteSave();
    if (GameManager* game = GameManager::I()) game->PauseGame(false, true);
    if (sv::Preferences* prefs = sv::Preferences::Current()) prefs->DeleteAll();

    sv::Engine* engine = sv::Engine::Current();
    if (!engine) {
        sv::Log::Error("ResetGame: no engine to reload the store in");
        return;
    }
    // The reload ends the un-pause routine before it has set the time scale back (it waits a
    // frame), and the new scene starts unpaused: put the clocks back to normal speed here.
    sv::Time::SetTimeScale(1.0f);
    engine->tweens().SetGlobalTimeScale(1.0f);
    engine->RequestSceneLoad(kStoreSceneName);
}

}  // namespace shopvale

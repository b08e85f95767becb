/*
 * Adds up scaled frame time and starts a background save once the interval is passed; SaveProgress
 * is the blocking variant.
 */
#include "persistence/save_manager.h"

#include "platform/log.h"
#include "platform/save/auto_save.h"
#include "platform/time.h"

namespace shopvale {

SV_REGISTER_COMPONENT(SaveManager);

void SaveManager::Update() {
    timer += sv::Time::deltaTime();
    if (timer > autosaveFrequency) {
        // Restarts from zero, so overshoot is dropped: at an interval of 30, a frame reaching 30.2
        // does not carry 0.2 over.
        timer = 0;
        Save();
    }
}

void SaveManager::SaveProgress() {
    if (sv::AutoSave* saves = sv::AutoSave::Current())
        saves->SaveNow();
    else
        sv::Log::Warn("SaveManager: no save store is installed; progress is not saved");
}

void SaveManager::Save() {
    if (sv::AutoSave* saves = sv::AutoSave::Current())
        saves->SaveInBackground();
    else
        sv::Log::Warn("SaveManager: no save store is installed; progress is not saved");
}

}  // namespace shopvale

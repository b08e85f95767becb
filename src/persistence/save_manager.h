// SaveManager: decides when the store's progress is saved. The engine's automatic-save manager
// does the saving itself (which fields, the file, the restore at scene start).
//
//   periodic save   every autosaveFrequency seconds of scaled game time (so it stretches while
//                   the game is paused and shrinks during a fast-forward); the values are taken
//                   in that frame and written in the background
//   pause save      whenever the application is paused or resumed, at once, on the main thread
#pragma once

#include "core/singleton.h"
#include "platform/reflect.h"

namespace shopvale {

class SaveManager : public Singleton<SaveManager> {
    SV_COMPONENT(SaveManager)
public:
    static constexpr float kDefaultAutosaveFrequency = 30;  // seconds of game time

    static void Reflect(sv::FieldTable<SaveManager>& t) {
        t.Field("timer", &SaveManager::timer);
        t.Field("autosaveFrequency", &SaveManager::autosaveFrequency);
    }

    uint8_t Ticks() const override { return kUpdate; }
    // Periodic save.
    void Update() override;
    // Pause save, on pause and on resume alike, whatever the game's own pause flag.
    void OnApplicationPause(bool paused) override { SaveProgress(); }

    // Saves now and returns when the file is written.
    void SaveProgress();
    // Starts a save the caller does not wait for.
    void Save();

    // Seconds since the last periodic save.
    float timer = 0;
    // Interval of the periodic save, seconds of game time.
    float autosaveFrequency = kDefaultAutosaveFrequency;
};

}  // namespace shopvale

// GameManager: the pause switch. While an advertisement or the settings panel is up the world is
// slowed a hundredfold (not stopped) and the music muted; UI tweens keep their normal speed.
#pragma once

#include "core/singleton.h"
#include "platform/reflect.h"
#include "platform/routine.h"

namespace shopvale {

// What the pause asks of the sound: mute the music or let it play. The sound manager, a layer
// above, implements it.
class IMusicSwitch {
public:
    virtual ~IMusicSwitch() = default;
    virtual void EnableSound(bool playMusic) = 0;
};

class GameManager : public Singleton<GameManager> {
    SV_COMPONENT(GameManager)
public:
    static constexpr float kPausedTimeScale = 0.01f;

    static void Reflect(sv::FieldTable<GameManager>& t) { t.Field("_paused", &GameManager::_paused); }

    // Returns at once; the change completes on the next frame. The music is muted unless
    // playMusic, on pause and resume alike. The latest call wins: a resume asked for while a
    // pause is on its way (an ad that failed to show) leaves the game running.
    void PauseGame(bool pause, bool playMusic);
    bool Paused() const { return _paused; }
    uint8_t Ticks() const override { return 0; }

private:
    sv::Routine PauseRoutine(bool pause, bool playMusic);

    bool _paused = false;
    bool _requested = false;  // what the latest PauseGame asked for
};

}  // namespace shopvale

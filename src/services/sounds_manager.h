// SoundsManager: one-shot effects at world points with the player's effects volume, the looping
// music at the player's music volume, and the music mute that follows the game pause.
#pragma once

#include "core/game_manager.h"
#include "core/singleton.h"
#include "services/audio_collection.h"
#include "platform/audio.h"
#include "platform/math.h"
#include "platform/reflect.h"
#include "platform/ui/slider.h"

namespace shopvale {

class SoundsManager : public Singleton<SoundsManager, IMusicSwitch> {
    SV_COMPONENT(SoundsManager)
public:
    // Full music volume plays at this share of the source's range.
    static constexpr float kMusicSourceScale = 0.22f;
    static constexpr float kPlaySoundVolume = 0.75f;

    static void Reflect(sv::FieldTable<SoundsManager>& t) {
        t.Field("_musicVolume", &SoundsManager::_musicVolume).Saved();
        t.Field("_sfxVolume", &SoundsManager::_sfxVolume).Saved();
        t.Field("_sfxSlider", &SoundsManager::_sfxSlider);
        t.Field("_musicSlider", &SoundsManager::_musicSlider);
        t.Field("_musicSource", &SoundsManager::_musicSource);
        t.Field("_collectSounds", &SoundsManager::_collectSounds);
        t.Field("_stepSounds", &SoundsManager::_stepSounds);
    }

    // First activation: the sliders drive the volumes, the (restored) music volume reaches the
    // music source, and both sliders show the values without raising their events.
    void Start() override;
    uint8_t Ticks() const override { return 0; }

    // Plays `clip` once at `position` with volume SfxVolume x volume.
    void PlayClipAtPoint(const sv::AudioClip* clip, sv::Vector3 position, float volume);
    // Plays `clip` once at 0.75 x SfxVolume x SfxVolume; `modifier` does not change the sound.
    void PlaySound(sv::Vector3 position, const sv::AudioClip* clip, float modifier = 1);
    void PlayPickupSound(sv::Vector3 position);
    void PlayStepSound(sv::Vector3 position, float modifier = 1);
    sv::AudioClip* GetStepAudio() const;

    void SetMusicVolume(float value);
    void SetSfXVolume(float value);
    // Pause hook: mutes the music unless playMusic. Unmuting after a pause mute restarts the
    // audio output first.
    void EnableSound(bool playMusic) override;
    // Restarts the audio output and the music.
    void ResetMusicSource();

    float SfxVolume() const { return _sfxVolume; }
    float MusicVolume() const { return _musicVolume; }
    bool Muted() const { return _muted; }
    sv::AudioSource* MusicSource() const { return _musicSource; }
    sv::Slider* SfxSlider() const { return _sfxSlider; }
    sv::Slider* MusicSlider() const { return _musicSlider; }

private:
    float _musicVolume = 1;
    float _sfxVolume = 1;
    sv::Slider* _sfxSlider = nullptr;
    sv::Slider* _musicSlider = nullptr;
    sv::AudioSource* _musicSource = nullptr;
    AudioCollectionSO* _collectSounds = nullptr;
    AudioCollectionSO* _stepSounds = nullptr;
    bool _muted = false;
};

}  // namespace shopvale

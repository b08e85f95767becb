#include "services/sounds_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/random.h"

namespace shopvale {

namespace {
// A volume in 0..1; a value that is not a number (a damaged save) falls back to full volume.
float Volume01(float value, const char* which) {
    if (std::isnan(value)) {
        sv::Log::Warn("SoundsManager: {} volume is not a number; using 1", which);
        return 1;
    }
    return std::clamp(value, 0.0f, 1.0f);
}
}  // namespace

SV_REGISTER_ASSET(AudioCollectionSO);
SV_REGISTER_COMPONENT(SoundsManager);

sv::AudioClip* AudioCollectionSO::GetRandomClip() const {
    if (_soundsSet.empty()) return nullptr;
    return _soundsSet[size_t(sv::Random::Range(0, int(_soundsSet.size())))];
}

void SoundsManager::Start() {
    if (_sfxSlider) _sfxSlider->onValueChanged.AddListener(this, &SoundsManager::SetSfXVolume);
    if (_musicSlider) _musicSlider->onValueChanged.AddListener(this, &SoundsManager::SetMusicVolume);
    SetMusicVolume(_musicVolume);
    _sfxVolume = Volume01(_sfxVolume, "effects");
    if (_sfxSlider) _sfxSlider->SetValueWithoutNotify(_sfxVolume);
    if (_musicSlider) _musicSlider->SetValueWithoutNotify(_musicVolume);
}

void SoundsManager::PlayClipAtPoint(const sv::AudioClip* clip, sv::Vector3 position, float volume) {
    sv::Audio::Get().PlayClipAtPoint(clip, position, _sfxVolume * volume);
}

void SoundsManager::PlaySound(sv::Vector3 position, const sv::AudioClip* clip, float) {
    if (!clip) return;
    sv::Audio::Get().PlayClipAtPoint(clip, position, kPlaySoundVolume * _sfxVolume * _sfxVolume);
}

void SoundsManager::PlayPickupSound(sv::Vector3 position) {
    PlaySound(position, _collectSounds ? _collectSounds->GetRandomClip() : nullptr);
}

void SoundsManager::PlayStepSound(sv::Vector3 position, float modifier) {
    PlaySound(position, GetStepAudio(), modifier);
}

sv::AudioClip* SoundsManager::GetStepAudio() const {
    return _stepSounds ? _stepSounds->GetRandomClip() : nullptr;
}

void SoundsManager::SetMusicVolume(float value) {
    _musicVolume = Volume01(value, "music");
    if (_musicSource) _musicSource->SetVolume(_musicVolume * kMusicSourceScale);
}

void SoundsManager::SetSfXVolume(float value) { _sfxVolume = Volume01(value, "effects"); }

void SoundsManager::EnableSound(bool playMusic) {
    if (playMusic && _muted) ResetMusicSource();
    if (_musicSource) _musicSource->SetMute(!playMusic);
    _muted = !playMusic;
}

void SoundsManager::ResetMusicSource() {
    sv::Audio::Get().ResetOutput();
    if (_musicSource) {
        _musicSource->Play();
        _musicSource->SetMute(false);
    }
}

}  // namespace shopvale

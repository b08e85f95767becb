// Audio: clips, sources and the output device.
//
// AudioClip is a data asset; its sound is synthesised at start-up from a few parameters (the game
// ships no sound files). AudioSource is a component that plays one clip (the music, say) with a
// volume and a mute switch. Audio is the service behind both: the windowed program gives it an
// SDL2 output, tests and headless runs a backend that plays nothing and records what was asked,
// so tests can check volumes and resets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace sv {

class AudioClip : public Asset {
    SV_ASSET(AudioClip)
public:
    enum class Wave : uint8_t { Sine, Square, Triangle, Noise };
    Wave wave = Wave::Sine;
    float frequency = 440;   // Hz at the start
    float frequencyEnd = 0;  // Hz at the end; 0 = same as start
    float duration = 0.2f;   // seconds
    float gain = 0.5f;       // 0..1

    static void Reflect(FieldTable<AudioClip>& t) {
        t.Enum("wave", &AudioClip::wave, {"Sine", "Square", "Triangle", "Noise"});
        t.Field("frequency", &AudioClip::frequency);
        t.Field("frequencyEnd", &AudioClip::frequencyEnd);
        t.Field("duration", &AudioClip::duration);
        t.Field("gain", &AudioClip::gain);
    }
};

// One thing the audio output was asked to do; the headless backend keeps a log of them.
struct AudioEvent {
    enum class Kind : uint8_t { OneShot, SourcePlay, SourceStop, SourceVolume, SourceMute, Reset };
    Kind kind;
    std::string clip;  // clip id ("" when none)
    float volume = 0;
    bool muted = false;
    Vector3 position{};
    uint64_t sourceKey = 0;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void Handle(const AudioEvent& e) = 0;
};

// Records every event; used headless and by tests.
class RecordingAudioBackend : public AudioBackend {
public:
    void Handle(const AudioEvent& e) override;
    const std::vector<AudioEvent>& events() const { return events_; }
    size_t Count(AudioEvent::Kind k) const;
    void Clear() { events_.clear(); }

private:
    std::vector<AudioEvent> events_;
};

class Audio {
public:
    Audio();
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;
    static Audio& Get();  // the current engine's audio
    void SetBackend(AudioBackend* backend);  // nullptr = the built-in recorder
    AudioBackend& backend() { return *backend_; }
    RecordingAudioBackend& recorder() { return recorder_; }

    // Plays `clip` once at a world point; volume 0..1. A missing clip plays nothing.
    void PlayClipAtPoint(const AudioClip* clip, Vector3 position, float volume);
    // Restarts the output device with its current configuration (sources stop playing).
    void ResetOutput();
    uint32_t resetCount() const { return resetCount_; }

    void Send(const AudioEvent& e) { backend_->Handle(e); }

private:
    RecordingAudioBackend recorder_;
    AudioBackend* backend_;
    uint32_t resetCount_ = 0;
};

class AudioSource : public Component {
    SV_COMPONENT(AudioSource)
public:
    AudioSource();
    ~AudioSource() override;
    static void Reflect(FieldTable<AudioSource>& t) {
        t.Field("clip", &AudioSource::clip_);
        t.Field("volume", &AudioSource::volume_);
        t.Field("loop", &AudioSource::loop_);
        t.Field("mute", &AudioSource::mute_);
        t.Field("playOnAwake", &AudioSource::playOnAwake_);
    }

    AudioClip* clip() const { return clip_; }
    void SetClip(AudioClip* c) { clip_ = c; }
    float volume() const { return volume_; }
    void SetVolume(float v);
    bool mute() const { return mute_; }
    void SetMute(bool m);
    bool loop() const { return loop_; }
    bool isPlaying() const { return playing_; }
    void Play();
    void Stop();
    // The output was reset: the source is no longer audible until played again.
    void OnOutputReset() { playing_ = false; }

    void Awake() override;
    void OnDisable() override;
    uint8_t Ticks() const override { return 0; }

private:
    AudioClip* clip_ = nullptr;
    float volume_ = 1;
    bool loop_ = false;
    bool mute_ = false;
    bool playOnAwake_ = false;
    bool playing_ = false;
};

}  // namespace sv

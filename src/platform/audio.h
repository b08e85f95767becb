// Audio: clips, sources and the output device.
//
// AudioClip is a data asset; its sound is synthesised from a few parameters (the game ships no
// sound files; audio_synth.h renders them). AudioSource is a component that plays one clip (the
// music, say) with a volume and a mute switch. Audio is the service behind both: the windowed
// program gives it an SDL2 output (audio_sdl.h), tests and headless runs a backend that plays
// nothing and records what was asked, so tests can check volumes and resets.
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
    float duration = 0.2f;   // seconds [Limit: 0..60]
    float gain = 0.5f;       // 0..1
    // A tune: semitone steps from `frequency`, played one after another, each an equal share of
    // `duration` (the sweep to frequencyEnd is then not used). Empty: one tone.
    std::vector<float> notes;
    // How fast each tone (or each note) fades, 1/s: the level is exp(-decay x t). 0 = held.
    float decay = 0;

    static void Reflect(FieldTable<AudioClip>& t) {
        t.Enum("wave", &AudioClip::wave, {"Sine", "Square", "Triangle", "Noise"});
        t.Field("frequency", &AudioClip::frequency);
        t.Field("frequencyEnd", &AudioClip::frequencyEnd);
        t.Field("duration", &AudioClip::duration);
        t.Field("gain", &AudioClip::gain);
        t.Field("notes", &AudioClip::notes);
        t.Field("decay", &AudioClip::decay);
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
    const AudioClip* asset = nullptr;  // the clip itself (OneShot, SourcePlay), for the output
    bool loop = false;                 // SourcePlay: play the clip round and round
    // OneShot heard from the listener (AudioListener): distance attenuation (1 within 1 m, then
    // 1 / distance) and balance (-1 all left .. 1 all right). 1 and 0 without a listener.
    float spatialGain = 1;
    float pan = 0;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void Handle(const AudioEvent& e) = 0;
};

// Records what was asked; used headless and by tests. The log keeps the most recent events (its
// room is reserved once, so a long headless run neither grows nor allocates: when it is full the
// older half is dropped); Count() counts every event since the last Clear().
class RecordingAudioBackend : public AudioBackend {
public:
    static constexpr size_t kCapacity = 4096;
    RecordingAudioBackend();
    void Handle(const AudioEvent& e) override;
    const std::vector<AudioEvent>& events() const { return events_; }
    size_t Count(AudioEvent::Kind k) const { return counts_[size_t(k)]; }
    void Clear();

private:
    std::vector<AudioEvent> events_;
    size_t counts_[6] = {};
};

class AudioListener;

class Audio {
public:
    Audio();
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;
    static Audio& Get();  // the current engine's audio
    // nullptr = the built-in recorder. The new backend is told about the sources that are
    // playing now, so music started before the output existed is heard.
    void SetBackend(AudioBackend* backend);
    AudioBackend& backend() { return *backend_; }
    RecordingAudioBackend& recorder() { return recorder_; }

    // Plays `clip` once at a world point; volume 0..1. A missing clip plays nothing. With an
    // enabled AudioListener the sound is placed around it (see AudioEvent::spatialGain, pan).
    void PlayClipAtPoint(const AudioClip* clip, Vector3 position, float volume);
    // The ears of the scene (the last AudioListener enabled), or nullptr.
    AudioListener* listener() const { return listener_.Get(); }
    void SetListener(AudioListener* l) { listener_ = l; }
    // Restarts the output device with its current configuration (sources stop playing).
    void ResetOutput();
    uint32_t resetCount() const { return resetCount_; }

    void Send(const AudioEvent& e) { backend_->Handle(e); }

private:
    RecordingAudioBackend recorder_;
    AudioBackend* backend_;
    uint32_t resetCount_ = 0;
    Handle<AudioListener> listener_;
};

// Where the scene is heard from: one-shots at world points are louder near it and pan to its
// sides. Put it on the player (or the camera); the last one enabled is used.
class AudioListener : public Component {
    SV_COMPONENT(AudioListener)
public:
    static void Reflect(FieldTable<AudioListener>&) {}
    void OnEnable() override;
    void OnDisable() override;
    uint8_t Ticks() const override { return 0; }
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
    void SetLoop(bool l) { loop_ = l; }
    // Playing, and for a clip that does not loop, not yet at its end (real time since Play).
    bool isPlaying() const;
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
    double startedAt_ = 0;  // real time of the last Play
};

}  // namespace sv

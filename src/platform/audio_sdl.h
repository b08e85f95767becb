// SdlAudioOutput: the audio backend of the windowed program, over an SDL2 audio device.
//
// Threads: Handle() runs on the main thread; SDL calls the mixer on its own audio thread. The
// voices are the only state they share, and both sides touch them only while holding the
// device's lock (SDL holds it around every mixer call; the main thread takes it with
// SDL_LockAudioDevice), so a voice is never seen half-written. The mixer allocates nothing and
// takes no other lock: every voice plays samples that were rendered on the main thread and stay
// put until the output is closed.
//
// What it plays:
//   OneShot      a free voice plays the clip once at the given volume (when all are busy, the
//                voice closest to its end gives way),
//   SourcePlay   the source's own voice starts the clip from the top, looping if asked,
//   SourceStop / SourceVolume / SourceMute   that voice stops or changes,
//   Reset        the device is closed and opened again with the format it had (voices stop;
//                sources are started again by whoever owns them).
// One-shots take the event's spatial gain and balance (worked out by Audio from the listener);
// sources play centred at their own volume.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace sv {

class SdlAudioOutput : public AudioBackend {
public:
    static constexpr int kVoices = 32;
    struct Settings {
        int frequency = 48000;    // Hz asked for; the device may give another
        int bufferFrames = 1024;  // frames per mixer call
        float masterGain = 0.8f;  // headroom for several sounds at once
    };

    SdlAudioOutput();
    explicit SdlAudioOutput(Settings settings);
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    // Starts SDL's audio and opens the default output (SDL_AUDIODRIVER picks the driver).
    // False with the reason when there is no usable device; the backend then ignores events.
    bool Open(std::string* error);
    void Close();
    bool isOpen() const { return device_ != 0; }
    // A paused output keeps its voices where they are and plays silence (tools and tests that
    // mix by hand pause it so the device's thread does not mix too).
    void SetPaused(bool paused);

    void Handle(const AudioEvent& e) override;

    // Mixes `frames` stereo frames into `out` (interleaved, 2 x frames floats) as the device's
    // thread does; for tests and tools that want the samples without a device. Takes the lock.
    void MixFrames(float* out, int frames);

    // --- Diagnostics (main thread) -----------------------------------------------------------
    int sampleRate() const { return sampleRate_; }
    std::string driverName() const;
    int activeVoices() const;  // voices that are playing now
    int renderedClips() const { return int(clips_.size()); }
    uint32_t reopenCount() const { return reopens_; }
    // Frames the device's thread has mixed since Open (any thread).
    uint64_t framesMixed() const { return framesMixed_.load(std::memory_order_relaxed); }
    // Largest absolute sample the mixer has written since Open (any thread).
    float peak() const { return peak_.load(std::memory_order_relaxed); }

private:
    struct Clip {
        ObjectId asset;              // which clip asset these samples belong to
        std::vector<float> samples;  // mono, at sampleRate_
    };
    struct Voice {
        const float* samples = nullptr;
        uint32_t length = 0;
        uint32_t position = 0;
        float volume = 0;
        float left = 1, right = 1;  // balance of the two channels
        uint64_t sourceKey = 0;     // 0 for a one-shot
        bool loop = false;
        bool muted = false;
        bool active = false;
    };

    bool OpenDevice(std::string* error);
    const Clip* ClipFor(const AudioClip* clip);
    Voice* SourceVoice(uint64_t key);
    Voice* FreeVoice();
    void Mix(float* out, int frames);  // caller holds the device lock (or there is no device)
    static void Callback(void* self, uint8_t* stream, int bytes);

    Settings settings_;
    uint32_t device_ = 0;  // SDL_AudioDeviceID
    bool subsystemUp_ = false;
    bool paused_ = false;
    int sampleRate_ = 0;
    int channels_ = 2;
    int obtainedFrames_ = 0;
    uint32_t reopens_ = 0;
    std::vector<std::unique_ptr<Clip>> clips_;  // kept until Close: voices point into them
    std::array<Voice, kVoices> voices_{};
    std::atomic<uint64_t> framesMixed_{0};
    std::atomic<float> peak_{0};
};

}  // namespace sv

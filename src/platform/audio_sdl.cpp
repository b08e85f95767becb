/*
 * Plays audio events through an SDL device by mixing a fixed set of voices. Handle() turns an
 * event into a change to a voice, rendering the clip's samples first if they are not cached; SDL's
 * thread then enters through Callback(), and Mix() adds the active voices into the output buffer.
 * Voices hold raw pointers into the cached clips, so the clips may be dropped only once the device
 * is closed and its thread is done. sampleRate_ also steers opening: 0 means a fresh start,
 * anything else means reopening with the format the cached clips were rendered for.
 */
#include "platform/audio_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio_synth.h"
#include "platform/log.h"

namespace sv {

namespace {

// Holds the device's lock for a scope; with no device there is no mixer thread to keep out.
class DeviceLock {
public:
    explicit DeviceLock(uint32_t device) : device_(device) {
        if (device_) SDL_LockAudioDevice(device_);
    }
    ~DeviceLock() {
        if (device_) SDL_UnlockAudioDevice(device_);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    uint32_t device_;
};

// A level in 0..1; anything that is not a number is silence (never NaN in the mix).
float Level(float v) {
    // std::clamp would pass NaN through, so the finite test has to come first; infinity becomes 0
    // too, not 1.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

SdlAudioOutput::SdlAudioOutput() : SdlAudioOutput(Settings{}) {}

SdlAudioOutput::SdlAudioOutput(Settings settings) : settings_(settings) {
    clips_.reserve(32);
}

SdlAudioOutput::~SdlAudioOutput() {
    Close();
}

bool SdlAudioOutput::Open(std::string* error) {
    if (device_) return true;
    if (!subsystemUp_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (error) *error = std::string("audio could not start: ") + SDL_GetError();
            return false;
        }
        subsystemUp_ = true;
    }
    // Makes OpenDevice() go by the settings instead of a format left from an earlier device.
    sampleRate_ = 0;
    if (!OpenDevice(error)) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemUp_ = false;
        return false;
    }
    return true;
}

bool SdlAudioOutput::OpenDevice(std::string* error) {
    SDL_AudioSpec want{};
    // After a reset, the format the device had; the first time, what the settings ask.
    const bool reopening = sampleRate_ > 0;
    want.freq = reopening ? sampleRate_ : std::clamp(settings_.frequency, 8000, 192000);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples =
        Uint16(std::clamp(reopening ? obtainedFrames_ : settings_.bufferFrames, 64, 8192));
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // On a first open only the rate may differ from the request, and clips are rendered at
    // whatever rate comes back. SDL converts everything else, so the mixer can count on stereo
    // floats. On a reopen nothing may differ.
    const int allowed = reopening ? 0 : SDL_AUDIO_ALLOW_FREQUENCY_CHANGE;
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, allowed);
    if (id == 0) {
        if (error) *error = std::string("no audio output: ") + SDL_GetError();
        return false;
    }
    if (reopening && have.freq != sampleRate_) {
        // Rendered clips are at the old rate; refuse a device that would play them off pitch.
        SDL_CloseAudioDevice(id);
        if (error) *error = "the audio output came back at another sample rate";
        return false;
    }
    device_ = id;
    sampleRate_ = have.freq;
    channels_ = have.channels;
    obtainedFrames_ = have.samples;
    framesMixed_.store(0, std::memory_order_relaxed);
    peak_.store(0, std::memory_order_relaxed);
    // SDL opens a device paused, so the callback cannot run before the fields above are set. Using
    // paused_ here lets a pause asked for earlier, or before a reset, carry over to the new
    // device.
    SDL_PauseAudioDevice(device_, paused_ ? 1 : 0);
    return true;
}

void SdlAudioOutput::SetPaused(bool paused) {
    paused_ = paused;
    if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void SdlAudioOutput::Close() {
    if (device_) {
        // Must come before the voices and clips are cleared, since the mixer may still be reading
        // samples until this returns.
        SDL_CloseAudioDevice(device_);  // waits for the mixer thread to finish
        device_ = 0;
    }
    voices_ = {};
    clips_.clear();
    sampleRate_ = 0;
    if (subsystemUp_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemUp_ = false;
    }
}

std::string SdlAudioOutput::driverName() const {
    const char* name = subsystemUp_ ? SDL_GetCurrentAudioDriver() : nullptr;
    return name ? name : "";
}

int SdlAudioOutput::activeVoices() const {
    DeviceLock lock(device_);
    return int(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

const SdlAudioOutput::Clip* SdlAudioOutput::ClipFor(const AudioClip* clip) {
    if (!clip || sampleRate_ <= 0) return nullptr;
    // The cache goes by asset identity alone, so changing a clip's parameters after its first use
    // is not heard until the cache is emptied.
    for (const auto& c : clips_)
        if (c->asset == clip->Id()) return c.get();
    // First use: render it (main thread, outside the lock; the mixer never sees it half-made).
    auto made = std::make_unique<Clip>();
    made->asset = clip->Id();
    SynthesizeClip(*clip, sampleRate_, made->samples);
    // An empty result is not cached: the caller gets nullptr, and the next request renders again.
    // Cached clips therefore have at least one sample, which Mix() relies on when a loop wraps to
    // position 0.
    if (made->samples.empty()) return nullptr;
    clips_.push_back(std::move(made));
    return clips_.back().get();
}

// Finds the voice a source is using; the caller holds the device lock. A voice whose clip has
// ended is inactive and is not found, so later volume or mute events for it do nothing.
SdlAudioOutput::Voice* SdlAudioOutput::SourceVoice(uint64_t key) {
    for (Voice& v : voices_)
        if (v.active && v.sourceKey == key) return &v;
    return nullptr;
}

SdlAudioOutput::Voice* SdlAudioOutput::FreeVoice() {
    Voice* best = nullptr;
    for (Voice& v : voices_) {
        if (!v.active) return &v;
        if (v.loop || v.sourceKey) continue;  // sources keep their voice
        // With every voice busy, the one-shot with the fewest samples left is taken: 200 left
        // loses to 500 left. If sources hold all the voices the result is nullptr and the new
        // sound is dropped.
        if (!best || v.length - v.position < best->length - best->position) best = &v;
    }
    return best;
}

void SdlAudioOutput::Handle(const AudioEvent& e) {
    if (!device_) return;
    switch (e.kind) {
        case AudioEvent::Kind::OneShot: {
            // Rendering may take a while, so it is done before the lock is taken and does not hold
            // up the mixer.
            const Clip* clip = ClipFor(e.asset);
            if (!clip) return;
            DeviceLock lock(device_);
            Voice* v = FreeVoice();
            if (!v) return;
            // Balance only turns the far side down: pan 0.6 gives left 0.4 and right 1, and pan 0
            // leaves both at 1.
            const float pan = std::clamp(std::isfinite(e.pan) ? e.pan : 0.0f, -1.0f, 1.0f);
            const float spatial =
                std::clamp(std::isfinite(e.spatialGain) ? e.spatialGain : 1.0f, 0.0f, 1.0f);
            *v = Voice{.samples = clip->samples.data(),
                       .length = uint32_t(clip->samples.size()),
                       .volume = Level(e.volume) * spatial,
                       .left = std::min(1.0f, 1 - pan),
                       .right = std::min(1.0f, 1 + pan),
                       .active = true};
            return;
        }
        case AudioEvent::Kind::SourcePlay: {
            const Clip* clip = ClipFor(e.asset);
            DeviceLock lock(device_);
            // A source that is already sounding restarts in its own voice, so it does not overlap
            // itself.
            Voice* v = SourceVoice(e.sourceKey);
            if (!clip) {
                if (v) v->active = false;  // a source without a clip is silent
                return;
            }
            if (!v) v = FreeVoice();
            if (!v) return;
            *v = Voice{.samples = clip->samples.data(),
                       .length = uint32_t(clip->samples.size()),
                       .volume = Level(e.volume),
                       .sourceKey = e.sourceKey,
                       .loop = e.loop,
                       .muted = e.muted,
                       .active = true};
            return;
        }
        case AudioEvent::Kind::SourceStop: {
            DeviceLock lock(device_);
            if (Voice* v = SourceVoice(e.sourceKey)) v->active = false;
            return;
        }
        case AudioEvent::Kind::SourceVolume: {
            DeviceLock lock(device_);
            if (Voice* v = SourceVoice(e.sourceKey)) v->volume = Level(e.volume);
            return;
        }
        case AudioEvent::Kind::SourceMute: {
            DeviceLock lock(device_);
            if (Voice* v = SourceVoice(e.sourceKey)) v->muted = e.muted;
            return;
        }
        case AudioEvent::Kind::Reset: {
            // No lock is needed to clear the voices, because closing ends the mixer thread.
            // sampleRate_ and the clips stay, so the reopened device can go on using the rendered
            // samples.
            SDL_CloseAudioDevice(device_);
            device_ = 0;
            voices_ = {};
            ++reopens_;
            std::string error;
            if (!OpenDevice(&error)) {
                Log::Warn("audio: {}; the game goes on without sound", error);
                // With no device left, Handle() ignores events until Open() succeeds; a zero rate
                // lets that call choose a format afresh, and samples at the old rate must not
                // outlive it.
                clips_.clear();
                sampleRate_ = 0;
            }
            return;
        }
    }
}

void SdlAudioOutput::MixFrames(float* out, int frames) {
    DeviceLock lock(device_);
    Mix(out, frames);
}

void SdlAudioOutput::Mix(float* out, int frames) {
    const int channels = std::max(channels_, 1);
    std::memset(out, 0, sizeof(float) * size_t(frames) * size_t(channels));
    for (Voice& v : voices_) {
        if (!v.active) continue;
        // A muted voice still runs through the loop at level 0, so its position moves on and
        // unmuting picks up where the tune would have been. Otherwise volume 0.5 with the default
        // gain of 0.8 gives 0.4.
        const float level = v.muted ? 0.0f : v.volume * settings_.masterGain;
        for (int f = 0; f < frames; ++f) {
            // Checked before each read, so a loop wraps in mid-buffer without a gap, while a clip
            // with 1000 samples left in a 1024-frame buffer stops after 1000 and adds nothing to
            // the rest.
            if (v.position >= v.length) {
                if (!v.loop) {
                    v.active = false;
                    break;
                }
                v.position = 0;
            }
            const float s = v.samples[v.position++] * level;
            if (channels == 2) {
                out[f * 2] += s * v.left;
                out[f * 2 + 1] += s * v.right;
            } else {
                for (int c = 0; c < channels; ++c) out[f * channels + c] += s;
            }
        }
        // Catches a clip that ended exactly with the buffer, so its voice is free at once and not
        // one mixer call later.
        if (v.active && !v.loop && v.position >= v.length) v.active = false;
    }
    float peak = peak_.load(std::memory_order_relaxed);
    const size_t n = size_t(frames) * size_t(channels);
    for (size_t i = 0; i < n; ++i) {
        // Clipping waits until all voices are summed: two at 0.8 make 1.6, which is written as 1.
        // The recorded peak is taken afterwards and so does not exceed 1.
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
        peak = std::max(peak, std::fabs(out[i]));
    }
    peak_.store(peak, std::memory_order_relaxed);
    framesMixed_.fetch_add(uint64_t(frames), std::memory_order_relaxed);
}

void SdlAudioOutput::Callback(void* self, uint8_t* stream, int bytes) {
    auto* output = static_cast<SdlAudioOutput*>(self);
    const int channels = std::max(output->channels_, 1);
    // SDL gives the size in bytes: 8192 bytes of stereo floats are 8192 / (4 x 2) = 1024 frames.
    const int frames = bytes / int(sizeof(float) * size_t(channels));
    // Calls Mix() and not MixFrames(), as SDL already holds the device's lock during the callback.
    output->Mix(reinterpret_cast<float*>(stream), frames);
}

}  // namespace sv

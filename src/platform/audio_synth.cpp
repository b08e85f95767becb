/*
 * Turns a clip's parameters into mono float samples. SynthesizeClip sizes the buffer, brings the
 * parameters into range, splits the length into equal tones and scales an oscillator or
 * filtered-noise value by envelope and gain for each sample. Nothing is kept between calls, so
 * equal input gives equal samples.
 */
#include "platform/audio_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sv {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kAttack = 0.004f;   // seconds
constexpr float kRelease = 0.008f;  // seconds

// Has to run before std::clamp: NaN compares false with both bounds and would pass straight
// through.
float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

float Seconds(const AudioClip& clip) {
    const float d = Finite(clip.duration, 0);
    return std::clamp(d, 0.0f, kMaxClipSeconds);
}

// Expects phase in cycles, in [0, 1). Noise gives 0 here because SynthesizeClip makes it itself.
float Wave(AudioClip::Wave wave, float phase) {
    switch (wave) {
        case AudioClip::Wave::Sine:
            return std::sin(kTwoPi * phase);
        case AudioClip::Wave::Square:
            return phase < 0.5f ? 1.0f : -1.0f;
        case AudioClip::Wave::Triangle:
            return phase < 0.5f ? 4 * phase - 1 : 3 - 4 * phase;
        case AudioClip::Wave::Noise:
            break;
    }
    return 0;
}

}  // namespace

size_t ClipSampleCount(const AudioClip& clip, int sampleRate) {
    if (sampleRate <= 0) return 0;
    return size_t(std::lround(double(Seconds(clip)) * sampleRate));
}

void SynthesizeClip(const AudioClip& clip, int sampleRate, std::vector<float>& out) {
    const size_t total = ClipSampleCount(clip, sampleRate);
    out.assign(total, 0.0f);
    if (total == 0) return;
    const float rate = float(sampleRate);
    const float nyquist = rate * 0.5f;
    auto hz = [&](float f) { return std::clamp(Finite(f, 440), 20.0f, nyquist); };
    const float gain = std::clamp(Finite(clip.gain, 0), 0.0f, 1.0f);
    const float decay = std::max(Finite(clip.decay, 0), 0.0f);
    const float base = hz(clip.frequency);
    const float end = clip.frequencyEnd > 0 ? hz(clip.frequencyEnd) : base;

    const size_t tones = std::max<size_t>(clip.notes.size(), 1);
    // The last tone takes the remainder: 10 samples over 3 notes give 3, 3 and 4. With more notes
    // than samples, tones are one sample long and the break below drops the surplus notes.
    const size_t perTone = std::max<size_t>(total / tones, 1);
    uint32_t noise = 0x9E3779B9u;  // fixed seed: a clip sounds the same every time
    float lowPass = 0;

    for (size_t tone = 0; tone < tones; ++tone) {
        const size_t first = tone * perTone;
        if (first >= total) break;
        const size_t count = tone + 1 == tones ? total - first : perTone;
        float from = base, to = end;
        if (!clip.notes.empty()) {
            // 12 semitones double the base, so 440 Hz becomes 880. Notes replace the sweep:
            // frequencyEnd has no effect on them.
            from = to = hz(base * std::exp2(Finite(clip.notes[tone], 0) / 12.0f));
        }
        // One-pole low-pass coefficient for noise at the tone's frequency.
        const float alpha = 1 - std::exp(-kTwoPi * from / rate);
        const float length = float(count) / rate;
        float phase = 0;
        for (size_t i = 0; i < count; ++i) {
            const float t = float(i) / rate;
            // Reaches 1 on the last sample, so a sweep ends on `to`; a one-sample tone would
            // divide by zero.
            const float share = count > 1 ? float(i) / float(count - 1) : 0;
            float v;
            if (clip.wave == AudioClip::Wave::Noise) {
                noise = noise * 1664525u + 1013904223u;
                const float white = float(noise >> 8) / float(1u << 24) * 2 - 1;
                lowPass += alpha * (white - lowPass);
                v = std::clamp(lowPass * 3, -1.0f, 1.0f);  // the filter takes most of the level
            } else {
                v = Wave(clip.wave, phase);
                // Summing the phase, instead of computing it from t, keeps the wave continuous
                // while the frequency changes.
                phase += (from + (to - from) * share) / rate;
                phase -= std::floor(phase);
            }
            float envelope = std::exp(-decay * t);
            if (t < kAttack) envelope *= t / kAttack;
            if (length - t < kRelease) envelope *= std::max(length - t, 0.0f) / kRelease;
            out[first + i] = gain * envelope * v;
        }
    }
}

}  // namespace sv

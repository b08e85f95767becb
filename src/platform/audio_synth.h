// Clip synthesis: turns an AudioClip's few parameters into mono samples. The game ships no sound
// files; the output renders every clip once, the first time it is played, and keeps the samples.
//
// A clip is one tone (a sweep from frequency to frequencyEnd) or a tune (notes: semitone steps
// from frequency, equal lengths). Each tone gets a 4 ms fade-in, a fade-out over its last 8 ms
// and the exponential decay, so nothing clicks. Noise is white noise through a one-pole low-pass
// at `frequency` (a soft thud for footsteps). Samples lie in [-gain, gain].
#pragma once

#include <cstddef>
#include <vector>

#include "platform/audio.h"

namespace sv {

// Longest clip we render, seconds; longer (or not finite) durations are cut to this.
inline constexpr float kMaxClipSeconds = 60;

// Number of samples `clip` gives at `sampleRate` (Hz [Limit: > 0]).
size_t ClipSampleCount(const AudioClip& clip, int sampleRate);

// Renders `clip` into `out` (resized to ClipSampleCount). Out-of-range parameters are brought
// into range: gain to 0..1, frequencies to 20 Hz .. sampleRate / 2, negative decay to 0.
void SynthesizeClip(const AudioClip& clip, int sampleRate, std::vector<float>& out);

}  // namespace sv

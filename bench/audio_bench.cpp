// Cost of the audio mixer: one mixer call (1,024 stereo frames, what the device asks for about
// 47 times a second at 48 kHz) with 1, 8 and 32 voices playing, on SDL's dummy driver with the
// device paused so that only the benchmark mixes. Reports allocations per call (the goal is none:
// the mixer runs on the device's thread and must never touch the heap).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "platform/audio.h"
#include "platform/audio_sdl.h"

namespace {

void BM_MixVoices(benchmark::State& state) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    sv::SdlAudioOutput output;
    std::string error;
    if (!output.Open(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    output.SetPaused(true);
    sv::AudioClip music;
    music.SetId("bench.music");
    music.wave = sv::AudioClip::Wave::Triangle;
    music.duration = 8;
    music.notes = {0, 4, 7, 12};
    const int voices = int(state.range(0));
    for (int i = 0; i < voices; ++i) {
        sv::AudioEvent e{sv::AudioEvent::Kind::SourcePlay, "bench.music"};
        e.asset = &music;
        e.sourceKey = uint64_t(i + 1);
        e.volume = 0.5f;
        e.loop = true;
        output.Handle(e);
    }
    std::vector<float> out(2 * 1024);
    output.MixFrames(out.data(), 1024);
    const uint64_t before = bench::Allocations();
    for (auto _ : state) {
        output.MixFrames(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["allocs_per_call"] =
        benchmark::Counter(double(bench::Allocations() - before) / double(state.iterations()));
    state.counters["voices"] = double(output.activeVoices());
}
BENCHMARK(BM_MixVoices)->Arg(1)->Arg(8)->Arg(32);

}  // namespace

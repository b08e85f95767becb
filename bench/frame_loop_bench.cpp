// Cost of one engine frame with many ticking components and many waiting routines, and the
// heap allocations a steady-state frame makes (the goal is none).
#include <benchmark/benchmark.h>

#include "alloc_hook.h"
#include "platform/engine.h"

namespace {

struct Spinner : sv::Component {
    float angle = 0;
    void Update() override { angle += sv::Time::deltaTime() * 90.0f; }
    uint8_t Ticks() const override { return kUpdate; }
};

struct Waiter : sv::Component {
    uint8_t Ticks() const override { return 0; }
};

sv::Routine LongWait(double seconds) {
    for (;;) co_await sv::WaitSeconds(seconds);
}

void BM_FrameLoop(benchmark::State& state) {
    const int components = int(state.range(0));
    const int routines = int(state.range(1));
    sv::Engine engine;
    sv::Scene& scene = engine.scene();
    for (int i = 0; i < components; ++i) scene.CreateGameObject("spinner")->AddComponent<Spinner>();
    auto* owner = scene.CreateGameObject("waiters")->AddComponent<Waiter>();
    for (int i = 0; i < routines; ++i) sv::StartRoutine(owner, LongWait(1e9));
    // Some routines that wake every frame keep the resume path honest.
    for (int i = 0; i < 100; ++i) sv::StartRoutine(owner, LongWait(0));
    for (int i = 0; i < 10; ++i) engine.Step(1.0f / 60.0f);  // warm up: Start, list growth

    const uint64_t before = bench::Allocations();
    for (auto _ : state) engine.Step(1.0f / 60.0f);
    const uint64_t allocations = bench::Allocations() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(allocations) / double(state.iterations()));
    state.counters["ticking"] = double(scene.tickingCount());
    state.counters["routines"] = double(engine.routines().activeCount());
    if (allocations != 0) state.SkipWithError("a steady-state frame allocated on the heap");
}
BENCHMARK(BM_FrameLoop)->Args({10000, 10000})->Args({1000, 1000})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

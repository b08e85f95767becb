// Cost of a frame of the small staff store (tests/fixtures/staff_store.json) with eight workers
// restocking from the generator, two guards and four thieves about: the staff machines, the
// registry's task queries, transfers, navigation and animation. Reports the heap allocations per
// frame of the main thread.
#include <benchmark/benchmark.h>

#include <string>

#include "alloc_hook.h"
#include "bench_files.h"
#include "characters/security_manager.h"
#include "characters/thief_manager.h"
#include "characters/workers_manager.h"
#include "platform/engine.h"
#include "platform/random.h"

namespace {

using namespace shopvale;

using bench::ReadText;

std::string FixturePath() { return bench::TestFixturePath("staff_store.json"); }

struct Store {
    static constexpr float kDt = 1.0f / 60.0f;
    sv::SeededRandomSource seeded{11};
    sv::Engine engine;
    WorkersManager* workers = nullptr;
    bool ok = false;

    Store() {
        sv::Random::SetSource(&seeded);
        std::string error;
        if (!engine.LoadAssets(&error)) return;
        if (!engine.LoadSceneJson(ReadText(FixturePath()), "staff_store.json", &error)) return;
        sv::Scene& s = engine.scene();
        workers = s.FindObjectOfType<WorkersManager>();
        SecurityManager* guards = s.FindObjectOfType<SecurityManager>();
        ThiefManager* thieves = s.FindObjectOfType<ThiefManager>();
        if (!workers || !guards || !thieves) return;
        workers->SetSpawnDelay(0);
        guards->SetSpawnDelay(0);
        thieves->SetSpawnDelay(0);
        workers->SetBotsCount(8);
        guards->SetBotsCount(2);
        thieves->SetBotsCount(4);
        engine.Step(kDt);
        ok = true;
    }
    ~Store() { sv::Random::SetSource(nullptr); }
};

void BM_StaffStoreFrame(benchmark::State& state) {
    Store store;
    if (!store.ok) {
        state.SkipWithError("the staff store did not load");
        return;
    }
    for (int i = 0; i < 600; ++i) store.engine.Step(Store::kDt);  // ten seconds of work
    uint64_t frames = 0;
    const uint64_t before = bench::ThreadAllocations();
    for (auto _ : state) {
        store.engine.Step(Store::kDt);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        double(bench::ThreadAllocations() - before) / double(frames ? frames : 1);
    state.counters["workers"] = double(store.workers->BotsCount());
}
BENCHMARK(BM_StaffStoreFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace

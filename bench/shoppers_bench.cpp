// Cost of a frame of the small shopper store (tests/fixtures/shopper_store.json) with twenty
// shoppers going about their shopping: state machines, registry queries, item transfers, the
// cashbox, navigation and the characters' animation. Reports the heap allocations per frame
// (the goal is none once the shoppers are in the store).
#include <benchmark/benchmark.h>

#include <string>

#include "alloc_hook.h"
#include "bench_files.h"
#include "characters/visitor_manager.h"
#include "platform/engine.h"
#include "platform/random.h"
#include "products/collectible.h"
#include "products/collectible_so.h"
#include "products/shelf.h"

namespace {

using namespace shopvale;

using bench::ReadText;

std::string FixturePath() { return bench::TestFixturePath("shopper_store.json"); }

struct Store {
    sv::SeededRandomSource seeded{5};
    sv::Engine engine;
    VisitorManager* visitors = nullptr;
    bool ok = false;

    Store() {
        sv::Random::SetSource(&seeded);
        std::string error;
        for (const char* file : {"data/products.json", "data/skins.json"})
            if (!engine.assets().LoadJson(ReadText(engine.AssetPath(file)), file, &error)) return;
        if (!engine.LoadSceneJson(ReadText(FixturePath()), "shopper_store.json", &error)) return;
        visitors = engine.scene().FindObjectOfType<VisitorManager>();
        engine.Step(kDt);
        ok = visitors != nullptr;
    }
    ~Store() { sv::Random::SetSource(nullptr); }

    void Restock() {
        for (const char* name : {"AppleShelf", "ColaShelf"}) {
            Shelf* shelf = engine.scene().Find(name)->GetComponent<Shelf>();
            CollectibleSO* so = shelf->MainCollectible();
            while (shelf->Count() < shelf->Limit())
                shelf->AddCollectible(
                    so->Spawn(shelf->transform()->position(), sv::Quaternion::identity()),
                    /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/true);
        }
    }

    static constexpr float kDt = 1.0f / 60.0f;
};

void BM_TwentyShoppersFrame(benchmark::State& state) {
    Store store;
    if (!store.ok) {
        state.SkipWithError("the shopper store did not load");
        return;
    }
    store.Restock();
    store.visitors->SetSpawnDelay(0);
    store.visitors->SetInactiveFactor(0);
    store.visitors->SetBotsCount(20);
    for (int i = 0; i < 90; ++i) store.engine.Step(Store::kDt);  // in and walking
    uint64_t frames = 0;
    const uint64_t before = bench::Allocations();
    for (auto _ : state) {
        store.engine.Step(Store::kDt);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        double(bench::Allocations() - before) / double(frames ? frames : 1);
    state.counters["shoppers"] = double(store.visitors->BotsCount());
}
BENCHMARK(BM_TwentyShoppersFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace

// Cost of a store frame full of moving products: 1,000 items animating across 50 containers
// (registered with the LevelManager and ticked by it, as in the game), with every container
// passing one item on to its neighbour each frame so that items keep flying between them.
// Reports the frame time and the heap allocations of a steady-state frame (the goal is none).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "products/level_manager.h"
#include "platform/engine.h"
#include "products/basic_collector.h"
#include "products/collectible.h"
#include "products/collectible_so.h"

namespace {

constexpr const char* kProducts = R"({ "assets": [
  { "type": "AudioClip", "id": "bench.pickup1", "fields": { "wave": "Sine", "frequency": 660, "duration": 0.08 } },
  { "type": "AudioClip", "id": "bench.pickup2", "fields": { "wave": "Sine", "frequency": 700, "duration": 0.08 } },
  { "type": "AudioCollectionSO", "id": "bench.collect", "fields": { "_soundsSet": ["bench.pickup1", "bench.pickup2"] } },
  { "type": "CollectibleSO", "id": "bench.apple",
    "fields": { "_name": 501, "_size": [0.3, 0.2, 0.25], "_weight": 1, "_price": 2, "_axis": "FourWay" } } ] })";

// A bootstrap, the registry, the sound manager (every move plays a pick-up sound) and `containers`
// plain containers in a row, 1 unit apart.
std::string StoreScene(int containers, int capacity) {
    std::string json = R"({ "objects": [
      { "id": "boot", "components": [ { "type": "BootstrapManager", "fields": { "_initList": ["registry", "sounds"] } } ] },
      { "id": "managers", "components": [ { "type": "LevelManager", "id": "registry" },
          { "type": "SoundsManager", "id": "sounds", "fields": { "_collectSounds": "bench.collect" } } ] })";
    for (int i = 0; i < containers; ++i)
        json += R"(, { "name": "Box", "position": [)" + std::to_string(i) +
                R"(, 0, 0], "components": [
          { "type": "BasicCollector", "fields": { "maxObjects": )" +
                std::to_string(capacity) + R"(, "_acceptedAll": true } } ] })";
    return json + "] }";
}

void BM_ProductsAnimating(benchmark::State& state) {
    const int containers = int(state.range(0));
    const int items = int(state.range(1));
    sv::Engine engine;
    std::string error;
    if (!engine.assets().LoadJson(kProducts, "bench_products.json", &error) ||
        !engine.LoadSceneJson(StoreScene(containers, 2 * items / containers), "products_bench.json",
                              &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<shopvale::BasicCollector*> boxes;
    engine.scene().FindObjectsOfType(boxes);
    auto* apple = engine.assets().Get<shopvale::CollectibleSO>("bench.apple");
    for (int i = 0; i < items; ++i) {
        shopvale::Collectible* item = apple->Spawn({0, 5, 0}, sv::Quaternion::identity());
        boxes[size_t(i) % boxes.size()]->AddCollectible(item, /*force=*/true, /*playSound=*/false,
                                                        /*ignoreLimits=*/true);
    }

    // Each container pulls one item from its neighbour (forced: the pacing delay would let only
    // one in five frames move) and keeps its placement window open, so every item animates.
    auto frame = [&] {
        for (size_t i = 0; i < boxes.size(); ++i) {
            boxes[i]->MoveFrom(boxes[(i + 1) % boxes.size()], /*force=*/true, /*playSound=*/true,
                               /*ignoreLimits=*/false);
            boxes[i]->RefreshPositionsUpdater();
        }
        engine.Step(1.0f / 60.0f);
    };
    for (int i = 0; i < 120; ++i) frame();  // warm up: routine slots, lists, parents' children

    const size_t soundsBefore = engine.audio().recorder().Count(sv::AudioEvent::Kind::OneShot);
    const uint64_t before = bench::Allocations();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const uint64_t allocations = bench::Allocations() - before;
    const double frames = double(state.iterations());
    state.counters["frame_ms"] = benchmark::Counter(1e3 * seconds / frames);
    state.counters["allocs_per_frame"] = benchmark::Counter(double(allocations) / frames);
    state.counters["sounds_per_frame"] = benchmark::Counter(
        double(engine.audio().recorder().Count(sv::AudioEvent::Kind::OneShot) - soundsBefore) /
        frames);
    state.counters["items"] = double(items);
    state.counters["containers"] = double(shopvale::LevelManager::I()->All().size());
    if (allocations != 0) state.SkipWithError("a steady-state frame allocated on the heap");
}
BENCHMARK(BM_ProductsAnimating)->Args({50, 1000})->Unit(benchmark::kMicrosecond);

}  // namespace

// Cost of a store frame with busy checkouts: self-service counters scanning baskets without end
// (every scanned basket is laid on the input again as the next customer's), each charge paying
// into the balance with a floating notification and the till sound. Reports the frame time, the
// charges made and the heap allocations of a steady-state frame (the goal is none).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "checkout/cashbox.h"
#include "checkout/cashbox_state_machine.h"
#include "economy/player_manager.h"
#include "platform/engine.h"
#include "products/collectible.h"
#include "products/collectible_so.h"
#include "products/collector.h"

namespace {

constexpr const char* kAssets = R"({ "assets": [
  { "type": "AudioClip", "id": "bench.beep", "fields": { "frequency": 1200, "duration": 0.05 } },
  { "type": "AudioClip", "id": "bench.till", "fields": { "frequency": 900, "duration": 0.2 } },
  { "type": "CollectibleSO", "id": "bench.cola",
    "fields": { "_name": 201, "_size": [0.2, 0.3, 0.2], "_weight": 1, "_price": 3 } } ] })";

std::string CheckoutScene(int counters) {
    std::string json = R"({
      "prefabs": [ { "id": "note", "object": { "components": [ { "type": "MoneyNotification" } ] } } ],
      "objects": [
      { "id": "boot", "components": [ { "type": "BootstrapManager", "fields": { "_initList": ["registry", "money", "sounds"] } } ] },
      { "id": "managers", "components": [ { "type": "LevelManager", "id": "registry" },
          { "type": "PlayerManager", "id": "money", "fields": { "_notification": "note" } },
          { "type": "SoundsManager", "id": "sounds" } ] })";
    for (int i = 0; i < counters; ++i) {
        const std::string n = std::to_string(i);
        json += R"(, { "name": "Till", "position": [)" + std::to_string(3 * i) +
                R"(, 0, 0], "components": [
          { "type": "Cashbox", "id": "box)" +
                n + R"(", "fields": { "input": "in)" + n + R"(", "checker": "scan)" + n +
                R"(", "output": "out)" + n + R"(", "_queuePath": "queue)" + n +
                R"(", "scanSounds": ["bench.beep"], "_kachingSound": "bench.till" } },
          { "type": "CashboxStateMachine" } ],
          "children": [
            { "components": [ { "type": "CashboxInputCollector", "id": "in)" +
                n + R"(", "fields": { "_acceptedAll": true } } ] },
            { "components": [ { "type": "BasicCollector", "id": "scan)" +
                n + R"(", "fields": { "maxObjects": 1, "_acceptedAll": true } } ] },
            { "components": [ { "type": "BasicCollector", "id": "out)" +
                n + R"(", "fields": { "_acceptedAll": true } } ] },
            { "components": [
                { "type": "SplineContainer", "id": "line)" +
                n + R"(", "fields": { "splines": [ { "knots": [[0, 0, 0], [0, 0, -3]] } ] } },
                { "type": "QueueSplinePath", "id": "queue)" +
                n + R"(", "fields": { "_spline": "line)" + n + R"(", "stepSize": 1 } } ] } ] })";
    }
    return json + "] }";
}

void BM_CheckoutsScanning(benchmark::State& state) {
    const int counters = int(state.range(0));
    constexpr int kBasket = 4;
    sv::Engine engine;
    std::string error;
    if (!engine.assets().LoadJson(kAssets, "bench_checkout.json", &error) ||
        !engine.LoadSceneJson(CheckoutScene(counters), "checkout_bench.json", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<shopvale::Cashbox*> boxes;
    engine.scene().FindObjectsOfType(boxes);
    auto* cola = engine.assets().Get<shopvale::CollectibleSO>("bench.cola");
    int seat = 0;  // the queue holds shoppers only by identity
    for (shopvale::Cashbox* box : boxes) {
        box->AddVisitorToQueue(reinterpret_cast<shopvale::Visitor*>(&seat));
        for (int i = 0; i < kBasket; ++i)
            box->Input()->AddCollectible(cola->Spawn({}, sv::Quaternion::identity()),
                                         /*force=*/true, /*playSound=*/false,
                                         /*ignoreLimits=*/true);
    }
    // Once a customer has paid (the counter is idle again), the next one lays the same basket on
    // the input.
    auto frame = [&] {
        for (shopvale::Cashbox* box : boxes) {
            auto* machine = static_cast<shopvale::CashboxStateMachine*>(box->Machine());
            if (box->Output()->Count() == kBasket && machine->CurrentState() == machine->Idle())
                while (box->Input()->MoveFrom(box->Output(), /*force=*/true, /*playSound=*/false,
                                              /*ignoreLimits=*/false)) {
                }
        }
        engine.Step(1.0f / 60.0f);
    };
    // Warm up. Every add and removal starts its own short readiness wait, and the waits' frames
    // are kept for reuse once they end; how many run at once depends on how the counters'
    // random pauses happen to line up, so a plain warm-up reaches the peak only by chance. A
    // burst of moves far beyond anything a store frame does fills the frame free list first,
    // then a few seconds of trading settle the pools and lists.
    for (int round = 0; round < 10; ++round)
        for (shopvale::Cashbox* box : boxes) {
            while (box->Output()->MoveFrom(box->Input(), /*force=*/true, /*playSound=*/false,
                                           /*ignoreLimits=*/true)) {
            }
            while (box->Input()->MoveFrom(box->Output(), /*force=*/true, /*playSound=*/false,
                                          /*ignoreLimits=*/true)) {
            }
        }
    for (int i = 0; i < 1200; ++i) frame();

    auto* money = shopvale::PlayerManager::I();
    const float earnedBefore = money->EarnedMoney();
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
    state.counters["charges_per_frame"] =
        benchmark::Counter(double(money->EarnedMoney() - earnedBefore) / (3.0 * kBasket) / frames);
    if (allocations != 0) state.SkipWithError("a steady-state frame allocated on the heap");
}
BENCHMARK(BM_CheckoutsScanning)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace

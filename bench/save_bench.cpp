// Cost of saving a store-sized game: the capture on the main thread (the part of the periodic save
// the frame pays for; goal under 0.5 ms), the encoding and the durable write (the writer thread's
// part), and the whole pause save on the main thread.
//
// The store: the money, the sounds, the play time, 64 shelves with their savers, 96 unlockers,
// 12 expansion stages and three staff managers with 12 staff records each.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "alloc_hook.h"
#include "characters/upgrade_levels.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/save/auto_save.h"
#include "platform/save/save_format.h"

namespace {

// Stand-ins with the saved fields of classes still being written (unlockers, stages, staff).
class BenchUnlocker : public sv::Component {
    SV_COMPONENT(BenchUnlocker)
public:
    static void Reflect(sv::FieldTable<BenchUnlocker>& t) {
        t.Field("_showInfo", &BenchUnlocker::_showInfo).Saved();
        t.Field("_paidAmount", &BenchUnlocker::_paidAmount).Saved();
        t.Field("unlockedAt", &BenchUnlocker::unlockedAt).Saved();  // ticks since the year 1
    }
    uint8_t Ticks() const override { return 0; }
    bool _showInfo = true;
    float _paidAmount = 12.5f;
    int64_t unlockedAt = 638400000000000000;
};
SV_REGISTER_COMPONENT(BenchUnlocker);

class BenchStage : public sv::Component {
    SV_COMPONENT(BenchStage)
public:
    static void Reflect(sv::FieldTable<BenchStage>& t) {
        t.Field("_unlocked", &BenchStage::_unlocked).Saved();
    }
    uint8_t Ticks() const override { return 0; }
    bool _unlocked = true;
};
SV_REGISTER_COMPONENT(BenchStage);

class BenchStaff : public sv::Component {
    SV_COMPONENT(BenchStaff)
public:
    static void Reflect(sv::FieldTable<BenchStaff>& t) {
        t.Field("_workerStats", &BenchStaff::_workerStats).Saved();
        t.Field("_targetCount", &BenchStaff::_targetCount).Saved();
    }
    uint8_t Ticks() const override { return 0; }
    std::vector<shopvale::WorkerStats> _workerStats =
        std::vector<shopvale::WorkerStats>(12, {2, 3, true});
    int _targetCount = 12;
};
SV_REGISTER_COMPONENT(BenchStaff);

std::string StoreScene() {
    std::string s = R"({ "objects": [
      { "id": "money", "persistentId": "PlayerManager", "components": [ { "type": "PlayerManager", "fields": { "_collectedMoney": 123456.5 } } ] },
      { "id": "sounds", "persistentId": "SoundsManager", "components": [ { "type": "SoundsManager" } ] },
      { "id": "clock", "persistentId": "TimeInGameCounter", "components": [ { "type": "TimeInGameCounter" } ] })";
    for (int i = 0; i < 64; ++i)
        s +=
            R"(, { "id": "shelf)" + std::to_string(i) + R"(", "persistentId": "shelf-)" +
            std::to_string(i) +
            R"(", "components": [ { "type": "BasicCollector" }, { "type": "CollectorSaver", "fields": { "countedCollectibles": 9, "_collectibleName": 0 } } ] })";
    for (int i = 0; i < 96; ++i)
        s += R"(, { "id": "unlocker)" + std::to_string(i) + R"(", "persistentId": "unlocker-)" +
             std::to_string(i) + R"(", "components": [ { "type": "BenchUnlocker" } ] })";
    for (int i = 0; i < 12; ++i)
        s += R"(, { "id": "stage)" + std::to_string(i) + R"(", "persistentId": "stage-)" +
             std::to_string(i) + R"(", "components": [ { "type": "BenchStage" } ] })";
    for (const char* staff : {"WorkersManager", "SecurityManager", "ThiefManager"})
        s += std::string(R"(, { "id": ")") + staff + R"(", "persistentId": ")" + staff +
             R"(", "components": [ { "type": "BenchStaff" } ] })";
    return s + "] }";
}

// An engine with the store loaded and the save manager on a scratch directory.
struct Store {
    Store()
        : dir(std::filesystem::temp_directory_path() /
              ("shopvale-save-bench-" + std::to_string(::getpid()))) {
        sv::Log::SetMinLevel(sv::Log::Level::Warn);
        std::filesystem::remove_all(dir);
        saves = std::make_unique<sv::AutoSave>(dir.string());
        engine.AddSystem(saves.get());
        std::string error;
        if (!engine.LoadSceneJson(StoreScene(), "save_bench.json", &error))
            sv::Log::Error("{}", error);
    }
    ~Store() {
        engine.RemoveSystem(saves.get());
        saves.reset();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    sv::Engine engine;
    std::unique_ptr<sv::AutoSave> saves;
};

void BM_SaveCapture(benchmark::State& state) {
    Store store;
    auto plan = store.saves->plan();
    sv::SaveCapture capture;
    sv::CaptureSaveValues(plan, capture);  // the buffers reach their size once
    const uint64_t before = bench::Allocations();
    for (auto _ : state) {
        sv::CaptureSaveValues(plan, capture);
        benchmark::DoNotOptimize(capture.values.data());
    }
    state.counters["components"] = double(plan->entries.size());
    state.counters["captured_bytes"] = double(capture.values.size());
    state.counters["allocs_per_capture"] =
        benchmark::Counter(double(bench::Allocations() - before) / double(state.iterations()));
}
BENCHMARK(BM_SaveCapture)->Unit(benchmark::kMicrosecond);

// The main thread's whole share of a periodic save: capture and hand-over to the writer.
void BM_SaveInBackgroundRequest(benchmark::State& state) {
    Store store;
    store.saves->SaveInBackground();
    store.saves->WaitForBackgroundSaves();
    for (auto _ : state) {
        store.saves->SaveInBackground();
        state.PauseTiming();
        store.saves->WaitForBackgroundSaves();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveInBackgroundRequest)->Unit(benchmark::kMicrosecond);

void BM_SaveEncode(benchmark::State& state) {
    Store store;
    sv::SaveCapture capture;
    sv::CaptureSaveValues(store.saves->plan(), capture);
    for (auto _ : state) {
        sv::EncodeSaveFile(capture, "AutoSave", capture.text);
        benchmark::DoNotOptimize(capture.text.data());
    }
    state.counters["file_bytes"] = double(capture.text.size());
}
BENCHMARK(BM_SaveEncode)->Unit(benchmark::kMicrosecond);

// Temporary file, flush to disk, backup link, rename, directory flush.
void BM_SaveWrite(benchmark::State& state) {
    Store store;
    sv::SaveCapture capture;
    sv::CaptureSaveValues(store.saves->plan(), capture);
    sv::EncodeSaveFile(capture, "AutoSave", capture.text);
    sv::SaveStore& disk = store.saves->store();
    for (auto _ : state) disk.Write(disk.BeginSave(), capture.text);
}
BENCHMARK(BM_SaveWrite)->Unit(benchmark::kMillisecond);

// The pause save: everything on the main thread.
void BM_SaveNow(benchmark::State& state) {
    Store store;
    for (auto _ : state) store.saves->SaveNow();
}
BENCHMARK(BM_SaveNow)->Unit(benchmark::kMillisecond);

// Reading the file back and checking it against the scene, as a start of the game does.
void BM_SaveRestore(benchmark::State& state) {
    Store store;
    store.saves->SaveNow();
    const std::string scene = StoreScene();
    std::string error;
    for (auto _ : state) store.engine.LoadSceneJson(scene, "save_bench.json", &error);
}
BENCHMARK(BM_SaveRestore)->Unit(benchmark::kMillisecond);

// A small file that is costly to read: 400,000 empty objects (1.2 MB) under a key the game does
// not know, beside an ordinary save. Reading is linear in the file's size, so this stays far
// under a second (the target in scripts/bench.sh's table). Named for the store filter there.
void BM_StoreSaveReadManyEmptyObjects(benchmark::State& state) {
    std::string file = R"({"format":"shopvale-save","version":2,"padding":[)";
    for (int i = 0; i < 400000; ++i) file += i ? ",{}" : "{}";
    file += R"(],"keys":{"AutoSave":{}}})";
    for (auto _ : state) {
        sv::SaveFileContents contents;
        std::string error;
        if (!sv::ParseSaveFile(file, &contents, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(contents.keys.data());
    }
    state.counters["file_bytes"] = double(file.size());
}
BENCHMARK(BM_StoreSaveReadManyEmptyObjects)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

// The shipped store ("Shopvale") as a player meets it late in a game: every stage open, the
// shoppers, workers, guards and thieves at their full crowd, headless. The stages are opened the
// way a player opens them (every unlocker bought, which opens the next stage), then the crowd
// plays for a few game minutes so that what is measured is the steady state. One store is built
// for the whole run so that the whole frame and its two big parts are measured on the same scene:
//
//   BM_StoreStartup       a new game: data assets + scene load, then the first frame (which builds
//                         the navigation surfaces); the surfaces' build is also timed on its own
//                         (goal: load + first frame under 0.5 s)
//   BM_StoreFrame         one whole frame of the full store and its heap allocations on the main
//                         thread (goal: none in a frame that spawns nothing new; the frames in
//                         which a pool built an object, and the save writer's thread, are
//                         counted apart)
//   BM_StoreCrowdUpdate   the navigation system's step alone (path searches, crowd, transforms)
//   BM_StorePhysicsStep   one physics step alone
//                         (goal: the whole frame within 2x crowd update + physics step)
//   BM_StoreNavRebuild    the worst frame while the navigation rebuilds after a stage opened
//                         (goal: under one 16.7 ms frame)
//   BM_StoreSaveCapture   the save's capture on the main thread (goal: under 0.5 ms)
//   BM_StoreSaveEncodeWrite  encoding the capture and the durable write (the writer thread's part)
//   BM_StoreDrawCallsGl   the OpenGL draw of the full store into a real window, counting the draw
//                         calls the backend issued (goal: under 64); skipped without a display
//
// A bot kind whose manager the scene does not have yet reports -1 in its counter ("n/a").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "app/game_session.h"
#include "characters/security_manager.h"
#include "characters/thief_manager.h"
#include "characters/visitor_manager.h"
#include "characters/workers_manager.h"
#include "economy/expansion.h"
#include "economy/level_object_manager.h"
#include "economy/player_manager.h"
#include "economy/unlocker.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/nav/nav_system.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics_world.h"
#include "platform/render/gl_backend.h"
#include "platform/render/render_world.h"
#include "platform/save/auto_save.h"
#include "platform/save/save_format.h"
#include "platform/window/window.h"

namespace {

using namespace shopvale;
using Clock = std::chrono::steady_clock;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kShoppers = 100, kWorkers = 10, kGuards = 5, kThieves = 10;
// Game seconds the full crowd plays before anything is measured: several shopper visits, so the
// pools hold everyone who comes back.
constexpr float kWarmUpSeconds = 240;
constexpr float kSteadyWindowSeconds = 30;
constexpr float kMaxWarmUpSeconds = 1200;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A scratch data directory per process: the bench never touches the player's save.
std::string ScratchDir(const char* what) {
    return (std::filesystem::temp_directory_path() /
            (std::string("shopvale-store-bench-") + what + "-" + std::to_string(::getpid())))
        .string();
}

Options BenchOptions(const std::string& dir) {
    Options o;
    o.headless = true;
    o.seed = 7;                      // the same store on every run
    o.saveDir = dir;                 // a new game: nothing to restore
    o.timeServerHost = "127.0.0.1";  // nothing listens there: the device clock is used at once
    o.timeServerPort = 1;
    return o;
}

template <class M>
void Populate(M* manager, int count) {
    if (!manager) return;
    manager->SetSpawnDelay(0);
    manager->SetInactiveFactor(0);
    manager->SetBotsCount(count);
}

template <class M>
double Live(M* manager) {
    return manager ? double(manager->BotsCount()) : -1.0;
}

// The full store, built once: opened stages, the crowd in and walking.
class FullStore {
public:
    static FullStore& Get() {
        static FullStore store;
        return store;
    }

    sv::Engine& engine() { return session_->engine(); }
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    int stagesOpened() const { return stagesOpened_; }
    int stagesTotal() const { return stagesTotal_; }

    // Steps and remembers the slowest frame (and when it came) since the store was built.
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            KeepCrowd();
            const auto t0 = Clock::now();
            engine().Step(kDt);
            const double ms = Ms(Clock::now() - t0);
            if (ms > worstFrameMs_) {
                worstFrameMs_ = ms;
                worstFrameAt_ = sv::Time::time();
            }
        }
    }
    double worstFrameMs() const { return worstFrameMs_; }
    double worstFrameAt() const { return worstFrameAt_; }

    // The managers recompute their targets from the stock and the rating; the bench holds the
    // crowd at the counts it measures.
    void KeepCrowd() {
        if (VisitorManager* v = VisitorManager::I()) {
            v->SetMinVisitors(kShoppers);
            v->SetBotsCount(kShoppers);
        }
        if (ThiefManager* t = ThiefManager::I()) {
            t->SetMaxThiefesValue(kThieves);
            t->SetBotsCount(kThieves);
        }
        if (WorkersManager* w = WorkersManager::I()) w->SetBotsCount(kWorkers);
        if (SecurityManager* s = SecurityManager::I()) s->SetBotsCount(kGuards);
    }

    void Report(benchmark::State& state) {
        state.counters["shoppers"] = Live(VisitorManager::I());
        state.counters["workers"] = Live(WorkersManager::I());
        state.counters["guards"] = Live(SecurityManager::I());
        state.counters["thieves"] = Live(ThiefManager::I());
        state.counters["agents"] = double(engine().navigation().agentCount());
        state.counters["bodies"] = double(engine().physics().bodyCount());
        state.counters["colliders"] = double(engine().physics().colliderCount());
        state.counters["stages_open"] = double(StagesOpen());
        state.counters["stages"] = double(stagesTotal_);
        state.counters["unlockers_bought"] = double(unlockersBought_);
        state.counters["stages_forced_open"] = double(stagesForced_);
        state.counters["warm_up_s"] = double(warmUpSeconds_);
        state.counters["objects"] = double(engine().scene().objectCount());
    }

    // Buys every unlocker of the open part of the store as a player would: the price goes on the
    // balance and is paid from it, and the waiting time is taken off as watched advertisements
    // take it off. A stage whose unlockers are all unlocked opens the next one by itself, so this
    // runs until nothing is left to buy. Returns the unlockers bought.
    int BuyEveryUnlocker() {
        int bought = 0;
        for (int round = 0; round < 64; ++round) {
            std::vector<Unlocker*> unlockers;
            engine().scene().FindObjectsOfType(unlockers, true);
            int now = 0;
            for (Unlocker* u : unlockers) {
                if (!u->gameObject()->activeInHierarchy() || u->Unlocked()) continue;
                PlayerManager* money = PlayerManager::I();
                if (!money) return bought;
                if (!u->FullPaid()) {
                    money->AddMoney(u->NeedToPay() + 1, sv::Vector3::zero(), false, false);
                    while (!u->FullPaid() && u->PayFromBalance() > 0) {
                    }
                }
                u->AdTimerIncrease(std::numeric_limits<int>::max());
                ++now;
            }
            // The unlockers' machines move through the money and the time phase, the opened
            // stages grow in.
            Step(int(3.0f / kDt));
            if (now == 0) break;
            bought += now;
        }
        return bought;
    }

    // The stages open now, out of all the scene has.
    int StagesOpen() {
        std::vector<Expansion*> stages;
        engine().scene().FindObjectsOfType(stages, true);
        int open = 0;
        for (Expansion* e : stages) open += e->IsUnlocked() ? 1 : 0;
        return open;
    }

    // Opens the next closed stage; false when every stage is open.
    bool OpenNextStage() {
        std::vector<Expansion*> stages;
        engine().scene().FindObjectsOfType(stages, true);
        std::sort(stages.begin(), stages.end(),
                  [](Expansion* a, Expansion* b) { return a->Level() < b->Level(); });
        for (Expansion* e : stages)
            if (!e->IsUnlocked()) {
                e->UnlockExpansion(true);
                ++stagesOpened_;
                return true;
            }
        return false;
    }

private:
    FullStore() : dir_(ScratchDir("full")) {
        sv::Log::SetMinLevel(sv::Log::Level::Warn);
        std::filesystem::remove_all(dir_);
        session_ = std::make_unique<GameSession>(BenchOptions(dir_));
        if (!session_->Start(&error_)) return;
        engine().render().pipeline().headlessGeometry = false;  // as the headless game runs
        engine().Step(kDt);
        std::vector<Expansion*> stages;
        engine().scene().FindObjectsOfType(stages, true);
        stagesTotal_ = int(stages.size());
        // Every stage through the game's own way in: buying what is for sale opens the next
        // stage. A stage that buying cannot reach (a chain the scene does not close) is opened
        // directly and counted, so the table can say so.
        unlockersBought_ = BuyEveryUnlocker();
        while (OpenNextStage()) {
            ++stagesForced_;
            Step(int(6.0f / kDt));
            unlockersBought_ += BuyEveryUnlocker();
        }
        Step(int(6.0f / kDt));  // the last rebuild lands
        // The crowd at its full size at once (no spawn spacing, the leavers not replaced early),
        // then long enough for shoppers to leave and come back from the pool and for the
        // products in circulation to reach their working number: the frames measured after
        // this are the store's steady state, re-spawns included.
        Populate(VisitorManager::I(), kShoppers);
        Populate(WorkersManager::I(), kWorkers);
        Populate(SecurityManager::I(), kGuards);
        Populate(ThiefManager::I(), kThieves);
        KeepCrowd();
        Step(int(kWarmUpSeconds / kDt));
        // Then until the store stops growing: while the shelves of the opened stages still fill,
        // new products are built for the pool; the steady state begins when a whole window
        // passes without a new object.
        size_t objects = engine().scene().objectCount();
        while (warmUpSeconds_ < kMaxWarmUpSeconds) {
            Step(int(kSteadyWindowSeconds / kDt));
            warmUpSeconds_ += kSteadyWindowSeconds;
            const size_t now = engine().scene().objectCount();
            if (now == objects) break;
            objects = now;
        }
        warmUpSeconds_ += kWarmUpSeconds;
        engine().navigation().WaitForWorker();
        ok_ = true;
    }
    ~FullStore() {
        session_.reset();
        std::filesystem::remove_all(dir_);
    }

    std::string dir_;
    std::unique_ptr<GameSession> session_;
    std::string error_;
    int stagesOpened_ = 0;
    int stagesTotal_ = 0;
    int stagesForced_ = 0;
    int unlockersBought_ = 0;
    float warmUpSeconds_ = 0;
    bool ok_ = false;
    double worstFrameMs_ = 0;
    double worstFrameAt_ = 0;
};

bool Ready(benchmark::State& state) {
    FullStore& store = FullStore::Get();
    if (!store.ok()) state.SkipWithError(("the store did not load: " + store.error()).c_str());
    return store.ok();
}

// Runs before the shared store exists: every engine starts the game clock afresh.
void BM_StoreStartup(benchmark::State& state) {
    sv::Log::SetMinLevel(sv::Log::Level::Warn);
    double load = 0, first = 0, nav = 0, worst = 0;
    for (auto _ : state) {
        const std::string dir = ScratchDir("startup");
        std::filesystem::remove_all(dir);
        {
            const auto t0 = Clock::now();
            GameSession session(BenchOptions(dir));
            std::string error;
            if (!session.Start(&error)) {
                state.SkipWithError(("the store did not load: " + error).c_str());
                break;
            }
            const auto t1 = Clock::now();
            session.engine().render().pipeline().headlessGeometry = false;
            session.engine().Step(kDt);  // wakes the store and builds its surfaces
            const auto t2 = Clock::now();
            state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
            load += Ms(t1 - t0);
            first += Ms(t2 - t1);
            worst = std::max(worst, Ms(t2 - t0));
            // The surfaces' build on its own, on this thread, as the first frame does it.
            std::vector<sv::NavMeshSurface*> surfaces;
            session.engine().scene().FindObjectsOfType(surfaces, true);
            const auto n0 = Clock::now();
            for (sv::NavMeshSurface* s : surfaces) s->BuildNavMesh();
            nav += Ms(Clock::now() - n0);
            state.counters["surfaces"] = double(surfaces.size());
        }
        std::filesystem::remove_all(dir);
    }
    const double n = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["scene_load_ms"] = load / n;
    state.counters["first_frame_ms"] = first / n;
    state.counters["nav_build_ms"] = nav / n;
    state.counters["startup_ms"] = (load + first) / n;
    state.counters["worst_startup_ms"] = worst;
}
BENCHMARK(BM_StoreStartup)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StoreFrame(benchmark::State& state) {
    if (!Ready(state)) return;
    FullStore& store = FullStore::Get();
    store.Step(60);
    uint64_t frames = 0;
    const size_t objectsBefore = store.engine().scene().objectCount();
    const uint64_t before = bench::ThreadAllocations(), beforeAll = bench::Allocations();
    bench::TraceAllocations(true);
    // A frame in which a pool had to build an object (more products or labels out at once than
    // ever before) spawned something; the others are the steady frames the goal is about.
    uint64_t steadyFrames = 0, steadyAllocations = 0;
    for (auto _ : state) {
        const uint64_t a0 = bench::ThreadAllocations();
        const size_t o0 = store.engine().scene().objectCount();
        store.KeepCrowd();
        store.engine().Step(kDt);
        ++frames;
        if (store.engine().scene().objectCount() == o0) {
            ++steadyFrames;
            steadyAllocations += bench::ThreadAllocations() - a0;
        }
    }
    bench::TraceAllocations(false);
    const uint64_t allocations = bench::ThreadAllocations() - before;
    const uint64_t elsewhere = bench::Allocations() - beforeAll - allocations;
    // The frame's own (main thread); the save writer's encode and write come on top.
    state.counters["allocs_per_frame"] = double(allocations) / double(frames ? frames : 1);
    state.counters["allocs_per_steady_frame"] =
        double(steadyAllocations) / double(steadyFrames ? steadyFrames : 1);
    state.counters["frames_with_builds"] = double(frames - steadyFrames);
    state.counters["other_thread_allocs"] = double(elsewhere);
    // Objects the pools had to build meanwhile.
    state.counters["objects_built"] =
        double(store.engine().scene().objectCount()) - double(objectsBefore);
    // The slowest frame while the store was being built and filled (after the first).
    state.counters["setup_worst_frame_ms"] = store.worstFrameMs();
    state.counters["setup_worst_frame_at_s"] = store.worstFrameAt();
    store.Report(state);
}
BENCHMARK(BM_StoreFrame)->Iterations(1200)->Unit(benchmark::kMicrosecond);

// The crowd's step on the same store, without the game around it: the delta stays the last
// frame's, so the agents walk on as they would.
void BM_StoreCrowdUpdate(benchmark::State& state) {
    if (!Ready(state)) return;
    FullStore& store = FullStore::Get();
    sv::NavigationSystem& nav = store.engine().navigation();
    for (auto _ : state) nav.BeforeUpdate();
    store.Report(state);
}
BENCHMARK(BM_StoreCrowdUpdate)->Iterations(1200)->Unit(benchmark::kMicrosecond);

void BM_StorePhysicsStep(benchmark::State& state) {
    if (!Ready(state)) return;
    FullStore& store = FullStore::Get();
    sv::PhysicsWorld& physics = store.engine().physics();
    for (auto _ : state) physics.FixedStep(sv::Time::fixedDeltaTime());
    store.Report(state);
}
BENCHMARK(BM_StorePhysicsStep)->Iterations(1200)->Unit(benchmark::kMicrosecond);

// One rebuild per iteration: a stage opens (when one is still closed; otherwise the level is
// set again, which asks for the same rebuild), and the frames run until the new meshes are in.
// The iteration's time is the worst of those frames. In play the swap comes a quarter second
// of frames after the build started, long after the worker finished; stepping as fast as the
// bench does would reach it sooner, so the bench lets the worker finish (untimed) first.
// A scene whose LevelObjectManager names no surfaces rebuilds nothing there: then the bench
// rebuilds every surface the moment the manager would have (reported as direct_surface_rebuilds).
void BM_StoreNavRebuild(benchmark::State& state) {
    if (!Ready(state)) return;
    FullStore& store = FullStore::Get();
    LevelObjectManager* levels = LevelObjectManager::I();
    if (!levels) {
        state.SkipWithError("the store has no LevelObjectManager");
        return;
    }
    sv::NavigationSystem& nav = store.engine().navigation();
    std::vector<sv::NavMeshSurface*> surfaces;
    store.engine().scene().FindObjectsOfType(surfaces);
    double worst = 0, frameSum = 0;
    uint64_t frames = 0, builds = 0;
    int rebuilds = 0, byStage = 0, direct = 0;
    for (auto _ : state) {
        nav.WaitForWorker();
        const int before = levels->NavMeshRebuilds();
        const uint64_t buildsBefore = nav.buildsStarted();
        if (store.OpenNextStage())
            ++byStage;
        else
            levels->SetCurrentLevel(levels->CurrentLevel());
        double iterationWorst = 0;
        // The 3 s wait, the swap some frames later, and a margin.
        const int limit = int((LevelObjectManager::kNavRebuildDelay + 2.0) / kDt);
        int fired = -1;
        for (int i = 0; i < limit; ++i) {
            if (nav.buildsInFlight()) nav.WaitForWorker();
            store.KeepCrowd();
            const auto t0 = Clock::now();
            store.engine().Step(kDt);
            const bool firedNow = fired < 0 && levels->NavMeshRebuilds() > before;
            if (firedNow && nav.buildsStarted() == buildsBefore) {
                for (sv::NavMeshSurface* s : surfaces) s->UpdateNavMesh();
                ++direct;
            }
            const double ms = Ms(Clock::now() - t0);
            iterationWorst = std::max(iterationWorst, ms);
            frameSum += ms;
            ++frames;
            if (firedNow) fired = i;
            if (fired >= 0 && i > fired + nav.rebuildSwapDelayFrames() + 30) break;
        }
        rebuilds += levels->NavMeshRebuilds() > before ? 1 : 0;
        builds += nav.buildsStarted() - buildsBefore;
        worst = std::max(worst, iterationWorst);
        state.SetIterationTime(iterationWorst / 1000.0);
    }
    state.counters["worst_frame_ms"] = worst;
    state.counters["mean_frame_ms"] = frames ? frameSum / double(frames) : 0;
    state.counters["rebuilds"] = double(rebuilds);
    state.counters["surface_builds"] = double(builds);
    state.counters["direct_surface_rebuilds"] = double(direct);
    state.counters["opened_by_stage"] = double(byStage);
    store.Report(state);
    if (rebuilds == 0 || builds == 0) state.SkipWithError("no navigation rebuild happened");
}
BENCHMARK(BM_StoreNavRebuild)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StoreSaveCapture(benchmark::State& state) {
    if (!Ready(state)) return;
    sv::AutoSave* saves = sv::AutoSave::Current();
    if (!saves || !saves->plan()) {
        state.SkipWithError("no save system");
        return;
    }
    saves->WaitForBackgroundSaves();
    auto plan = saves->plan();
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
        double(bench::Allocations() - before) / double(state.iterations());
}
BENCHMARK(BM_StoreSaveCapture)->Unit(benchmark::kMicrosecond);

// What the writer thread does with a capture: encode, then temporary file, flush, backup,
// rename, directory flush.
void BM_StoreSaveEncodeWrite(benchmark::State& state) {
    if (!Ready(state)) return;
    sv::AutoSave* saves = sv::AutoSave::Current();
    if (!saves || !saves->plan()) {
        state.SkipWithError("no save system");
        return;
    }
    saves->WaitForBackgroundSaves();  // the store's own writer is idle while the bench writes
    sv::SaveCapture capture;
    sv::CaptureSaveValues(saves->plan(), capture);
    sv::SaveStore& disk = saves->store();
    double encode = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        sv::EncodeSaveFile(capture, "AutoSave", capture.text);
        encode += Ms(Clock::now() - t0);
        disk.Write(disk.BeginSave(), capture.text);
    }
    state.counters["encode_ms"] = encode / double(state.iterations());
    state.counters["file_bytes"] = double(capture.text.size());
}
BENCHMARK(BM_StoreSaveEncodeWrite)->Unit(benchmark::kMillisecond);

void BM_StoreDrawCallsGl(benchmark::State& state) {
    if (!Ready(state)) return;
    if (!sv::Window::DisplayAvailable()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    FullStore& store = FullStore::Get();
    sv::Window window;
    sv::WindowSettings settings;
    settings.vsync = false;
    settings.resizable = false;
    if (!window.Open(settings)) {
        state.SkipWithError("the window could not be opened");
        return;
    }
    {
        sv::RenderWorld& render = store.engine().render();
        render.SetViewportSize(window.Width(), window.Height());
        render.SetBackend(sv::MakeGlRenderBackend());
        auto frame = [&] {
            window.PollEvents();
            store.KeepCrowd();
            store.engine().Step(kDt);
            window.BeginFrame();
            render.Draw(window.Width(), window.Height());
            window.EndFrame();
        };
        for (int i = 0; i < 10; ++i) frame();  // the driver compiles its shader variants
        uint32_t most = 0;
        for (auto _ : state) {
            frame();
            most = std::max(most, render.backend().LastDrawCalls());
        }
        state.counters["gl_draw_calls"] = double(render.backend().LastDrawCalls());
        state.counters["gl_draw_calls_max"] = double(most);
        state.counters["visible"] = double(render.stats().visibleRenderers);
        state.counters["instances"] = double(render.stats().instances);
        render.SetBackend(nullptr);  // while the context is still there
    }
    window.Close();
    store.Report(state);
}
BENCHMARK(BM_StoreDrawCallsGl)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace

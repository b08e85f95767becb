// The shipped store ("Shopvale") as a player meets it late in a game: every stage open, the
// shoppers, workers, guards and thieves at their full crowd, headless. The stages are opened the
// way a player opens them (every unlocker bought, which opens the next stage), then the crowd
// plays for a few game minutes so that what is measured is the steady state. One store is built
// for the whole run; each crowd size is set on it and played in before it is measured:
//
//   BM_StoreStartup       a new game: data assets + scene load, then the first frame (which builds
//                         the navigation surfaces); the surfaces' build is also timed on its own
//                         (goal: load + first frame under 0.5 s)
//   BM_StoreWindowFresh   a new game in a real 1280x720 window (software renderer under Xvfb):
//                         frame time p50/p99, simulation + drawing + swap; skipped without a display
//   BM_StoreCrowd/N       the full store with N shoppers and N/10 workers, N/20 guards, N/10
//                         thieves, three measures interleaved round by round (A, B, C, A, B, C ...)
//                         and reported as medians per frame:
//                           A  the whole frame, with every heap allocation of the frame counted at
//                              the malloc level (ours and the libraries'; Bullet's own apart),
//                           B  the store's own navigation and physics alone, no game logic: the
//                              navigation system's step (the bench hands every agent that stands a
//                              new destination, so the crowd keeps walking), then the physics
//                              steps the frame's time holds (0.833 per frame: 50 Hz at 60 fps),
//                           C  the lean reference (lean_reference.h): plain DetourCrowd and plain
//                              Bullet with the same agents, characters and products, no game code
//                         (goals at 100 shoppers: A within 1.2x of C; at 400: A under 4 ms; a
//                         steady frame, one in which no pool had to build an object, allocates
//                         nothing)
//   BM_StoreNavRebuild    the worst frame while the navigation rebuilds after a stage opened
//                         (goal: under one 16.7 ms frame)
//   BM_StoreSaveCapture   the save's capture on the main thread (goal: under 0.5 ms)
//   BM_StoreSaveEncodeWrite  encoding the capture and the durable write (the writer thread's part)
//   BM_StoreDrawCallsGl   the OpenGL draw of the full store into a real window, counting the draw
//                         calls the backend issued (goal: under 64); skipped without a display
//   BM_StoreWindowFull    the full store in a real 1280x720 window: frame time p50/p99 (goal: p50
//                         under 33 ms on the software renderer)
//
// The reference crowd (100 shoppers) is measured before the bigger ones, and the rebuild, save
// and window measures run on it; 200 and 400 come last.
// A bot kind whose manager the scene does not have yet reports -1 in its counter ("n/a").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "lean_reference.h"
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
#include "platform/nav/crowd_internal.h"
#include "platform/nav/crowd_workers.h"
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

// The characters of one measure: staff and thieves grow with the shoppers.
struct Crowd {
    int shoppers = 0, workers = 0, guards = 0, thieves = 0;
    int total() const { return shoppers + workers + guards + thieves; }
};
Crowd CrowdFor(int shoppers) {
    auto share = [&](int per) { return std::max(1, int(std::lround(double(shoppers) / per))); };
    return {shoppers, share(10), share(20), share(10)};
}
constexpr int kReferenceShoppers = 100;  // with 10 workers, 5 guards and 10 thieves

// Game seconds the first crowd plays before anything is measured: several shopper visits, so the
// pools hold everyone who comes back. A new crowd size plays kResizeSeconds. Then windows of
// kSteadyWindowSeconds until one passes without a new object.
constexpr float kWarmUpSeconds = 240;
constexpr float kResizeSeconds = 90;
constexpr float kSteadyWindowSeconds = 30;
constexpr float kMaxWarmUpSeconds = 1200;

// Interleaved measures: rounds of kFramesPerMeasure frames of each measure in turn.
constexpr int kRounds = 15;
constexpr int kFramesPerMeasure = 40;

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
            v->SetMinVisitors(crowd_.shoppers);
            v->SetBotsCount(crowd_.shoppers);
        }
        if (ThiefManager* t = ThiefManager::I()) {
            t->SetMaxThiefesValue(crowd_.thieves);
            t->SetBotsCount(crowd_.thieves);
        }
        if (WorkersManager* w = WorkersManager::I()) w->SetBotsCount(crowd_.workers);
        if (SecurityManager* s = SecurityManager::I()) s->SetBotsCount(crowd_.guards);
    }

    const Crowd& crowd() const { return crowd_; }

    // Sets the crowd the managers hold and plays until the store is steady at it: the crowd at
    // its full size at once (no spawn spacing, the leavers not replaced early), then long enough
    // for shoppers to leave and come back from the pool and for the products in circulation to
    // reach their working number, then until a whole window passes without a new object.
    void SetCrowd(const Crowd& crowd) {
        if (crowd.shoppers == crowd_.shoppers && crowd.total() == crowd_.total()) return;
        const bool first = crowd_.total() == 0;
        crowd_ = crowd;
        Populate(VisitorManager::I(), crowd.shoppers);
        Populate(WorkersManager::I(), crowd.workers);
        Populate(SecurityManager::I(), crowd.guards);
        Populate(ThiefManager::I(), crowd.thieves);
        KeepCrowd();
        const float warm = first ? kWarmUpSeconds : kResizeSeconds;
        Step(int(warm / kDt));
        float played = warm;
        size_t objects = engine().scene().objectCount();
        while (played < kMaxWarmUpSeconds) {
            Step(int(kSteadyWindowSeconds / kDt));
            played += kSteadyWindowSeconds;
            const size_t now = engine().scene().objectCount();
            if (now == objects) break;
            objects = now;
        }
        warmUpSeconds_ = played;
        engine().navigation().WaitForWorker();
    }

    void Report(benchmark::State& state) {
        state.counters["shoppers"] = Live(VisitorManager::I());
        state.counters["workers"] = Live(WorkersManager::I());
        state.counters["guards"] = Live(SecurityManager::I());
        state.counters["thieves"] = Live(ThiefManager::I());
        state.counters["shoppers_wanted"] = crowd_.shoppers;
        state.counters["workers_wanted"] = crowd_.workers;
        state.counters["guards_wanted"] = crowd_.guards;
        state.counters["thieves_wanted"] = crowd_.thieves;
        state.counters["agents"] = double(engine().navigation().agentCount());
        state.counters["bullet_objects"] = double(engine().physics().objectCount());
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
                    money->AddMoney(u->NeedToPay() + 1, sv::Vector3::zero(),
                                    /*showNotification=*/false, /*earned=*/false);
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
        ok_ = true;  // the first measure sets its crowd and plays it in
    }
    ~FullStore() {
        session_.reset();
        std::filesystem::remove_all(dir_);
    }

    std::string dir_;
    std::unique_ptr<GameSession> session_;
    Crowd crowd_;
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

bool Ready(benchmark::State& state, int shoppers = kReferenceShoppers) {
    FullStore& store = FullStore::Get();
    if (!store.ok()) {
        state.SkipWithError(("the store did not load: " + store.error()).c_str());
        return false;
    }
    store.SetCrowd(CrowdFor(shoppers));
    return true;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + long(mid), v.end());
    return v[mid];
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

// B: the store's navigation and physics without the game. Every agent that stands is handed a
// random point of its mesh, so the crowd walks as it does in play; afterwards the agents the
// bench sent off are put back where they stood, with the destinations they had, so the game
// carries on where it left off.
class BareStore {
public:
    BareStore(sv::Engine& engine, bench::LeanReference& points) : engine_(engine), points_(points) {}

    void Begin() {
        agents_.clear();
        engine_.scene().FindObjectsOfType(agents_);
        saved_.clear();
        for (sv::NavMeshAgent* a : agents_)
            saved_.push_back({a->transform()->position(), a->destination(),
                              a->hasPath() || a->pathPending(), false});
    }

    // One frame: the navigation step, then the physics steps the frame's time holds.
    void Frame(double& crowdMs, double& physicsMs) {
        sv::NavigationSystem& nav = engine_.navigation();
        sv::PhysicsWorld& physics = engine_.physics();
        const auto t0 = Clock::now();
        for (size_t i = 0; i < agents_.size(); ++i) {
            sv::NavMeshAgent* a = agents_[i];
            if (!a->isActiveAndEnabled() || !a->isOnNavMesh() || a->hasPath() || a->pathPending())
                continue;
            float p[3];
            if (points_.RandomPoint(a->agentTypeID(), p) && a->SetDestination({p[0], p[1], p[2]}))
                saved_[i].sent = true;
        }
        nav.BeforeUpdate();
        const auto t1 = Clock::now();
        const float fixed = sv::Time::fixedDeltaTime();
        accumulator_ += kDt;
        while (accumulator_ >= fixed) {
            physics.FixedStep(fixed);
            accumulator_ -= fixed;
        }
        const auto t2 = Clock::now();
        crowdMs = Ms(t1 - t0);
        physicsMs = Ms(t2 - t1);
    }

    void End() {
        for (size_t i = 0; i < agents_.size(); ++i) {
            if (!saved_[i].sent) continue;
            sv::NavMeshAgent* a = agents_[i];
            a->Warp(saved_[i].position);
            if (saved_[i].walking)
                a->SetDestination(saved_[i].destination);
            else
                a->ResetPath();
        }
        agents_.clear();
    }

private:
    struct Saved {
        sv::Vector3 position, destination;
        bool walking = false;
        bool sent = false;  // the bench gave it a destination
    };
    sv::Engine& engine_;
    bench::LeanReference& points_;
    std::vector<sv::NavMeshAgent*> agents_;
    std::vector<Saved> saved_;
    float accumulator_ = 0;
};

void BM_StoreCrowd(benchmark::State& state) {
    const int shoppers = int(state.range(0));
    if (!Ready(state, shoppers)) return;
    FullStore& store = FullStore::Get();
    sv::Engine& engine = store.engine();
    store.Step(60);
    engine.navigation().WaitForWorker();
    bench::LeanReference lean(engine);
    BareStore bare(engine, lean);

    const size_t samples = size_t(kRounds) * kFramesPerMeasure;
    std::vector<double> frame, crowd, physics, leanCrowd, leanPhysics, leanTotal;
    for (auto* v : {&frame, &crowd, &physics, &leanCrowd, &leanPhysics, &leanTotal}) v->reserve(samples);
    uint64_t frames = 0, steadyFrames = 0;
    uint64_t allocations = 0, steadyAllocations = 0, steadyEverywhere = 0, steadyBullet = 0;
    uint64_t everywhere = 0, bullet = 0;
    const size_t objectsBefore = engine.scene().objectCount();
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // A: the whole frame. A frame in which a pool had to build an object (more products
            // or labels out at once than ever before) spawned something; the others are the
            // steady frames the allocation goal is about.
            bench::TraceAllocations(true);
            for (int i = 0; i < kFramesPerMeasure; ++i) {
                const uint64_t a0 = bench::ThreadAllocations(), e0 = bench::Allocations();
                const uint64_t b0 = sv::PhysicsWorld::LibraryAllocations();
                const size_t o0 = engine.scene().objectCount();
                const auto t0 = Clock::now();
                store.KeepCrowd();
                engine.Step(kDt);
                frame.push_back(Ms(Clock::now() - t0));
                const uint64_t a = bench::ThreadAllocations() - a0, e = bench::Allocations() - e0;
                const uint64_t b = sv::PhysicsWorld::LibraryAllocations() - b0;
                ++frames;
                allocations += a;
                everywhere += e;
                bullet += b;
                const bool steady = engine.scene().objectCount() == o0;
                bench::TraceNote(steady ? "--- steady frame ended\n" : "--- frame with builds ended\n");
                if (steady) {
                    ++steadyFrames;
                    steadyAllocations += a;
                    steadyEverywhere += e;
                    steadyBullet += b;
                }
            }
            bench::TraceAllocations(false);
            // B: the store's navigation and physics alone.
            bare.Begin();
            for (int i = 0; i < kFramesPerMeasure; ++i) {
                double c = 0, p = 0;
                bare.Frame(c, p);
                crowd.push_back(c);
                physics.push_back(p);
            }
            bare.End();
            // C: the lean reference.
            for (int i = 0; i < kFramesPerMeasure; ++i) {
                const bench::LeanReference::Times t = lean.Frame(kDt);
                leanCrowd.push_back(t.crowdMs);
                leanPhysics.push_back(t.physicsMs);
                leanTotal.push_back(t.crowdMs + t.physicsMs);
            }
        }
        state.SetIterationTime(Median(frame) / 1000.0);
    }
    const double f = double(frames ? frames : 1), sf = double(steadyFrames ? steadyFrames : 1);
    state.counters["frame_ms"] = Median(frame);
    state.counters["frame_p99_ms"] = [&] {
        std::vector<double> v = frame;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))];
    }();
    state.counters["bare_crowd_ms"] = Median(crowd);
    // The store's crowd shares its per-agent work with this many threads (a crowd below its
    // inline threshold steps on the main thread alone).
    state.counters["crowd_workers"] = double(sv::CrowdWorkers::Machine().workers());
    state.counters["crowd_inline_below"] = double(sv::Crowd::kDefaultInlineBelow);
    state.counters["bare_physics_ms"] = Median(physics);
    state.counters["lean_crowd_ms"] = Median(leanCrowd);
    state.counters["lean_physics_ms"] = Median(leanPhysics);
    state.counters["lean_ms"] = Median(leanTotal);
    state.counters["lean_agents"] = double(lean.agents());
    state.counters["lean_items"] = double(lean.items());
    state.counters["lean_statics"] = double(lean.statics());
    state.counters["lean_triggers"] = double(lean.triggers());
    state.counters["us_per_agent"] =
        1000.0 * Median(frame) / double(std::max<size_t>(engine.navigation().agentCount(), 1));
    // Heap allocations, malloc level: the main thread's (the frame's own), every thread's (the
    // save writer and the navigation worker as well), and Bullet's own share.
    state.counters["allocs_per_frame"] = double(allocations) / f;
    state.counters["allocs_per_steady_frame"] = double(steadyAllocations) / sf;
    state.counters["all_thread_allocs_per_steady_frame"] = double(steadyEverywhere) / sf;
    state.counters["all_thread_allocs_per_frame"] = double(everywhere) / f;
    state.counters["bullet_allocs_per_steady_frame"] = double(steadyBullet) / sf;
    state.counters["bullet_allocs_per_frame"] = double(bullet) / f;
    state.counters["frames"] = double(frames);
    state.counters["frames_with_builds"] = double(frames - steadyFrames);
    state.counters["objects_built"] = double(engine.scene().objectCount()) - double(objectsBefore);
    state.counters["setup_worst_frame_ms"] = store.worstFrameMs();
    state.counters["setup_worst_frame_at_s"] = store.worstFrameAt();
    store.Report(state);
}
BENCHMARK(BM_StoreCrowd)->Arg(25)->Arg(50)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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

// The big crowds last: the store's other measures run with the reference crowd.
BENCHMARK(BM_StoreCrowd)->Name("BM_StoreCrowd")->Arg(200)->Arg(400)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

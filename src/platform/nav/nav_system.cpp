#include "platform/nav/nav_system.h"

#include <DetourCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/log.h"
#include "platform/nav/nav_geometry.h"
#include "platform/nav/nav_internal.h"
#include "platform/time.h"

namespace sv {

// pathBuffer_ is cast to dtPolyRef* for the searches, so a Detour built with 64-bit refs would
// write past its end.
static_assert(sizeof(dtPolyRef) == sizeof(uint32_t), "path buffers hold 32-bit polygon refs");

namespace {

NavigationSystem* g_current = nullptr;

constexpr int kMaxPath = 512;
constexpr float kArriveDistance = 0.05f;  // metres: closer than this counts as there
constexpr float kMovedByOthers = 1e-3f;   // metres between written and found position
// A jam: a walking agent that the avoidance holds still for this long (every neighbour it gives
// way to blocks every way it could go, and they all wait for each other) walks on without
// avoidance for a while, as people in a crowd shoulder their way out.
constexpr float kJamSeconds = 1.0f;
constexpr float kPushSeconds = 1.0f;
// A stall: a walker pressing on at a good part of its speed that has not left a spot this small
// for this long, whatever the avoidance does. Two touching head-on press against each other for
// good: neither steers round the other, and the crowd pushes each back as far as it went; in a
// gap between two shelves one person wide neither can step aside either. A stalled walker
// squeezes past for kSqueezeSeconds, as people do: it steps to its right (by its radius, where
// the mesh has room) and neither steers round nor pushes against its neighbours meanwhile.
constexpr float kStallSeconds = 2.0f;
constexpr float kStallRadius = 0.1f;  // metres
constexpr float kSqueezeSeconds = 0.5f;
// Half extents: findNearestPoly looks this far to each side of the point, so 2.0 makes a box four
// metres wide.
const float kPlaceExtents[3] = {2.0f, 2.0f, 2.0f};
const float kTargetExtents[3] = {2.0f, 4.0f, 2.0f};

// Avoidance qualities, DetourCrowd's usual sampling patterns from coarse to fine.
void AvoidanceParams(int quality, float horizon, dtObstacleAvoidanceParams& p) {
    p.velBias = 0.4f;
    p.weightDesVel = 2.0f;
    p.weightCurVel = 0.75f;
    p.weightSide = 0.75f;
    p.weightToi = 2.5f;
    p.horizTime = horizon;
    p.gridSize = 33;
    // Quality 1 gives 5 divisions, 2 rings and depth 1; quality 2 gives 7, 2 and 2; qualities 3
    // and 4 both give 7, 3 and 3.
    p.adaptiveDivs = static_cast<unsigned char>(quality <= 1 ? 5 : 7);
    p.adaptiveRings = static_cast<unsigned char>(quality <= 2 ? 2 : 3);
    p.adaptiveDepth = static_cast<unsigned char>(quality <= 1 ? 1 : (quality == 2 ? 2 : 3));
}

dtCrowdAgentParams ParamsOf(const NavMeshAgent& a, bool avoiding, bool squeezing) {
    dtCrowdAgentParams p{};
    p.radius = std::max(a.radius(), 0.0f);
    p.height = std::max(a.height(), 0.01f);
    p.maxAcceleration = std::max(a.acceleration(), 0.0f);
    p.maxSpeed = std::max(a.speed(), 0.0f);
    // Squeezing past (see kSqueezeSeconds) it has no neighbours: nothing to avoid or push.
    p.collisionQueryRange = squeezing ? 1e-3f : std::max(p.radius * 12.0f, 1.0f);
    p.pathOptimizationRange = std::max(p.radius * 30.0f, 5.0f);
    p.separationWeight = 0;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    const int quality = int(a.obstacleAvoidanceType());
    if (avoiding && quality > 0) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = static_cast<unsigned char>(quality > 0 ? quality - 1 : 0);
    p.queryFilterType = 0;
    return p;
}

float Dist(const float* a, const float* b) {
    return (FromDt(a) - FromDt(b)).Magnitude();
}

}  // namespace

struct NavigationSystem::Job {
    Handle<NavMeshSurface> surface;
    uint32_t ticket = 0;
    NavGeometry geometry;
    NavBuildSettings settings;
    NavBuiltPtr result;
    std::string error;
    std::unique_ptr<NavMeshBuild> steps;  // a main-thread build's progress
};

NavigationSystem::NavigationSystem() {
    g_current = this;
    agents_.reserve(1024);
    pathQueue_.reserve(1024);
    pathBuffer_.resize(kMaxPath);
    cornerBuffer_.resize(kMaxPath * 3);
    done_.reserve(16);
    taken_.reserve(16);
    crowds_.reserve(16);
    if (CrowdStepper::Worthwhile()) {
        stepper_ = std::make_unique<CrowdStepper>();
        stepper_->Reserve(crowds_.capacity());
    }
}

NavigationSystem::~NavigationSystem() {
    Settle();
    {
        std::lock_guard lock(mu_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    // Components that outlive us (none in the engine's order) must not call back.
    for (NavMeshSurface* s : surfaces_) s->system_ = nullptr;
    for (NavMeshAgent* a : agents_) a->system_ = nullptr;
    if (g_current == this) g_current = nullptr;
}

NavigationSystem* NavigationSystem::Current() {
    return g_current;
}

void NavigationSystem::SetAvoidancePredictionTime(float seconds) {
    // Written so that NaN also ends up at the minimum. The value is kept for later meshes, since
    // SwapIn configures each new crowd from it.
    predictionTime_ = seconds > 0.01f ? seconds : 0.01f;
    for (NavMeshSurface* s : surfaces_)
        if (s->built_) ConfigureCrowd(*s);
}

void NavigationSystem::SetCrowdThreadsLinger(std::chrono::microseconds linger) {
    CrowdWorkers::Machine().SetLinger(linger);
    if (stepper_) stepper_->SetLinger(linger);
}

void NavigationSystem::ConfigureCrowd(NavMeshSurface& s) {
    Settle();
    for (int q = 0; q < 4; ++q) {
        dtObstacleAvoidanceParams p{};
        AvoidanceParams(q + 1, predictionTime_, p);
        s.built_->crowd->setObstacleAvoidanceParams(q, &p);
    }
}

// ---------------------------------------------------------------------------------------------
// Builds
// ---------------------------------------------------------------------------------------------

void NavigationSystem::WorkerLoop() {
    for (;;) {
        std::unique_ptr<Job> job;
        std::vector<NavBuiltPtr> garbage;
        {
            std::unique_lock lock(mu_);
            wake_.wait(lock, [&] { return stop_ || !todo_.empty() || !trash_.empty(); });
            if (stop_) return;
            // A turn takes all the waiting garbage but at most one job, so new garbage is looked
            // at between builds.
            garbage.swap(trash_);
            // After the swap trash_ looks empty while the meshes still exist. This flag tells
            // WaitForWorker that they are still being freed.
            freeing_ = !garbage.empty();
            if (!todo_.empty()) {
                job = std::move(todo_.front());
                todo_.pop_front();
            }
        }
        if (!garbage.empty()) {
            garbage.clear();  // old meshes are freed here, off the main thread
            {
                std::lock_guard lock(mu_);
                freeing_ = false;
            }
            idle_.notify_all();
        }
        if (!job) continue;
        // Runs without the lock, so the main thread can queue more work meanwhile.
        job->result = BuildNavMesh(job->geometry, job->settings, &job->error);
        // The triangles are no longer needed, and the job may sit in done_ for several frames
        // until its swap is due.
        job->geometry = NavGeometry{};
        {
            std::lock_guard lock(mu_);
            // The job enters done_ and leaves the count under one lock. Otherwise buildsInFlight
            // could look in between and find it in neither.
            done_.push_back(std::move(job));
            --inFlight_;
        }
        idle_.notify_all();
    }
}

void NavigationSystem::StartBuild(NavMeshSurface& s) {
    auto job = std::make_unique<Job>();
    job->surface = &s;
    job->ticket = s.buildTicket_ = nextTicket_++;
    s.swapFrame_ = Time::frameCount() + uint64_t(swapDelayFrames_);
    job->settings = s.buildSettings();
    CollectNavGeometry(s, job->geometry);
    s.building_ = true;
    s.rebuildPending_ = false;
    ++buildsStarted_;
    if (!onWorker_) {
        // No worker: the frames run the build a few steps at a time (RunBuildSteps).
        job->steps = std::make_unique<NavMeshBuild>(job->geometry, job->settings);
        stepping_.push_back(std::move(job));
        return;
    }
    {
        std::lock_guard lock(mu_);
        if (!worker_.joinable()) worker_ = std::thread([this] { WorkerLoop(); });
        todo_.push_back(std::move(job));
        ++inFlight_;
    }
    wake_.notify_one();
}

// Any number of requests during a running build leads to one more build, which gathers the scene
// afresh when it starts.
void NavigationSystem::RequestBuild(NavMeshSurface& s) {
    if (s.system_ != this) return;
    if (s.building_) {
        s.rebuildPending_ = true;  // served by one more build once this one is in
        return;
    }
    StartBuild(s);
}

// Builds on the calling thread and swaps at once. On failure the surface keeps its mesh, but a
// build that was in flight is cancelled all the same.
bool NavigationSystem::BuildNow(NavMeshSurface& s) {
    if (s.system_ != this) return false;
    // A build in flight would bring an older layout: its result no longer counts.
    s.buildTicket_ = nextTicket_++;
    // Nobody waits for the cancelled build now; ApplyFinishedBuilds discards its result by the old
    // ticket.
    s.building_ = false;
    s.rebuildPending_ = false;
    s.startBuildDue_ = false;
    ++buildsStarted_;
    NavGeometry geometry;
    CollectNavGeometry(s, geometry);
    std::string error;
    NavBuiltPtr built = BuildNavMesh(geometry, s.buildSettings(), &error);
    if (!built) {
        Log::Warn("NavMeshSurface '{}': {}; the previous mesh stays", s.gameObject()->name(),
                  error);
        return false;
    }
    SwapIn(s, std::move(built));
    return true;
}

size_t NavigationSystem::avoidingAgents() const {
    size_t n = 0;
    for (const NavMeshAgent* a : agents_)
        if (a->crowdIndex_ >= 0 && a->avoiding_ && a->obstacleAvoidance_ != NavMeshAgent::ObstacleAvoidance::None) ++n;
    return n;
}

bool NavigationSystem::buildsInFlight() const {
    for (const NavMeshSurface* s : surfaces_)
        if (s->building_) return true;
    if (!stepping_.empty()) return true;
    std::lock_guard lock(mu_);
    return inFlight_ > 0 || !done_.empty();
}

// Waits until the queued builds are done and the old meshes freed. It swaps nothing in: the
// results stay in done_ for ApplyFinishedBuilds.
void NavigationSystem::WaitForWorker() {
    std::unique_lock lock(mu_);
    idle_.wait(lock, [&] { return inFlight_ == 0 && trash_.empty() && !freeing_; });
}

// Loops because a finished build may start the one requested meanwhile: the first round brings in
// the mesh, the second the rebuild. Swap frames are ignored here.
void NavigationSystem::FinishBuilds() {
    for (;;) {
        ApplyFinishedBuilds(true);
        bool any = false;
        for (const NavMeshSurface* s : surfaces_) any = any || s->building_;
        if (!any) return;
    }
}

// Steps of the main-thread builds, oldest first, until the frame's budget is spent (or all of
// them to the end); a finished build waits in done_ for its swap frame as a worker's does.
void NavigationSystem::RunBuildSteps(bool toTheEnd) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const std::chrono::duration<float, std::milli> budget(stepBudgetMs_);
    bool stepped = false;
    while (!stepping_.empty()) {
        Job& job = *stepping_.front();
        const NavMeshSurface* s = job.surface.Get();
        // A newer build, or the surface's removal, has overtaken it: no use going on.
        const bool stale = !s || s->system_ != this || s->buildTicket_ != job.ticket;
        if (!stale) {
            if (!toTheEnd && stepped && Clock::now() - start >= budget) return;
            stepped = true;
            if (job.steps->Step()) continue;
            job.result = job.steps->TakeResult();
            job.error = job.steps->error();
        }
        std::unique_ptr<Job> finished = std::move(stepping_.front());
        stepping_.pop_front();
        if (stale) continue;
        finished->steps.reset();
        finished->geometry = NavGeometry{};
        std::lock_guard lock(mu_);
        done_.push_back(std::move(finished));
    }
}

void NavigationSystem::ApplyFinishedBuilds(bool all) {
    if (all) RunBuildSteps(true);
    const uint64_t frame = Time::frameCount();
    auto stepping = [&](const NavMeshSurface* s) {
        return std::any_of(stepping_.begin(), stepping_.end(),
                           [&](const auto& job) { return job->ticket == s->buildTicket_; });
    };
    // A main-thread build still in its steps is not waited for: it comes in once it is done.
    auto due = [&](const NavMeshSurface* s) {
        return s->building_ && (all || frame >= s->swapFrame_) && !stepping(s);
    };
    if (std::none_of(surfaces_.begin(), surfaces_.end(), due)) return;
    {
        // A due build the worker has not finished yet is waited for: the frame it comes in at
        // never depends on how fast the worker was.
        std::unique_lock lock(mu_);
        idle_.wait(lock, [&] {
            for (const NavMeshSurface* s : surfaces_) {
                if (!due(s)) continue;
                const bool finished = std::any_of(done_.begin(), done_.end(), [&](const auto& job) {
                    return job->ticket == s->buildTicket_;
                });
                if (!finished) return false;
            }
            return true;
        });
        taken_.swap(done_);
    }
    size_t kept = 0;
    for (auto& job : taken_) {
        NavMeshSurface* s = job->surface.Get();
        if (!s || s->system_ != this || s->buildTicket_ != job->ticket) {
            Discard(std::move(job->result));
            continue;
        }
        if (!due(s)) {
            taken_[kept++] = std::move(job);  // finished early: it waits for its frame
            continue;
        }
        s->building_ = false;
        if (job->result)
            SwapIn(*s, std::move(job->result));
        else
            Log::Warn("NavMeshSurface '{}': {}; the previous mesh stays", s->gameObject()->name(),
                      job->error);
        if (s->rebuildPending_) StartBuild(*s);
    }
    {
        std::lock_guard lock(mu_);
        for (size_t i = 0; i < kept; ++i) done_.push_back(std::move(taken_[i]));
    }
    taken_.clear();
}

// Takes ownership of a mesh nobody uses any more and lets the worker free it. Null is accepted, as
// when a surface had no mesh before.
void NavigationSystem::Discard(NavBuiltPtr built) {
    if (!built) return;
    {
        std::lock_guard lock(mu_);
        if (worker_.joinable()) {
            trash_.push_back(std::move(built));
            built = nullptr;
        }
    }
    wake_.notify_one();
    // Without a worker the mesh is freed here.
}

void NavigationSystem::SwapIn(NavMeshSurface& s, NavBuiltPtr built) {
    Settle();
    // Agents on the old mesh leave it; those without a mesh of their type may now find one.
    for (NavMeshAgent* a : agents_)
        if (a->surface_ == &s) Unplace(*a);
    NavBuiltPtr old = std::move(s.built_);
    s.built_ = std::move(built);
    s.crowdAgents_.assign(size_t(s.built_->maxAgents), nullptr);
    ConfigureCrowd(s);
    ++s.buildCount_;
    for (NavMeshAgent* a : agents_) {
        if (a->crowdIndex_ >= 0 || a->agentTypeID_ != s.agentTypeID_) continue;
        if (Place(*a, a->transform()->position() - Vector3::up() * a->baseOffset_) &&
            a->hasDestination_)
            RequestPath(*a);
    }
    Discard(std::move(old));
}

// ---------------------------------------------------------------------------------------------
// Surfaces and agents
// ---------------------------------------------------------------------------------------------

void NavigationSystem::AddSurface(NavMeshSurface& s) {
    if (s.system_ == this) return;
    s.system_ = this;
    surfaces_.push_back(&s);
    // Just marked here; BeforeUpdate makes the first build.
    s.startBuildDue_ = s.buildOnStart_;
}

void NavigationSystem::RemoveSurface(NavMeshSurface& s) {
    if (s.system_ != this) return;
    Settle();
    for (NavMeshAgent* a : agents_)
        if (a->surface_ == &s) Unplace(*a);
    surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), &s), surfaces_.end());
    s.system_ = nullptr;
    s.building_ = false;
    s.rebuildPending_ = false;
    s.buildTicket_ = 0;
    s.crowdAgents_.clear();
    Discard(std::move(s.built_));
    // Agents of this type may still have another surface.
    if (unloading_) return;
    for (NavMeshAgent* a : agents_)
        if (a->crowdIndex_ < 0 && a->agentTypeID_ == s.agentTypeID_ &&
            Place(*a, a->transform()->position() - Vector3::up() * a->baseOffset_) &&
            a->hasDestination_)
            RequestPath(*a);
}

// With several surfaces of one agent type, the first registered one that has a mesh is used.
NavMeshSurface* NavigationSystem::SurfaceFor(int agentTypeID) const {
    for (NavMeshSurface* s : surfaces_)
        if (s->built_ && s->agentTypeID_ == agentTypeID) return s;
    return nullptr;
}

void NavigationSystem::AddAgent(NavMeshAgent& a) {
    if (a.system_ == this) return;
    ShowLive(a);
    a.system_ = this;
    a.systemIndex_ = int(agents_.size());
    agents_.push_back(&a);
    if (pathQueue_.capacity() < agents_.size()) pathQueue_.reserve(agents_.size() * 2);
    a.hasDestination_ = false;
    Place(a, a.transform()->position() - Vector3::up() * a.baseOffset_);
}

void NavigationSystem::RemoveAgent(NavMeshAgent& a) {
    if (a.system_ != this) return;
    ShowLive(a);
    Unplace(a);
    const int i = a.systemIndex_;
    agents_[size_t(i)] = agents_.back();
    agents_[size_t(i)]->systemIndex_ = i;
    agents_.pop_back();
    a.systemIndex_ = -1;
    a.system_ = nullptr;
    a.hasDestination_ = false;
}

bool NavigationSystem::Place(NavMeshAgent& a, Vector3 position) {
    NavMeshSurface* s = SurfaceFor(a.agentTypeID_);
    if (!s) return false;
    Settle();
    dtNavMeshQuery* q = s->built_->query;
    dtPolyRef ref = 0;
    float nearest[3];
    q->findNearestPoly(ToDt(position), kPlaceExtents, s->built_->crowd->getFilter(0), &ref,
                       nearest);
    if (!ref) {
        Log::Warn("NavMeshAgent '{}': no navigation mesh near ({:.2f}, {:.2f}, {:.2f})",
                  a.gameObject()->name(), position.x, position.y, position.z);
        return false;
    }
    a.avoiding_ = true;
    a.heldFor_ = 0;
    a.pushingFor_ = 0;
    a.stalledFor_ = 0;
    a.squeezingFor_ = 0;
    const dtCrowdAgentParams params = ParamsOf(a, a.avoiding_, a.squeezingFor_ > 0);
    const int idx = s->built_->crowd->addAgent(nearest, &params);
    if (idx < 0) {
        Log::Warn("NavMeshAgent '{}': the crowd of '{}' is full ({} agents)",
                  a.gameObject()->name(), s->gameObject()->name(), s->built_->maxAgents);
        return false;
    }
    s->crowdAgents_[size_t(idx)] = &a;
    a.surface_ = s;
    a.crowdIndex_ = idx;
    a.following_ = false;
    a.partial_ = false;
    a.remaining_ = 0;
    a.lastWritten_ = FromDt(nearest) + Vector3::up() * a.baseOffset_;
    // As the frame begins the transform stays put for the fixed steps; the update moves it.
    a.placedUnwritten_ = beginning_;
    if (a.updatePosition_ && !beginning_) a.transform()->SetPosition(a.lastWritten_);
    return true;
}

void NavigationSystem::Unplace(NavMeshAgent& a) {
    Settle();
    DropFromQueue(a);
    if (a.crowdIndex_ >= 0 && a.surface_ && a.surface_->built_) {
        a.surface_->built_->crowd->removeAgent(a.crowdIndex_);
        a.surface_->crowdAgents_[size_t(a.crowdIndex_)] = nullptr;
    }
    a.crowdIndex_ = -1;
    a.surface_ = nullptr;
    a.following_ = false;
}

void NavigationSystem::DropFromQueue(NavMeshAgent& a) {
    // An unfinished sliced search can simply be abandoned; the next initSlicedFindPath on that
    // query starts over.
    if (searching_ == &a) searching_ = nullptr;
    if (a.pathPending_)
        pathQueue_.erase(std::remove(pathQueue_.begin(), pathQueue_.end(), &a), pathQueue_.end());
    a.pathPending_ = false;
}

void NavigationSystem::AgentParamsChanged(NavMeshAgent& a) {
    ShowLive(a);
    if (a.crowdIndex_ < 0) return;
    ApplyParams(a);
}

void NavigationSystem::ApplyParams(NavMeshAgent& a) {
    Settle();
    const dtCrowdAgentParams params = ParamsOf(a, a.avoiding_, a.squeezingFor_ > 0);
    a.surface_->built_->crowd->updateAgentParameters(a.crowdIndex_, &params);
}

void NavigationSystem::AgentTypeChanged(NavMeshAgent& a) {
    ShowLive(a);
    const bool wanted = a.hasDestination_;
    Unplace(a);
    if (Place(a, a.transform()->position() - Vector3::up() * a.baseOffset_) && wanted)
        RequestPath(a);
}

bool NavigationSystem::SetDestination(NavMeshAgent& a, Vector3 target) {
    ShowLive(a);
    if (a.crowdIndex_ < 0) return false;
    dtPolyRef ref = 0;
    float pt[3];
    a.surface_->built_->query->findNearestPoly(ToDt(target), kTargetExtents,
                                               a.surface_->built_->crowd->getFilter(0), &ref, pt);
    if (!ref) return false;
    a.destination_ = target;
    a.hasDestination_ = true;
    RequestPath(a);
    return true;
}

void NavigationSystem::ResetPath(NavMeshAgent& a) {
    ShowLive(a);
    a.hasDestination_ = false;
    DropFromQueue(a);
    Settle();
    if (a.crowdIndex_ >= 0) a.surface_->built_->crowd->resetMoveTarget(a.crowdIndex_);
    a.following_ = false;
    a.partial_ = false;
}

bool NavigationSystem::Warp(NavMeshAgent& a, Vector3 position) {
    if (a.system_ != this) return false;
    ShowLive(a);
    const bool wanted = a.hasDestination_;
    Unplace(a);
    if (!Place(a, position)) return false;
    if (wanted) RequestPath(a);
    return true;
}

float NavigationSystem::RemainingDistance(const NavMeshAgent& a) const {
    return a.remaining_;
}

Vector3 NavigationSystem::AgentVelocity(const NavMeshAgent& a, bool desired) const {
    if (a.crowdIndex_ < 0) return {};
    Settle();
    const dtCrowdAgent* ag = a.surface_->built_->crowd->getEditableAgent(a.crowdIndex_);
    return FromDt(desired ? ag->dvel : ag->vel);
}

Vector3 NavigationSystem::AgentPosition(const NavMeshAgent& a) const {
    if (a.crowdIndex_ < 0) return a.transform()->position();
    Settle();
    const dtCrowdAgent* ag = a.surface_->built_->crowd->getEditableAgent(a.crowdIndex_);
    return FromDt(ag->npos) + Vector3::up() * a.baseOffset_;
}

// ---------------------------------------------------------------------------------------------
// Path searches
// ---------------------------------------------------------------------------------------------

void NavigationSystem::RequestPath(NavMeshAgent& a) {
    if (searching_ == &a) {
        searching_ = nullptr;  // the search in progress was for the old destination
        a.pathPending_ = false;
    }
    if (a.pathPending_) return;  // already waiting: it will search for the new destination
    // Stays set while the agent waits and while its search runs, which keeps it from being queued
    // twice.
    a.pathPending_ = true;
    pathQueue_.push_back(&a);
}

bool NavigationSystem::StartSearch(NavMeshAgent& a) {
    if (a.crowdIndex_ < 0) return false;
    NavBuilt& b = *a.surface_->built_;
    const dtCrowdAgent* ag = b.crowd->getAgent(a.crowdIndex_);
    const dtQueryFilter* filter = b.crowd->getFilter(0);
    dtPolyRef endRef = 0;
    float endPos[3];
    b.query->findNearestPoly(ToDt(a.destination_), kTargetExtents, filter, &endRef, endPos);
    const dtPolyRef startRef = ag->corridor.getFirstPoly();
    if (!endRef || !startRef) return false;
    // The query keeps the pointer to the filter until the search ends, frames later. It must be
    // the crowd's own filter; a local one would be gone by then.
    return !dtStatusFailed(b.query->initSlicedFindPath(startRef, endRef, ag->npos, endPos, filter));
}

void NavigationSystem::FinishSearch(NavMeshAgent& a) {
    NavBuilt& b = *a.surface_->built_;
    dtCrowdAgent* ag = b.crowd->getEditableAgent(a.crowdIndex_);
    int n = 0;
    dtPolyRef* path = reinterpret_cast<dtPolyRef*>(pathBuffer_.data());
    const dtStatus status = b.query->finalizeSlicedFindPath(path, &n, kMaxPath);
    a.pathPending_ = false;
    if (dtStatusFailed(status) || n == 0) {
        b.crowd->resetMoveTarget(a.crowdIndex_);
        a.following_ = false;
        return;
    }
    // The agent may have walked on while the search ran: start the path where it is now.
    const dtPolyRef here = ag->corridor.getFirstPoly();
    int start = 0;
    while (start < n && path[start] != here) ++start;
    if (start == n) {
        RequestPath(a);  // it left the path's polygons: search again from where it stands
        return;
    }
    dtPolyRef endRef = 0;
    float target[3];
    b.query->findNearestPoly(ToDt(a.destination_), kTargetExtents, b.crowd->getFilter(0), &endRef,
                             target);
    const bool partial = (status & DT_PARTIAL_RESULT) != 0 || path[n - 1] != endRef;
    if (partial) b.query->closestPointOnPoly(path[n - 1], target, target, nullptr);
    ag->corridor.setCorridor(target, path + start, n - start);
    ag->boundary.reset();
    ag->partial = partial;
    ag->targetRef = path[n - 1];
    dtVcopy(ag->targetPos, target);
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0;
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
    a.following_ = true;
    a.partial_ = partial;
    a.remaining_ = Dist(ag->npos, target);
    if (!a.avoiding_ && a.pushingFor_ <= 0) {  // it stood without avoidance: walks with it
        a.avoiding_ = true;
        ApplyParams(a);
    }
}

void NavigationSystem::ProcessPaths() {
    // Shared by the searches of one frame: with 300 iterations and a first search that takes 120,
    // the next gets 180. One that does not finish stays in searching_ and goes on next frame.
    int budget = iterationsPerFrame_;
    while (budget > 0) {
        if (!searching_) {
            if (pathQueue_.empty()) return;
            NavMeshAgent* next = pathQueue_.front();
            pathQueue_.erase(pathQueue_.begin());
            if (!StartSearch(*next)) {
                // No way to search from here to there: stand rather than walk an old path.
                next->pathPending_ = false;
                next->following_ = false;
                if (next->crowdIndex_ >= 0)
                    next->surface_->built_->crowd->resetMoveTarget(next->crowdIndex_);
                continue;
            }
            searching_ = next;
        }
        int done = 0;
        const dtStatus status =
            searching_->surface_->built_->query->updateSlicedFindPath(budget, &done);
        // Charges at least one iteration, so the loop ends even when an update reports none.
        budget -= std::max(done, 1);
        if (dtStatusInProgress(status)) continue;
        NavMeshAgent* owner = searching_;
        searching_ = nullptr;
        FinishSearch(*owner);
    }
}

// ---------------------------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------------------------

void NavigationSystem::FrameBegins(bool fixedStepsFollow) {
    BeginFrame(fixedStepsFollow);
}

void NavigationSystem::BeforeUpdate() {
    if (!frameBegun_) BeginFrame(false);
    frameBegun_ = false;
    Settle();
    for (NavMeshAgent* a : agents_) {
        a->seen_.shown = false;
        if (!a->placedUnwritten_) continue;
        a->placedUnwritten_ = false;
        if (a->updatePosition_ && a->crowdIndex_ >= 0)
            a->transform()->SetPosition(a->lastWritten_);
    }
    // Characters the fixed steps moved (a shove makes a body dynamic for a moment) are put where
    // they were pushed to; their crowd step started from where they stood.
    WarpMovedAgents();
    if (frameDt_ <= 0) return;
    for (NavMeshAgent* a : agents_)
        if (a->crowdIndex_ >= 0) SyncAgent(*a, frameDt_);
}

void NavigationSystem::WarpMovedAgents() {
    // Characters moved by other code (spawn, teleport, a shove) take their agents along.
    for (NavMeshAgent* a : agents_) {
        if (a->crowdIndex_ < 0 || !a->updatePosition_ || a->placedUnwritten_) continue;
        const Vector3 now = a->transform()->position();
        if ((now - a->lastWritten_).SqrMagnitude() > kMovedByOthers * kMovedByOthers)
            Warp(*a, now - Vector3::up() * a->baseOffset_);
    }
}

void NavigationSystem::ShowLive(NavMeshAgent& a) {
    if (beginning_) return;  // the frame's own work, not a caller's
    Settle();
    a.seen_.shown = false;
    if (a.placedUnwritten_) {
        a.placedUnwritten_ = false;
        if (a.updatePosition_ && a.crowdIndex_ >= 0) a.transform()->SetPosition(a.lastWritten_);
    }
}

void NavigationSystem::BeginFrame(bool fixedStepsFollow) {
    Settle();  // a frame begun twice without its update: the first step lands first
    frameBegun_ = true;
    for (NavMeshAgent* a : agents_) {
        NavMeshAgent::Seen& seen = a->seen_;
        seen.shown = false;
        seen.onMesh = a->isOnNavMesh();
        seen.pathPending = a->pathPending();
        seen.following = a->hasPath();
        seen.partial = a->partialPath();
        seen.remaining = a->remainingDistance();
        seen.velocity = a->velocity();
        seen.desiredVelocity = a->desiredVelocity();
        seen.nextPosition = a->nextPosition();
        seen.shown = true;
    }
    beginning_ = true;
    for (NavMeshSurface* s : surfaces_)
        if (s->startBuildDue_) BuildNow(*s);
    RunBuildSteps(false);
    ApplyFinishedBuilds(false);
    WarpMovedAgents();
    ProcessPaths();
    beginning_ = false;
    frameDt_ = Time::deltaTime();
    if (frameDt_ <= 0) return;
    crowds_.clear();
    for (NavMeshSurface* s : surfaces_)
        if (s->built_ && s->built_->crowd->getAgentCount() > 0)
            crowds_.push_back(s->built_->crowd.get());
    // Without physics to run beside, the hand-over would only add the thread's wake-up.
    if (stepper_ && besidePhysics_ && fixedStepsFollow) {
        stepper_->Start(crowds_, frameDt_);
        return;
    }
    for (Crowd* crowd : crowds_) crowd->update(frameDt_);
}

void NavigationSystem::SyncAgent(NavMeshAgent& a, float dt) {
    Crowd& crowd = *a.surface_->built_->crowd;
    dtCrowdAgent* ag = crowd.getEditableAgent(a.crowdIndex_);

    if (a.following_) {
        if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED ||
            ag->targetState == DT_CROWDAGENT_TARGET_NONE) {
            a.following_ = false;
        } else {
            // Along the corners the crowd steers by; past the last one known, as the crow flies.
            float remaining = 0;
            const float* from = ag->npos;
            for (int i = 0; i < ag->ncorners; ++i) {
                remaining += Dist(from, &ag->cornerVerts[i * 3]);
                from = &ag->cornerVerts[i * 3];
            }
            if (ag->ncorners == 0 || !(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
                remaining += Dist(from, ag->targetPos);
            a.remaining_ = remaining;
            a.partial_ = ag->partial;
            if (ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
                remaining <= std::max(a.stoppingDistance_, kArriveDistance)) {
                crowd.resetMoveTarget(a.crowdIndex_);
                dtVset(ag->vel, 0, 0, 0);
                dtVset(ag->nvel, 0, 0, 0);
                a.following_ = false;
                // A partial arrival keeps the wish: a rebuild may open the way.
                if (!ag->partial) a.hasDestination_ = false;
            }
        }
    }

    Transform* tr = a.transform();
    if (a.updatePosition_) {
        // Standing agents leave their transforms alone (nothing downstream needs to resync).
        const Vector3 now = FromDt(ag->npos) + Vector3::up() * a.baseOffset_;
        if (!(now == a.lastWritten_)) {
            a.lastWritten_ = now;
            tr->SetPosition(now);
        }
    }
    if (a.updateRotation_) {
        const Vector3 flat{ag->vel[0], 0, ag->vel[2]};
        if (flat.SqrMagnitude() > 0.01f) {
            const Quaternion current = tr->rotation();
            const Quaternion wanted = Quaternion::LookRotation(flat);
            const float angle = Quaternion::Angle(current, wanted);
            const float step = a.angularSpeed_ * dt;
            tr->SetRotation(angle <= step ? wanted
                                          : Quaternion::Slerp(current, wanted, step / angle));
        }
    }

    // Give way only to neighbours of equal or higher importance (lower or equal number); the
    // others see this agent coming and steer around it.
    // An agent that overlaps a neighbour (two handed out on one spot, or pushed together) walks
    // on without avoidance until they are apart: the avoidance sees every way out of an overlap
    // as a collision and picks standing still, for both, for good. The crowd's own separation
    // pushes them apart as they go.
    bool avoid = false;
    bool overlapping = false;
    for (int i = 0; i < ag->nneis && !overlapping; ++i) {
        const dtCrowdAgent* near = crowd.getAgent(ag->neis[i].idx);
        const float reach = ag->params.radius + near->params.radius;
        const float dx = ag->npos[0] - near->npos[0], dz = ag->npos[2] - near->npos[2];
        overlapping = dx * dx + dz * dz < reach * reach;
        const NavMeshAgent* other = a.surface_->crowdAgents_[size_t(ag->neis[i].idx)];
        avoid = avoid || (other && other->avoidancePriority_ <= a.avoidancePriority_);
    }
    if (overlapping) avoid = false;
    // Held still by the avoidance while it wants to go (the steering asks for a good part of its
    // speed and gets none): after kJamSeconds the agent pushes on for kPushSeconds.
    const float wanted = ag->dvel[0] * ag->dvel[0] + ag->dvel[2] * ag->dvel[2];
    const float got = ag->nvel[0] * ag->nvel[0] + ag->nvel[2] * ag->nvel[2];
    const float pace = 0.25f * ag->params.maxSpeed;
    const bool held = a.avoiding_ && a.following_ && wanted > pace * pace && got < 0.01f * wanted;
    a.heldFor_ = held ? a.heldFor_ + dt : 0;
    if (a.heldFor_ >= kJamSeconds) {
        a.heldFor_ = 0;
        a.pushingFor_ = kPushSeconds;
    }
    if (a.pushingFor_ > 0) {
        a.pushingFor_ -= dt;
        avoid = false;
    }
    const Vector3 at = FromDt(ag->npos);
    bool paramsChanged = false;
    if (!a.following_ || wanted <= pace * pace ||
        (at - a.stallFrom_).SqrMagnitude() > kStallRadius * kStallRadius) {
        a.stallFrom_ = at;
        a.stalledFor_ = 0;
    } else if ((a.stalledFor_ += dt) >= kStallSeconds) {
        a.stalledFor_ = 0;
        paramsChanged = a.squeezingFor_ <= 0;
        a.squeezingFor_ = kSqueezeSeconds;
    }
    if (a.squeezingFor_ > 0) {
        a.squeezingFor_ -= dt;
        paramsChanged = paramsChanged || a.squeezingFor_ <= 0;
        avoid = false;
        if (wanted > 0) {
            const float step = ag->params.radius / kSqueezeSeconds * dt / std::sqrt(wanted);
            const float to[3] = {ag->npos[0] + ag->dvel[2] * step, ag->npos[1],
                                 ag->npos[2] - ag->dvel[0] * step};
            // Along the mesh surface: a wall on that side stops the step.
            if (ag->corridor.movePosition(to, a.surface_->built_->query,
                                          crowd.getFilter(ag->params.queryFilterType)))
                dtVcopy(ag->npos, ag->corridor.getPos());
        }
    }
    // Standing agents (no path, or waiting for one) sample no velocities: the others still
    // steer around them, and the crowd still keeps them apart.
    if (!a.following_) avoid = false;
    if (avoid != a.avoiding_ || paramsChanged) {
        a.avoiding_ = avoid;
        ApplyParams(a);
    }
}

// ---------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------

bool NavigationSystem::SamplePosition(Vector3 source, NavMeshHit* hit, float maxDistance,
                                      int areaMask, int agentTypeID) {
    NavMeshHit best;
    best.distance = INFINITY;
    if (hit) *hit = NavMeshHit{};
    // The negated comparison rejects NaN along with zero and negative distances.
    if (!(maxDistance > 0) || !std::isfinite(maxDistance) || !std::isfinite(source.x) ||
        !std::isfinite(source.y) || !std::isfinite(source.z))
        return false;
    const dtQueryFilter filter = MakeAreaFilter(areaMask);
    const float extents[3] = {maxDistance, maxDistance, maxDistance};
    for (NavMeshSurface* s : surfaces_) {
        // A negative agent type searches the surfaces of every type.
        if (!s->built_ || (agentTypeID >= 0 && s->agentTypeID_ != agentTypeID)) continue;
        dtPolyRef ref = 0;
        float pt[3];
        s->built_->query->findNearestPoly(ToDt(source), extents, &filter, &ref, pt);
        if (!ref) continue;
        const float d = (FromDt(pt) - source).Magnitude();
        // The search box reaches further than the sphere: for a distance of 2 its corners are
        // about 3.46 away, so the real distance is tested. On a tie the earlier surface wins.
        if (d > maxDistance || d >= best.distance) continue;
        unsigned char area = 0;
        s->built_->mesh->getPolyArea(ref, &area);
        best = {FromDt(pt), d, int(area), true};
    }
    if (!best.hit) return false;
    if (hit) *hit = best;
    return true;
}

// Answers at once instead of going through pathQueue_. `path` is emptied first, so it reads
// Invalid after any failure below.
bool NavigationSystem::CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath* path,
                                     int agentTypeID) {
    if (path) {
        path->corners.clear();
        path->status = NavMeshPath::Status::Invalid;
    }
    NavMeshSurface* s = SurfaceFor(agentTypeID);
    if (!s || !path) return false;
    NavBuilt& b = *s->built_;
    const dtQueryFilter filter = MakeAreaFilter(areaMask);
    dtPolyRef startRef = 0, endRef = 0;
    float startPos[3], endPos[3];
    b.query->findNearestPoly(ToDt(from), kTargetExtents, &filter, &startRef, startPos);
    b.query->findNearestPoly(ToDt(to), kTargetExtents, &filter, &endRef, endPos);
    if (!startRef || !endRef) return false;
    // Borrowed from FinishSearch. Both fill and use the buffer within one call, so they do not
    // disturb each other.
    dtPolyRef* polys = reinterpret_cast<dtPolyRef*>(pathBuffer_.data());
    if (searching_ && searching_->surface_ == s) {
        // The sliced search of an agent shares this query object: start that one over later.
        NavMeshAgent* owner = searching_;
        searching_ = nullptr;
        pathQueue_.insert(pathQueue_.begin(), owner);  // first again, still pending
    }
    int n = 0;
    const dtStatus status =
        b.query->findPath(startRef, endRef, startPos, endPos, &filter, polys, &n, kMaxPath);
    if (dtStatusFailed(status) || n == 0) return false;
    const bool partial = (status & DT_PARTIAL_RESULT) != 0 || polys[n - 1] != endRef;
    if (partial) b.query->closestPointOnPoly(polys[n - 1], endPos, endPos, nullptr);
    int ncorners = 0;
    // Pulls the polygon route tight into its corners, start and end included; a clear straight way
    // gives two.
    b.query->findStraightPath(startPos, endPos, polys, n, cornerBuffer_.data(), nullptr, nullptr,
                              &ncorners, kMaxPath);
    for (int i = 0; i < ncorners; ++i)
        path->corners.push_back(FromDt(&cornerBuffer_[size_t(i) * 3]));
    path->status = partial ? NavMeshPath::Status::Partial : NavMeshPath::Status::Complete;
    return true;
}

}  // namespace sv

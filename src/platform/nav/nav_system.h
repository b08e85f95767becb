// NavigationSystem: the engine system behind the navigation components (navigation.h).
//
// Each frame, as it begins (FrameBegins: after the frame's first Start calls, before its fixed
// steps):
//   0. surfaces enabled since the last frame with buildOnStart build now, on this thread,
//   1. background builds that are due are swapped in (waiting for the worker if it is not done
//      yet): the surface takes the new mesh, its agents are put back on it where they stand and
//      search their destinations again; a build requested while that one ran starts now. A build
//      is due rebuildSwapDelayFrames frames after it was requested, however fast the worker was,
//      so the frame a new mesh arrives at is the same on every run (the worker normally needs
//      far less than those frames, so the main thread does not wait),
//   2. agents whose transform was moved by other code are put where it now stands,
//   3. path searches run, first come first served, within pathfindingIterationsPerFrame,
//   4. each surface's crowd steps by the scaled frame time (steering, avoidance, collisions).
//      When fixed steps follow and the machine has a core to spare, the crowds step on a thread
//      of their own (CrowdStepper) while the main thread runs the physics; anything that touches
//      a crowd meanwhile (an agent added, moved, stopped, read) waits for that step first, so
//      what the agents do never depends on where or how fast their step ran.
// Then in BeforeUpdate (after the fixed steps, before Update):
//   5. agents write their position and facing to their transforms, arrivals stop (within the
//      stopping distance), and each agent's avoidance is set for the next frame from the
//      priorities of its neighbours (an agent standing still samples nothing: the others steer
//      around it); an agent the avoidance has held still for a second while
//      it wants to walk (a jam where everyone waits for everyone) walks on without avoidance
//      for a second; one that presses on for two seconds without leaving its spot, whatever
//      the avoidance does (two touching head-on on one line), steps to its right.
// A frame the engine did not begin (a caller stepping the systems by hand) does all of it in
// BeforeUpdate.
// Builds run on one worker thread that the system starts on the first background build. The
// worker sees only the geometry copied out for it; everything that touches the scene or an
// agent happens on the main thread. Where there is no worker (the browser, or when a test asks
// for it) a background build runs on the main thread in steps (NavMeshBuild), as many each
// frame, before step 1, as fit in buildStepBudgetMs; one that is due but not done yet keeps
// its budget and comes in the frame it finishes, so the frame it arrives at then depends on
// how fast the machine is. A steady-state frame allocates nothing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/nav/crowd_stepper.h"
#include "platform/nav/navigation.h"
#include "platform/threads.h"

namespace sv {

class NavigationSystem : public EngineSystem {
public:
    NavigationSystem();
    ~NavigationSystem() override;
    NavigationSystem(const NavigationSystem&) = delete;
    NavigationSystem& operator=(const NavigationSystem&) = delete;

    // The most recently created system still alive (the engine's), or nullptr.
    static NavigationSystem* Current();

    void FrameBegins(bool fixedStepsFollow) override;
    void BeforeUpdate() override;
    void OnSceneUnloading(Scene& scene) override {
        Settle();
        unloading_ = true;
    }
    void OnSceneLoaded(Scene& scene) override { unloading_ = false; }

    // --- Settings ----------------------------------------------------------------------------
    float avoidancePredictionTime() const { return predictionTime_; }
    void SetAvoidancePredictionTime(float seconds);
    int pathfindingIterationsPerFrame() const { return iterationsPerFrame_; }
    // Frames from a background build's request to its swap [Limit: >= 1].
    int rebuildSwapDelayFrames() const { return swapDelayFrames_; }
    void SetRebuildSwapDelayFrames(int frames) { swapDelayFrames_ = frames < 1 ? 1 : frames; }
    void SetPathfindingIterationsPerFrame(int iterations) {
        iterationsPerFrame_ = iterations < 1 ? 1 : iterations;
    }
    // Whether background builds go to the worker thread (where this build has threads) or run
    // in steps on the main thread. Set it while no build is in flight.
    bool buildsOnWorker() const { return onWorker_; }
    void SetBuildsOnWorker(bool onWorker) { onWorker_ = onWorker && kThreadsAvailable; }
    // Whether the crowds may step on their own thread while the fixed steps run, where the
    // machine has a core for it (on by default there). The agents move the same either way.
    bool crowdsBesidePhysics() const { return stepper_ && besidePhysics_; }
    void SetCrowdsBesidePhysics(bool beside) { besidePhysics_ = beside; }
    // How long the crowds' threads stay awake after a step before they sleep: a few tens of
    // microseconds by default, for steps that follow at once; a run whose frames follow each
    // other at once keeps them awake from frame to frame with a few milliseconds.
    void SetCrowdThreadsLinger(std::chrono::microseconds linger);
    // Milliseconds of main-thread build steps a frame may run; at least one step runs a frame.
    float buildStepBudgetMs() const { return stepBudgetMs_; }
    void SetBuildStepBudgetMs(float ms) { stepBudgetMs_ = ms > 0 ? ms : 0; }

    // --- Builds ------------------------------------------------------------------------------
    bool BuildNow(NavMeshSurface& surface);
    void RequestBuild(NavMeshSurface& surface);
    // Waits for the worker and swaps in everything it finishes, including builds that were
    // requested during others, until no build is left (tests, loading).
    void FinishBuilds();
    // Waits until the worker has finished the builds it has and freed the old meshes, without
    // swapping anything in (a later frame does that).
    void WaitForWorker();
    bool buildsInFlight() const;

    // --- Queries (NavMesh forwards here) -----------------------------------------------------
    bool SamplePosition(Vector3 source, NavMeshHit* hit, float maxDistance, int areaMask,
                        int agentTypeID);
    bool CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath* path, int agentTypeID);

    // --- Component use -----------------------------------------------------------------------
    void AddSurface(NavMeshSurface& s);
    void RemoveSurface(NavMeshSurface& s);
    void AddAgent(NavMeshAgent& a);
    void RemoveAgent(NavMeshAgent& a);
    bool SetDestination(NavMeshAgent& a, Vector3 target);
    void ResetPath(NavMeshAgent& a);
    bool Warp(NavMeshAgent& a, Vector3 position);
    void AgentParamsChanged(NavMeshAgent& a);
    void AgentTypeChanged(NavMeshAgent& a);
    float RemainingDistance(const NavMeshAgent& a) const;
    Vector3 AgentVelocity(const NavMeshAgent& a, bool desired) const;
    Vector3 AgentPosition(const NavMeshAgent& a) const;

    // --- Diagnostics -------------------------------------------------------------------------
    size_t agentCount() const { return agents_.size(); }
    size_t surfaceCount() const { return surfaces_.size(); }
    uint64_t buildsStarted() const { return buildsStarted_; }
    // Agents whose crowd steering samples velocities around their neighbours this frame (the
    // walking ones; standing agents sample nothing).
    size_t avoidingAgents() const;

private:
    struct Job;

    void BeginFrame(bool fixedStepsFollow);
    // A caller acts on the agent while the frame begins or its fixed steps run: from now on it
    // shows the agent as it is (after the crowds' step), not as it was when the frame began.
    void ShowLive(NavMeshAgent& a);
    void WarpMovedAgents();
    // Waits for the crowds' step when one is in hand on the stepper's thread.
    void Settle() const {
        if (stepper_ && stepper_->busy()) stepper_->Finish();
    }
    void ApplyFinishedBuilds(bool all);
    void RunBuildSteps(bool toTheEnd);
    void StartBuild(NavMeshSurface& s);
    void SwapIn(NavMeshSurface& s, NavBuiltPtr built);
    void Discard(NavBuiltPtr built);
    void WorkerLoop();
    void ConfigureCrowd(NavMeshSurface& s);

    NavMeshSurface* SurfaceFor(int agentTypeID) const;
    bool Place(NavMeshAgent& a, Vector3 position);
    void Unplace(NavMeshAgent& a);
    void RequestPath(NavMeshAgent& a);
    void DropFromQueue(NavMeshAgent& a);
    void ProcessPaths();
    bool StartSearch(NavMeshAgent& a);
    void FinishSearch(NavMeshAgent& a);
    void SyncAgent(NavMeshAgent& a, float dt);
    void ApplyParams(NavMeshAgent& a);

    std::vector<NavMeshSurface*> surfaces_;
    std::vector<NavMeshAgent*> agents_;
    std::vector<NavMeshAgent*> pathQueue_;  // waiting searches, oldest first
    NavMeshAgent* searching_ = nullptr;     // owner of the sliced search in progress
    std::vector<uint32_t> pathBuffer_;      // polygon refs of a finished search
    std::vector<float> cornerBuffer_;       // straight-path corners of CalculatePath
    float predictionTime_ = 2.0f;
    int iterationsPerFrame_ = 100;
    int swapDelayFrames_ = 15;  // a quarter second at 60 frames per second
    uint64_t buildsStarted_ = 0;
    uint32_t nextTicket_ = 1;
    bool unloading_ = false;  // the old scene goes: its agents are not re-placed
    bool onWorker_ = kThreadsAvailable;
    float stepBudgetMs_ = 6.0f;  // leaves most of a sixtieth of a second to the frame
    std::deque<std::unique_ptr<Job>> stepping_;  // main-thread builds in progress, oldest first

    // The frame's crowd step (see FrameBegins).
    std::unique_ptr<CrowdStepper> stepper_;  // only where a thread for it pays
    bool besidePhysics_ = true;
    bool frameBegun_ = false;  // FrameBegins ran: BeforeUpdate only syncs the agents
    bool beginning_ = false;   // the frame's builds, warps and searches are running
    float frameDt_ = 0;        // the time the crowds stepped by this frame
    std::vector<Crowd*> crowds_;  // the crowds stepping this frame

    // Worker thread and its queues (guarded by mu_).
    std::thread worker_;
    mutable std::mutex mu_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::unique_ptr<Job>> todo_;
    std::vector<std::unique_ptr<Job>> done_;
    std::vector<std::unique_ptr<Job>> taken_;  // main-thread scratch for ApplyFinishedBuilds
    std::vector<NavBuiltPtr> trash_;           // old meshes the worker frees
    int inFlight_ = 0;
    bool freeing_ = false;  // the worker is freeing old meshes
    bool stop_ = false;
};

}  // namespace sv

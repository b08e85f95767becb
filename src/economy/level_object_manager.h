// LevelObjectManager: the store's stages as a whole — the list of expansions (by level), the
// highest level reached, the per-frame tick of every unlocker, the navigation rebuild after the
// layout changed, and random spawn points inside the opened part of the store.
//
//   start-up   (the bootstrap, during the wake-up phase) every stage is checked in list order,
//              a navigation rebuild is requested, and the navigation settings are set: avoidance
//              prediction 2 s, 1000 path-search iterations per frame
//   Update     Tick() of every unlocker, in list order
//   LateUpdate when a rebuild is requested and none is scheduled: schedule one — 3 s of game
//              time later the flags clear, "NavMeshWasUpdated" is logged and the visitors' and
//              then the workers' surfaces rebuild (each when set; on the navigation worker, so
//              the frame does not wait). Requests during the 3 s are served by that rebuild.
//
// A rebuild is requested at start-up, by every SetCurrentLevel, and whenever a level object
// finishes growing in or shrinking away.
//
// Saved: _currentLevel and _lastAskedForReview (carried, no behaviour). The lists may be given by
// the scene; empty, they are gathered from the scene at start-up (inactive objects included).
#pragma once

#include <cstdint>
#include <vector>

#include "core/singleton.h"
#include "economy/pre_spawn_points.h"
#include "services/serializable_date_time.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/reflect.h"
#include "platform/routine.h"

namespace sv {
class NavMeshSurface;
}

namespace shopvale {

class Expansion;
class Unlocker;

class LevelObjectManager : public Singleton<LevelObjectManager>, public IPreSpawnPoints {
    SV_COMPONENT(LevelObjectManager)
public:
    static constexpr double kNavRebuildDelay = 3;  // seconds of game time
    static constexpr float kAvoidancePredictionTime = 2;
    static constexpr int kPathfindingIterationsPerFrame = 1000;

    // Scene fields, in order: _expansions, _currentLevel (saved), _visitorSurface,
    // _workerSurface, _unlockers, _lastAskedForReview (saved).
    static void Reflect(sv::FieldTable<LevelObjectManager>& t);

    void InitializeStartup() override;
    uint8_t Ticks() const override { return kUpdate | kLateUpdate; }
    // Ticks every unlocker.
    void Update() override;
    // Schedules a requested navigation rebuild.
    void LateUpdate() override;
    // A scheduled rebuild stopped with the manager is scheduled again when it comes back.
    void OnDisable() override;
    void OnDestroy() override;

    // The highest level reached; never decreases.
    int CurrentLevel() const { return _currentLevel; }
    // Requests a rebuild and raises the level to `level` if that is higher.
    void SetCurrentLevel(int level);
    void RequestNavMeshUpdate() { _requestedNavMeshUpdate = true; }
    // A point of the pre-spawn points of a random opened stage (the first one at level 0);
    // the origin when there is no stage or the stage names no points.
    sv::Vector3 GetRandomPreSpawnPoint() override;
    // Debugging aids, forwarded to every stage.
    void EnableAll();
    void DebugTestActivation(int level);

    // Raised with the level of a stage that opens.
    sv::Event<int>& NewExpansionUnlocked() { return _newExpansionUnlocked; }
    const std::vector<Expansion*>& Expansions() const { return _expansions; }
    const std::vector<Unlocker*>& Unlockers() const { return _unlockers; }
    bool NavMeshUpdateRequested() const { return _requestedNavMeshUpdate; }
    bool NavMeshUpdateInProgress() const { return _newNavMeshInProgress; }
    // Rebuilds done in this run.
    int NavMeshRebuilds() const { return _navRebuilds; }
    // Seconds of game time since the manager started (the scene's start-up).
    double SecondsSinceStart() const;

    // The player character's position, when there is one (false: `out` is left alone).
    static bool PlayerPosition(sv::Vector3& out);

    // Set-up from code (tools, tests); the scene file normally configures these.
    void SetSurfaces(sv::NavMeshSurface* visitors, sv::NavMeshSurface* workers) {
        _visitorSurface = visitors;
        _workerSurface = workers;
    }
    void RestoreLevel(int level) { _currentLevel = level; }

private:
    sv::Routine NavRebuild();

    std::vector<Expansion*> _expansions;
    sv::Event<int> _newExpansionUnlocked;
    int _currentLevel = 0;
    sv::NavMeshSurface* _visitorSurface = nullptr;
    sv::NavMeshSurface* _workerSurface = nullptr;
    bool _requestedNavMeshUpdate = true;
    std::vector<Unlocker*> _unlockers;
    SerializableDateTime _lastAskedForReview;
    bool _newNavMeshInProgress = false;

    std::vector<sv::Handle<Unlocker>> _unlockerRefs;  // an unlocker may remove its own object
    double _startTime = 0;
    int _navRebuilds = 0;
};

}  // namespace shopvale

#include "economy/level_object_manager.h"

#include <algorithm>

#include "core/random_point_generator.h"
#include "economy/character_body.h"
#include "economy/expansion.h"
#include "economy/player_manager.h"
#include "economy/unlocker.h"
#include "platform/log.h"
#include "platform/nav/navigation.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "products/hands_collector.h"

namespace shopvale {

SV_REGISTER_COMPONENT(LevelObjectManager);

void LevelObjectManager::Reflect(sv::FieldTable<LevelObjectManager>& t) {
    t.Field("_expansions", &LevelObjectManager::_expansions);
    t.Field("_currentLevel", &LevelObjectManager::_currentLevel).Saved();
    t.Field("_visitorSurface", &LevelObjectManager::_visitorSurface);
    t.Field("_workerSurface", &LevelObjectManager::_workerSurface);
    t.Field("_unlockers", &LevelObjectManager::_unlockers);
    t.Field("_lastAskedForReview", &LevelObjectManager::_lastAskedForReview).Saved();
}

void LevelObjectManager::InitializeStartup() {
    Singleton<LevelObjectManager>::InitializeStartup();
    if (I() != this) return;  // a second manager removed itself
    _startTime = sv::Time::time();

    if (_expansions.empty()) scene()->FindObjectsOfType<Expansion>(_expansions, true);
    // Null entries have to go before the sort, whose comparison reads Level() on both sides. The
    // stable sort keeps stages of equal level in their given order.
    std::erase(_expansions, nullptr);
    std::stable_sort(
        _expansions.begin(), _expansions.end(),
        [](const Expansion* a, const Expansion* b) { return a->Level() < b->Level(); });
    if (_unlockers.empty()) scene()->FindObjectsOfType<Unlocker>(_unlockers, true);
    _unlockerRefs.clear();
    _unlockerRefs.reserve(_unlockers.size());
    for (Unlocker* u : _unlockers) {
        if (!u) continue;
        // Update and OnDestroy go through these handles instead of the raw list, so an unlocker
        // that has removed itself is skipped.
        _unlockerRefs.emplace_back(u);
        // A bought shelf or counter turns its collider on: the walkable floor changes with it.
        u->OnUnlock.AddListener(this, &LevelObjectManager::RequestNavMeshUpdate);
    }

    IPreSpawnPoints::SetCurrent(this);
    for (Expansion* e : _expansions) e->OnUnlockerChangedState();
    RequestNavMeshUpdate();
    sv::NavMesh::SetAvoidancePredictionTime(kAvoidancePredictionTime);
    sv::NavMesh::SetPathfindingIterationsPerFrame(kPathfindingIterationsPerFrame);
}

void LevelObjectManager::Update() {
    for (const auto& ref : _unlockerRefs)
        if (Unlocker* u = ref.Get()) u->Tick();
}

void LevelObjectManager::LateUpdate() {
    if (!_requestedNavMeshUpdate || _newNavMeshInProgress) return;
    _newNavMeshInProgress = true;
    sv::StartRoutine(this, NavRebuild());
}

sv::Routine LevelObjectManager::NavRebuild() {
    co_await sv::WaitSeconds(kNavRebuildDelay);
    // Both flags clear before the surfaces rebuild, so a later request gets a run of its own. For
    // example, a request at 10 s rebuilds at about 13 s and also covers one made at 12 s; one made
    // at 13.5 s is served at about 16.5 s.
    _requestedNavMeshUpdate = false;
    _newNavMeshInProgress = false;
    sv::Log::Info("NavMeshWasUpdated");
    ++_navRebuilds;
    if (_visitorSurface) _visitorSurface->UpdateNavMesh();
    // When both roles share one surface, it is rebuilt only once.
    if (_workerSurface && _workerSurface != _visitorSurface) _workerSurface->UpdateNavMesh();
}

void LevelObjectManager::OnDisable() {
    // The wait died with the manager's routines; the request itself still stands.
    _newNavMeshInProgress = false;
}

void LevelObjectManager::OnDestroy() {
    IPreSpawnPoints::Unregister(this);
    for (const auto& ref : _unlockerRefs)
        if (Unlocker* u = ref.Get())
            u->OnUnlock.RemoveListener(this, &LevelObjectManager::RequestNavMeshUpdate);
}

void LevelObjectManager::SetCurrentLevel(int level) {
    RequestNavMeshUpdate();
    // A stage reporting level 2 when 4 is already stored leaves 4 in place, though the rebuild is
    // still requested.
    if (level > _currentLevel) _currentLevel = level;
}

sv::Vector3 LevelObjectManager::GetRandomPreSpawnPoint() {
    if (_expansions.empty()) return {};
    // A saved level beyond the stages that exist (or below zero) still names a real stage.
    const int opened = std::clamp(_currentLevel, 0, int(_expansions.size()));
    // With four stages, a saved level of 9 is clamped to 4 and the pick falls on indices 0 to 3.
    // The upper bound has to be exclusive, because the clamped level can equal the list's size.
    const int index = opened == 0 ? 0 : sv::Random::Range(0, opened);
    const Expansion* e = _expansions[size_t(index)];
    const RandomPointGenerator* points = e ? e->PreSpawnPoints() : nullptr;
    return points ? points->GetRandomPosition(true) : sv::Vector3{};
}

void LevelObjectManager::EnableAll() {
    for (Expansion* e : _expansions) e->EnableAll();
}

void LevelObjectManager::DebugTestActivation(int level) {
    for (Expansion* e : _expansions) e->DebugTestActivation(level);
}

double LevelObjectManager::SecondsSinceStart() const {
    return sv::Time::time() - _startTime;
}

bool LevelObjectManager::PlayerPosition(sv::Vector3& out) {
    PlayerManager* money = PlayerManager::I();
    HandsCollector* hands = money ? money->PlayerHands() : nullptr;
    if (!hands) return false;
    // The hands hang from the character; the character's own position is what counts.
    const ICharacterBody* person = hands->GetComponentInParent<ICharacterBody>();
    out = person ? person->GetTransform()->position() : hands->transform()->position();
    return true;
}

}  // namespace shopvale

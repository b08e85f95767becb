// BotManager: creates, ticks, counts and recycles the bots of one kind (shoppers, thieves,
// workers, guards). A concrete manager names itself and its bot class:
//
//   class VisitorManager : public BotManager<VisitorManager, Visitor> {
//   SV_COMPONENT(VisitorManager) ... };
//
// Each frame (Update):
//   1. with _spawnWithTimer, every _spawnFreqencyTimerMax seconds IncreasePopulation() (virtual),
//   2. every bot of _bots ticks, by index (the list is re-read each step: a bot removed during
//      its own tick shifts the next one into its slot, and that one waits a frame),
//   3. while BotsCount < BotsMaxCount and _spawnDelay has passed since the last spawn, one bot
//      spawns and ticks at once; a failed spawn ends spawning for this frame.
// SpawnBot draws its candidate point again (a few times) while a live bot stands on it, snaps it
// to the navigation mesh (nearest point within 500, walkable area only), takes the bot from the object pool there under the manager, appends it, calls
// IncreasePopulation_Additional and ApplyBotsParameters (both virtual), resets it and maybe
// dresses it at random. Within the first 0.1 s of game time bots appear at pre-spawn points
// inside the opened store instead of at the spawner.
//
// StaffBotManager adds what the two staff managers (workers, guards) share: one WorkerStats
// record per spawn, padded to _targetCount at start-up, handed to the bot at its index.
//
// Scene fields (after the manager's own): _workerStats, _workerCapacityLevels,
// _workerSpeedLevels, randomizeSkin, _botPrefab, _targetCount, _spawner, _inactiveFactor,
// _spawnDelay, _lastSpawned, _pricePerCharacter, _spawnWithTimer, _spawnFreqencyTimerMax,
// _spawnFreqencyTimer.
#pragma once

#include <algorithm>
#include <vector>

#include "characters/ai_person.h"
#include "characters/skin_randomizer.h"
#include "characters/upgrade_levels.h"
#include "core/random_point_generator.h"
#include "core/singleton.h"
#include "economy/player_manager.h"
#include "economy/pre_spawn_points.h"
#include "platform/log.h"
#include "platform/nav/navigation.h"
#include "platform/pool.h"
#include "platform/prefab.h"
#include "platform/random.h"
#include "platform/time.h"

namespace shopvale {

template <class Self, class T>
class BotManager : public Singleton<Self> {
public:
    static constexpr float kSnapDistance = 500;    // how far a spawn point may be from the mesh
    static constexpr int kSnapAreaMask = 1;        // the walkable area only
    static constexpr float kPreSpawnTime = 0.1f;   // seconds of game time
    static constexpr float kCostumeShare = 0.15f;  // bots that wear a whole costume
    // A new bot does not appear on top of one already there: a spawn point closer than this to a
    // live bot is drawn again, a few times at most (world units).
    static constexpr float kMinSpawnGap = 0.6f;
    static constexpr int kSpawnRedraws = 4;

    template <class M>
    static void ReflectBotManager(sv::FieldTable<M>& t) {
        t.Field("_workerStats", &BotManager::_workerStats);
        t.Field("_workerCapacityLevels", &BotManager::_workerCapacityLevels);
        t.Field("_workerSpeedLevels", &BotManager::_workerSpeedLevels);
        t.Field("randomizeSkin", &BotManager::randomizeSkin);
        t.Field("_botPrefab", &BotManager::_botPrefab);
        t.Field("_targetCount", &BotManager::_targetCount);
        t.Field("_spawner", &BotManager::_spawner);
        t.Field("_inactiveFactor", &BotManager::_inactiveFactor);
        t.Field("_spawnDelay", &BotManager::_spawnDelay);
        t.Field("_lastSpawned", &BotManager::_lastSpawned);
        t.Field("_pricePerCharacter", &BotManager::_pricePerCharacter);
        t.Field("_spawnWithTimer", &BotManager::_spawnWithTimer);
        t.Field("_spawnFreqencyTimerMax", &BotManager::_spawnFreqencyTimerMax);
        t.Field("_spawnFreqencyTimer", &BotManager::_spawnFreqencyTimer);
    }

    uint8_t Ticks() const override { return sv::Component::kUpdate; }

    void InitializeStartup() override {
        Singleton<Self>::InitializeStartup();
        _bots.reserve(64);
        _inactiveBots.reserve(64);
        InitializeStartup_Additional();
    }

    void Update() override {
        if (_spawnWithTimer) {
            _spawnFreqencyTimer += sv::Time::deltaTime();
            if (_spawnFreqencyTimer >= _spawnFreqencyTimerMax) {
                _spawnFreqencyTimer = 0;
                IncreasePopulation();
            }
        }
        for (size_t i = 0; i < _bots.size(); ++i) _bots[i]->Tick();
        // Game time is compared as the float it is stored in, so that a zero delay spawns on.
        while (BotsCount() < BotsMaxCount() &&
               float(sv::Time::time()) >= _lastSpawned + _spawnDelay) {
            T* bot = SpawnBot(sv::Time::time() < kPreSpawnTime);
            if (!bot) break;
            bot->Tick();
        }
    }

    // --- Virtual operations, in slot order ---------------------------------------------------
    virtual void InitializeStartup_Additional() {}
    // Pays Price (no notification) and raises the target by one; false when it cannot be paid.
    virtual bool IncreasePopulation() {
        PlayerManager* money = PlayerManager::I();
        if (!money || !money->RemoveMoney(Price(), sv::Vector3::zero(), false)) return false;
        _targetCount += 1;
        return true;
    }
    virtual void IncreasePopulation_Additional() {}
    virtual void DecreaseMaxCount() {
        if (_targetCount != 0) _targetCount -= 1;
    }
    virtual void ApplyBotsParameters(T* bot) {}

    // --- Operations --------------------------------------------------------------------------
    void SetBotsCount(int n) { _targetCount = std::max(n, 0); }

    void ToggleBotActive(bool active, T* bot) {
        auto it = std::find(_inactiveBots.begin(), _inactiveBots.end(), bot);
        if (active) {
            if (it != _inactiveBots.end()) _inactiveBots.erase(it);
        } else if (it == _inactiveBots.end()) {
            _inactiveBots.push_back(bot);
        }
    }

    // Takes the bot out of both lists and back to the pool.
    void DequeueBot(T* bot) {
        if (!bot) return;
        _bots.erase(std::remove(_bots.begin(), _bots.end(), bot), _bots.end());
        _inactiveBots.erase(std::remove(_inactiveBots.begin(), _inactiveBots.end(), bot),
                            _inactiveBots.end());
        sv::ObjectPool::Get().Return(bot->gameObject());
    }

    SpeedLevelSO* GetSpeedLevelSO(int level) const { return At(_workerSpeedLevels, level); }
    CapacityLevelSO* GetCapacityLevelSO(int level) const {
        return At(_workerCapacityLevels, level);
    }

    T* SpawnBot(bool preSpawn) {
        if (!_spawner) return nullptr;
        sv::Vector3 candidate;
        if (preSpawn && IPreSpawnPoints::Current())
            candidate = IPreSpawnPoints::Current()->GetRandomPreSpawnPoint();
        else
            candidate = _spawner->GetRandomPosition(preSpawn);
        for (int i = 0; i < kSpawnRedraws && !preSpawn && Crowded(candidate); ++i)
            candidate = _spawner->GetRandomPosition(preSpawn);
        sv::NavMeshHit hit;
        if (!sv::NavMesh::SamplePosition(candidate, &hit, kSnapDistance, kSnapAreaMask)) {
            sv::Log::Info("...");
            return nullptr;
        }
        if (!_botPrefab) return nullptr;
        sv::GameObject* go = sv::ObjectPool::Get().Take(
            _botPrefab, hit.position, sv::Quaternion::identity(), this->transform());
        T* bot = go ? go->GetComponent<T>() : nullptr;
        if (!bot) {
            sv::Log::Error("{}: the bot template has no {} on its root", this->gameObject()->name(),
                           T::kTypeName);
            if (go) sv::ObjectPool::Get().Return(go);
            return nullptr;
        }
        _bots.push_back(bot);
        IncreasePopulation_Additional();
        ApplyBotsParameters(bot);
        bot->Reset();
        _lastSpawned = float(sv::Time::time());
        RandomizeBot(bot);
        return bot;
    }

    // A live bot stands within kMinSpawnGap of `point` (on the floor plane).
    bool Crowded(sv::Vector3 point) const {
        for (const T* bot : _bots) {
            sv::Vector3 d = bot->transform()->position() - point;
            d.y = 0;
            if (d.Magnitude() < kMinSpawnGap) return true;
        }
        return false;
    }

    void RandomizeBot(T* bot) {
        if (!randomizeSkin) return;
        const float r = sv::Random::Value();
        SkinRandomizer* skins = SkinRandomizer::I();
        if (!skins || !bot->Skin()) return;
        if (r > kCostumeShare)
            skins->RandomizeSkin(bot->Skin(), false);
        else
            skins->RandomCostume(bot->Skin(), false);
    }

    // --- Derived values and views ------------------------------------------------------------
    int BotsCount() const { return int(_bots.size()); }
    int BotsMaxCount() const {
        return _targetCount + int(_inactiveFactor * float(_inactiveBots.size()));
    }
    float Price() const { return _pricePerCharacter * float(_targetCount + 1); }
    int TargetCount() const { return _targetCount; }
    const std::vector<T*>& Bots() const { return _bots; }
    const std::vector<T*>& InactiveBots() const { return _inactiveBots; }
    const std::vector<WorkerStats>& GetWorkerStats() const { return _workerStats; }
    const std::vector<CapacityLevelSO*>& WorkerCapacityLevels() const {
        return _workerCapacityLevels;
    }
    const std::vector<SpeedLevelSO*>& WorkerSpeedLevels() const { return _workerSpeedLevels; }

    // Wiring for code that builds managers (tests, scene builders); the scene sets these.
    void SetPrefab(sv::Prefab* prefab) { _botPrefab = prefab; }
    void SetSpawner(RandomPointGenerator* spawner) { _spawner = spawner; }
    void SetSpawnDelay(float seconds) { _spawnDelay = seconds; }
    void SetPricePerCharacter(float price) { _pricePerCharacter = price; }
    void SetInactiveFactor(float factor) { _inactiveFactor = factor; }
    void SetSpawnWithTimer(bool value, float period) {
        _spawnWithTimer = value;
        _spawnFreqencyTimerMax = period;
    }
    std::vector<SpeedLevelSO*>& MutableSpeedLevels() { return _workerSpeedLevels; }
    std::vector<CapacityLevelSO*>& MutableCapacityLevels() { return _workerCapacityLevels; }

protected:
    template <class L>
    static L* At(const std::vector<L*>& list, int level) {
        return level >= 0 && size_t(level) < list.size() ? list[size_t(level)] : nullptr;
    }

    std::vector<WorkerStats> _workerStats;
    std::vector<CapacityLevelSO*> _workerCapacityLevels;
    std::vector<SpeedLevelSO*> _workerSpeedLevels;
    bool randomizeSkin = false;
    std::vector<T*> _bots;
    std::vector<T*> _inactiveBots;
    sv::Prefab* _botPrefab = nullptr;
    int _targetCount = 0;
    RandomPointGenerator* _spawner = nullptr;
    float _inactiveFactor = 1;
    float _spawnDelay = 0;   // seconds between two spawns
    float _lastSpawned = 0;  // game time of the last spawn
    float _pricePerCharacter = 0;
    bool _spawnWithTimer = false;
    float _spawnFreqencyTimerMax = 60;
    float _spawnFreqencyTimer = 0;
};

// The staff managers' shared part. T needs `index` and SetStats(WorkerStats).
template <class Self, class T>
class StaffBotManager : public BotManager<Self, T> {
public:
    void IncreasePopulation_Additional() override { this->_workerStats.push_back(WorkerStats{}); }
    void InitializeStartup_Additional() override {
        while (int(this->_workerStats.size()) < this->_targetCount)
            this->_workerStats.push_back(WorkerStats{});
    }
    void ApplyBotsParameters(T* bot) override {
        auto it = std::find(this->_bots.begin(), this->_bots.end(), bot);
        if (it == this->_bots.end()) return;
        bot->index = int(it - this->_bots.begin());
        bot->SetStats(GetStats(bot->index));
    }
    // Overwrites the record at `index`; an index outside the list is ignored.
    void UpdateStats(const WorkerStats& stats, int index) {
        if (index >= 0 && size_t(index) < this->_workerStats.size())
            this->_workerStats[size_t(index)] = stats;
    }
    // The record at `index`, or an all-zero record when out of range.
    WorkerStats GetStats(int index) const {
        if (index >= 0 && size_t(index) < this->_workerStats.size())
            return this->_workerStats[size_t(index)];
        return WorkerStats{};
    }
};

}  // namespace shopvale

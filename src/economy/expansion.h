// Expansion: one numbered stage of the store — an area with its own shelves, counters and other
// LevelObjects and its own Unlockers. When every unlocker of a stage is unlocked, the next stage
// opens: it becomes active, the store's level rises to its number (LevelObjectManager), its
// objects grow into place one after another, nearest to the player first, and the objects of
// every stage that are removed at the new level shrink away (a wall that closed off the new area).
//
// Start-up, with the saved _unlocked (and the unlockers' saved payments) already in place:
//   Awake   listen to OnUnlock of each unlocker, then check the stage once (OnUnlockerChangedState)
//   Start   listen to the manager's "a stage opened" event (DisableAnimated); a stage that is not
//           unlocked closes itself (its object is deactivated)
// The manager also checks every stage at its own start-up; the outcome is the same either way.
//
// A stage opens at most once per run: later checks of a completed stage (at load every unlocked
// unlocker announces itself once) neither replay the growth nor announce the level again. Objects
// already removed at the store's level stay removed when their stage opens.
//
// The lists (_levelObjects, _unlockers, _preSpawnPoints) may be given by the scene; empty, they
// are gathered from the objects below the stage (not those of a stage nested below it). A level
// object of a stage of level L whose removal level is set below L is removed at L + 1 instead.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace shopvale {

class ExpansionParameters;
class LevelObject;
class RandomPointGenerator;
class Unlocker;

class Expansion : public sv::Component {
    SV_COMPONENT(Expansion)
public:
    // Removals this soon after the scene started (seconds of game time) happen at once.
    static constexpr double kStartupWindow = 2;

    // Scene fields, in order: _expansionLevel, _unlocked (saved), _levelObjects, _parameters,
    // _unlockers, _nextExpansion, _preSpawnPoints.
    static void Reflect(sv::FieldTable<Expansion>& t);

    uint8_t Ticks() const override { return 0; }
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    int Level() const { return _expansionLevel; }
    bool IsUnlocked() const { return _unlocked; }
    const std::vector<LevelObject*>& LevelObjects() const { return _levelObjects; }
    const std::vector<Unlocker*>& Unlockers() const { return _unlockers; }
    ExpansionParameters* Parameters() const { return _parameters; }
    Expansion* NextExpansion() const { return _nextExpansion; }
    // Where bots may appear inside this stage; nullptr = nowhere given (the origin is used).
    RandomPointGenerator* PreSpawnPoints() const { return _preSpawnPoints; }
    // Times this stage opened in this run (0 or 1).
    int OpenedThisRun() const { return _openedThisRun ? 1 : 0; }

    // Opens (true) or closes (false) the stage.
    void UnlockExpansion(bool value);
    // When every unlocker of the stage is unlocked (also when it has none), opens the next stage
    // and removes this stage's objects that go at the current level.
    void OnUnlockerChangedState();
    // Announces the stage's level and grows its objects outward from the player.
    void UnlockAnimated();
    // Shrinks away this stage's objects removed at `level` (at once during the start-up window).
    void DisableAnimated(int level);
    // Debugging aids: every object active at once; the stage as it would look at `level`.
    void EnableAll();
    void DebugTestActivation(int level);

    // Fills the empty lists from the objects below; runs once (the manager may need the lists
    // before this stage wakes).
    void Gather();

    // Set-up from code (tools, tests); the scene file normally configures these.
    void Configure(int level, bool unlocked, Expansion* next, ExpansionParameters* parameters) {
        _expansionLevel = level;
        _unlocked = unlocked;
        _nextExpansion = next;
        _parameters = parameters;
    }

private:
    bool InStartupWindow() const;

    int _expansionLevel = 0;
    bool _unlocked = false;
    std::vector<LevelObject*> _levelObjects;
    ExpansionParameters* _parameters = nullptr;
    std::vector<Unlocker*> _unlockers;
    Expansion* _nextExpansion = nullptr;
    RandomPointGenerator* _preSpawnPoints = nullptr;

    // The lists as handles: an unlocker with nothing to unlock removes its own object.
    std::vector<sv::Handle<LevelObject>> _levelObjectRefs;
    std::vector<sv::Handle<Unlocker>> _unlockerRefs;
    std::vector<sv::Handle<Unlocker>> _listenedUnlockers;
    bool _gathered = false;
    bool _openedThisRun = false;
    bool _listeningToManager = false;
    double _wokeAt = 0;
};

}  // namespace shopvale

/*
 * Runs one stage of the store's growth: it opens, brings in its level objects, and opens the next
 * stage once its unlockers are all open. Unlocker events lead to OnUnlockerChangedState, which
 * calls UnlockExpansion on the next stage; that stage tells the LevelObjectManager its level and
 * announces it, and listening stages remove the objects due to go at that level. Gather must run
 * before the object and unlocker lists are used, so the methods that need them call it themselves.
 */
#include "economy/expansion.h"

#include "core/random_point_generator.h"
#include "economy/expansion_parameters.h"
#include "economy/level_object.h"
#include "economy/level_object_manager.h"
#include "economy/unlocker.h"
#include "platform/time.h"

namespace shopvale {

SV_REGISTER_COMPONENT(Expansion);

namespace {
// A stage's motion timing; the asset's defaults (1 s per unit, 0.3 s, OutElastic) without one.
struct Motion {
    float AnimationDuration() const { return duration; }
    float DistanceDelayMultiplier() const { return delayPerUnit; }
    sv::Ease Ease() const { return ease; }
    float duration = 0.3f;
    float delayPerUnit = 1;
    sv::Ease ease = sv::Ease::OutElastic;
};
// Copies the values out, so callers need no null check for a stage without parameters.
Motion Params(const ExpansionParameters* p) {
    if (!p) return {};
    return {p->AnimationDuration(), p->DistanceDelayMultiplier(), p->Ease()};
}
}  // namespace

void Expansion::Reflect(sv::FieldTable<Expansion>& t) {
    t.Field("_expansionLevel", &Expansion::_expansionLevel);
    // The one saved field. _openedThisRun is not listed, so a loaded stage can be marked unlocked
    // and still have its opening to run.
    t.Field("_unlocked", &Expansion::_unlocked).Saved();
    t.Field("_levelObjects", &Expansion::_levelObjects);
    t.Field("_parameters", &Expansion::_parameters);
    t.Field("_unlockers", &Expansion::_unlockers);
    t.Field("_nextExpansion", &Expansion::_nextExpansion);
    t.Field("_preSpawnPoints", &Expansion::_preSpawnPoints);
}

void Expansion::Gather() {
    // The flag makes repeated calls cheap and also freezes the lists: objects added to the
    // hierarchy afterwards are not picked up.
    if (_gathered) return;
    _gathered = true;
    // Only what belongs to this stage, not to a stage nested below it.
    if (_levelObjects.empty()) {
        // A configured list is taken as it is; the hierarchy is searched, inactive objects
        // included, only when the list is empty.
        std::vector<LevelObject*> found;
        gameObject()->GetComponentsInChildren<LevelObject>(found, true);
        for (LevelObject* lo : found)
            if (lo->GetComponentInParent<Expansion>() == this) _levelObjects.push_back(lo);
    }
    if (_unlockers.empty()) {
        std::vector<Unlocker*> found;
        gameObject()->GetComponentsInChildren<Unlocker>(found, true);
        for (Unlocker* u : found)
            if (u->GetComponentInParent<Expansion>() == this) _unlockers.push_back(u);
    }
    if (!_preSpawnPoints) _preSpawnPoints = GetComponentInChildren<RandomPointGenerator>(true);

    _levelObjectRefs.clear();
    for (LevelObject* lo : _levelObjects) {
        // In a stage of level 3, an object set to go at 2 is moved to 4, one set to 3 stays as it
        // is, and 0 means it is not removed by level at all.
        if (!lo) continue;
        // An object of this stage cannot go before the stage has even come.
        if (lo->DisableOn() != 0 && lo->DisableOn() < _expansionLevel)
            lo->SetDisableOn(_expansionLevel + 1);
        _levelObjectRefs.emplace_back(lo);
    }
    _unlockerRefs.clear();
    for (Unlocker* u : _unlockers)
        if (u) _unlockerRefs.emplace_back(u);
}

void Expansion::Awake() {
    // Set before the unlocker check below, which can reach InStartupWindow and read it.
    _wokeAt = sv::Time::time();
    Gather();
    for (const auto& ref : _unlockerRefs)
        if (Unlocker* u = ref.Get()) {
            u->OnUnlock.AddListener(this, &Expansion::OnUnlockerChangedState);
            // Remembers exactly what was subscribed to, so OnDestroy undoes the same set and skips
            // unlockers that have since gone.
            _listenedUnlockers.push_back(ref);
        }
    // Unlockers may already be open at this point and would then send no event, so the state is
    // checked once by hand.
    OnUnlockerChangedState();
}

void Expansion::Start() {
    if (LevelObjectManager* levels = LevelObjectManager::I()) {
        levels->NewExpansionUnlocked().AddListener(this, &Expansion::DisableAnimated);
        _listeningToManager = true;
    }
    // A locked stage switches itself off only after subscribing. Its listeners stay registered
    // while it is inactive and are removed in OnDestroy.
    if (!_unlocked) UnlockExpansion(false);
}

void Expansion::OnDestroy() {
    for (const auto& ref : _listenedUnlockers)
        if (Unlocker* u = ref.Get())
            u->OnUnlock.RemoveListener(this, &Expansion::OnUnlockerChangedState);
    _listenedUnlockers.clear();
    // Start may not have run, or the manager may already be gone, so both are checked.
    if (_listeningToManager)
        if (LevelObjectManager* levels = LevelObjectManager::I())
            levels->NewExpansionUnlocked().RemoveListener(this, &Expansion::DisableAnimated);
    _listeningToManager = false;
}

void Expansion::UnlockExpansion(bool value) {
    _unlocked = value;
    if (!value) {
        _openedThisRun = false;
        gameObject()->SetActive(false);
        return;
    }
    // Tests the per-run flag and not _unlocked, which may come from a save before anything was
    // shown. Repeated unlock calls, one for each later unlocker event, stop here; locking the
    // stage clears the flag so it can open again.
    if (_openedThisRun) return;
    _openedThisRun = true;
    // Must come before UnlockAnimated, which reads the manager's current level to decide which
    // objects still belong.
    if (LevelObjectManager* levels = LevelObjectManager::I())
        levels->SetCurrentLevel(_expansionLevel);
    gameObject()->SetActive(true);
    UnlockAnimated();
}

void Expansion::OnUnlockerChangedState() {
    Gather();
    for (const auto& ref : _unlockerRefs) {
        Unlocker* u = ref.Get();
        if (!u) continue;  // removed itself: nothing left to unlock there
        u->Prepare();
        // A single closed unlocker ends the check. A stage with no unlockers passes straight
        // through and opens the next one.
        if (!u->Unlocked()) return;
    }
    if (_nextExpansion) _nextExpansion->UnlockExpansion(true);
    // Read after the next stage has opened, because that hands its own level to the manager.
    // Without a manager the level is 0, which matches no object in DisableAnimated.
    LevelObjectManager* levels = LevelObjectManager::I();
    DisableAnimated(levels ? levels->CurrentLevel() : 0);
}

void Expansion::UnlockAnimated() {
    Gather();
    LevelObjectManager* levels = LevelObjectManager::I();
    // Announced before this stage's objects are enabled, so removals in listening stages are
    // started first.
    if (levels) levels->NewExpansionUnlocked().Invoke(_expansionLevel);

    sv::Vector3 player{};
    LevelObjectManager::PlayerPosition(player);
    const int current = levels ? levels->CurrentLevel() : _expansionLevel;
    const Motion p = Params(_parameters);
    for (const auto& ref : _levelObjectRefs) {
        LevelObject* lo = ref.Get();
        if (!lo) continue;
        // Gone at this level already (a loaded store past its removal): it does not come back.
        if (lo->DisableOn() != 0 && current >= lo->DisableOn()) continue;
        lo->EnableLevelObject(player, p.AnimationDuration(), p.DistanceDelayMultiplier(), p.Ease());
    }
}

bool Expansion::InStartupWindow() const {
    // The manager's clock is preferred because stages can wake at different times; the stage's own
    // wake time is the fallback.
    if (LevelObjectManager* levels = LevelObjectManager::I())
        return levels->SecondsSinceStart() < kStartupWindow;
    return sv::Time::time() - _wokeAt < kStartupWindow;
}

void Expansion::DisableAnimated(int level) {
    Gather();
    sv::Vector3 player{};
    LevelObjectManager::PlayerPosition(player);  // the origin without a player
    const Motion p = Params(_parameters);
    // Removals this early get zero duration and delay, so a store that starts at a later level
    // does not play old removals.
    const bool atOnce = InStartupWindow();
    const float duration = atOnce ? 0 : p.AnimationDuration();
    const float delay = atOnce ? 0 : p.DistanceDelayMultiplier();
    for (const auto& ref : _levelObjectRefs) {
        LevelObject* lo = ref.Get();
        // The level must match exactly: an object set to go at 5 is untouched by a call with 4 or
        // 6.
        if (!lo || lo->DisableOn() == 0 || lo->DisableOn() != level) continue;
        // Already gone: restarting its shrink would only bring back a removal it finished.
        if (!lo->gameObject()->activeSelf()) continue;
        lo->DisableLevelObject(player, duration, delay, p.Ease());
    }
}

// Shows even objects whose removal level has passed, without animation, and leaves _unlocked and
// _openedThisRun as they were.
void Expansion::EnableAll() {
    Gather();
    gameObject()->SetActive(true);
    for (const auto& ref : _levelObjectRefs)
        if (LevelObject* lo = ref.Get()) lo->gameObject()->SetActive(true);
}

void Expansion::DebugTestActivation(int level) {
    Gather();
    // With level 3, stages 1 to 3 are shown and stage 4 is hidden; the saved unlock state does not
    // change.
    const bool shown = _expansionLevel <= level;
    gameObject()->SetActive(shown);
    for (const auto& ref : _levelObjectRefs)
        if (LevelObject* lo = ref.Get()) lo->DebugTestActivation(shown, level);
}

}  // namespace shopvale

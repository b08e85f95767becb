// Collector: the one container abstraction. Every place that holds products derives from it: a
// character's carried stack (HandsCollector), display shelves, generator shelves, transformer
// holders and plain containers, trash cans, the cashbox's piles and the bank.
//
// A container owns an ordered list of items (index 0 first). It decides which kinds it accepts,
// how many it holds (a count limit and a weight limit), paces additions and removals with a short
// readiness delay, parents the items under itself and animates each into its place (stacking
// them with a cursor that subclasses redefine), and announces every change through three events.
// While enabled it is registered with the LevelManager, which ticks it once per frame; the scene
// itself never ticks a container (Ticks() = 0; a subclass that needs its own Update narrows or
// widens this itself).
//
// Sections: 1. marker interface  2. Collector  3. VisibleObserver
//
// Times are scaled game time in seconds (sv::Time::time()), kept as double like the engine clock.
//
// Writing a subclass:
//   * Limit() and DisplayValue() are pure; everything else has a base behaviour.
//   * CanInteractWithCollectible has a non-virtual overload for items and a virtual one for
//     definitions; a subclass that overrides the latter writes
//     `using Collector::CanInteractWithCollectible;` to keep the item overload visible.
//   * Type tests: the registry asks IsTrashCan() / IsBank(); the trash can and the bank (and
//     anything derived from them) answer true.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "core/interfaces.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/routine.h"
#include "products/collectible_so.h"
#include "products/collectible_types.h"

namespace shopvale {

class Collectible;
class Worker;

// ---------------------------------------------------------------------------------------------
// 1. What a container asks of its world marker. The UI's CollectorGUI implements it; the marker
// manager hands the label to the container with SetCollectorGUI.
// ---------------------------------------------------------------------------------------------
class ICollectorMarker {
public:
    virtual ~ICollectorMarker() = default;
    // The container's product changed (or was restored).
    virtual void SetNewCollectible(CollectibleSO* collectible) = 0;
    // Production progress of a generator, 0..1, and whether its circle shows.
    virtual void SetTimerValues(float value) = 0;
    virtual void ActivateTimer(bool value) = 0;
    // Redraws the timer circle at once (a generator starting a cycle). Default: nothing.
    virtual void UpdateVisualsBase() {}
    // Replaces the label's text (the bank writes the displayed balance). Default: nothing.
    virtual void SetText(std::string_view text) {}
};

// ---------------------------------------------------------------------------------------------
// 2. Collector
// ---------------------------------------------------------------------------------------------
class Collector : public sv::Component, public IHoverable {
public:
    // Seconds of placement animation after each change, and after enabling.
    static constexpr float kRefreshTime = 0.75f;
    static constexpr float kEnableAnimationTime = 3.0f;
    // How long the weight check keeps the container flagged full, seconds.
    static constexpr float kWeightFlagTime = 0.05f;

    // Scene fields of every container (subclasses call this from their own Reflect).
    template <class T>
    static void ReflectCollector(sv::FieldTable<T>& t);

    Collector();
    ~Collector() override;

    uint8_t Ticks() const override { return 0; }
    // Sizes the item lists once (so steady-state adds do not allocate).
    void Awake() override;
    // Animates items for 3 s, places them instantly once, defines the accepted kinds and
    // registers with the LevelManager.
    void OnEnable() override;
    // Leaves the LevelManager.
    void OnDisable() override;

    // --- Virtual operations, in slot order ---------------------------------------------------
    // IHoverable
    sv::Transform* GetTransform() const override { return transform(); }
    sv::Vector3 HoverAbove() const override;  // _UIOffset in world space
    sv::Vector3 UIOffset() const override { return _UIOffset; }
    sv::Transform* Center() const override { return transform(); }
    // Count limit.
    virtual int Limit() const = 0;
    // The number shown on the marker.
    virtual int DisplayValue() const = 0;
    // Held items.
    virtual int Count() const { return static_cast<int>(_objects.size()); }
    // Once per frame from the LevelManager. Base: UpdateCollectiblesPosition(false).
    virtual void Tick();
    // After an add (step 11 of AddCollectible). Base: nothing.
    virtual void SpecialActionOnAdd(Collectible* item) {}
    // Base: parent the item under the container, keeping its world pose.
    virtual void AddCollectibleToHierarchy(Collectible* item);
    // Base: unparent the item, keeping its world pose.
    virtual void RemoveCollectibleFromHierarchy(Collectible* item);
    // Layout cursor step after placing `item`. Base: unless instant, refresh the item's
    // animation window (0.75 s); then cursor += (0, size.y + _padding.y, 0).
    virtual void GetNextItemPosition(Collectible* item, sv::Vector3& cursor, bool instant);
    // Base: SoundsManager pickup sound at the container's position.
    virtual void PlayPickupSound();
    // May the container switch to this product? Not excluded and SupportsPropType(types).
    virtual bool CanInteractWithCollectible(const CollectibleSO* definition) const;
    // True if _propTypes or `types` is empty, else only if every type is in _propTypes.
    virtual bool SupportsPropType(const std::vector<CollectibleType>& types) const;
    // Room to add: see the table in collector.cpp.
    virtual bool AnyNewCollectibleCanBeAdded(bool force, bool ignoreLimits) const;
    // Something to remove: Count > 0 and (force, or ready and _canGive).
    virtual bool AnyCollectibleCanBeRemoved(bool force) const;
    // A shelf rebuilds its places for a new product. Base: nothing.
    virtual void RecalculateShelfPlaces() {}
    // Debug drawing of points and slots (tools only). Base: nothing.
    virtual void DrawGizmos() const {}
    // Stores the world marker (called by the marker manager).
    virtual void SetCollectorGUI(ICollectorMarker* gui) { _colGUI = gui; }
    // How many places of this item's size fit. Base: Limit().
    virtual int CalculateShelfPlacesCount(const Collectible* item) const { return Limit(); }
    // On the giver after an item left it through MoveFrom. Base: nothing.
    virtual void SpecialActionOnMove(Collectible* item) {}
    // Registry type tests (see the file comment).
    virtual bool IsTrashCan() const { return false; }
    virtual bool IsBank() const { return false; }

    // --- Content -----------------------------------------------------------------------------
    // Adds `item` (already out of any other container). Returns it, or nullptr if refused.
    Collectible* AddCollectible(Collectible* item, bool force, bool playSound, bool ignoreLimits);
    // Removes `item` and unparents it. Returns it, or nullptr if it was not held.
    Collectible* RemoveCollectible(Collectible* item);
    // Removes the item and returns its object to the pool.
    void DeleteCollectible(Collectible* item);
    // _updatePositionsUntil = now + 0.75.
    void RefreshPositionsUpdater();
    // Placement step: moves items towards their slots (instant: in one step).
    void UpdateCollectiblesPosition(bool instant);

    // --- Transfer (the receiver pulls one item from `another`) --------------------------------
    Collectible* MoveFrom(Collector* another, bool force, bool playSound, bool ignoreLimits);
    // Definition test, and with apply: switch the product, rebuild accepted kinds and places.
    bool SetMainCollectible(CollectibleSO* definition, bool apply);
    // Switch the product; with apply the old items go into playerCollector past its limit.
    bool SetNewCollectible(CollectibleSO* definition, Collector* playerCollector, bool apply,
                           CollectibleSO** result);
    // The product a switch to the player's carried products gives (apply: do it); nullptr when
    // not changeable, the player has no hands or nothing fits.
    CollectibleSO* SetPlayerHeldObjectAsMainCollectible(bool apply);
    // Every item falls to the floor and turns dirty (last first).
    void DropAllItems();
    // Every item goes back to the pool (last first).
    void DeleteAllObjects();

    // --- Acceptance ----------------------------------------------------------------------------
    // Accepted kind (or accept-all), not excluded, and not fallen unless fallen are accepted.
    bool CanInteractWithCollectible(const Collectible* item) const;
    // The first two rules for a code alone.
    bool CanInteractWithCollectibleName(CollectibleName name) const;
    // _definedAcceptedCollectibles = _acceptedCollectibles + the main product's code; then the
    // registry's UpdateVisitorsCanTake.
    void DefineAcceptedCollectibles();

    // --- Flags and wiring ----------------------------------------------------------------------
    void SetCanGive(bool value) { _canGive = value; }
    void SetCanTake(bool value) { _canTake = value; }
    // Sets the on-screen flag (off screen, items are placed in one step).
    void OnChangedVisible(bool visible) { _isVisible = visible; }

    // --- Properties ------------------------------------------------------------------------------
    CollectibleSO* MainCollectible() const { return _mainCollectible; }
    const std::vector<CollectibleName>& DefinedAcceptedCollectibles() const {
        return _definedAcceptedCollectibles;
    }
    bool RequiredFull() const { return _requiredFull; }
    bool CanTake() const { return _canTake; }
    bool CanGive() const { return _canGive; }
    bool WorkersCanTake() const { return _workersCanTake; }
    bool VisitorsCanTake() const { return _visitorsCanTake; }
    ICollectorMarker* ColGUI() const { return _colGUI; }
    bool CollectibleChangable() const { return _collectibleChangable; }
    sv::Vector3 OffsetPoint() const { return _offsetPoint; }
    const std::vector<Collectible*>& Objects() const { return _objects; }
    const std::vector<Collectible*>& ProjObjects() const { return _projObjects; }
    std::vector<Collectible*>& MutableProjObjects() { return _projObjects; }  // workers' plans
    std::vector<Worker*>& AssignedWorkers() { return _assignedWorkers; }
    const std::vector<CollectibleType>& PropTypes() const { return _propTypes; }
    bool Ready() const { return _ready; }
    double UpdatePositionsUntil() const { return _updatePositionsUntil; }
    bool IsVisible() const { return _isVisible; }
    bool ForceFull() const { return _forceFull; }
    float CurrentCarriedWeight() const { return _currentCarriedWeight; }
    float MaxCarriedWeight() const { return _maxCarriedWeight; }
    float ReadyToInteractDelay() const { return _readyToInteractDelay; }
    bool AcceptsFallen() const { return _acceptsFallen; }

    bool IsEmpty() const { return Count() == 0; }
    int ProjCount() const { return static_cast<int>(_objects.size() + _projObjects.size()); }
    bool IsFull() const;
    bool WillBeFull() const;
    sv::Vector3 IntPoint() const;
    sv::Vector3 WorkerIntPoint() const;

    // --- Events ----------------------------------------------------------------------------------
    // After every add and remove: (Count, DisplayValue).
    sv::Event<int, int> OnObjectsChange;
    // +1 on every add, -1 on every remove.
    sv::Event<int> ObjectAdded;
    // The product changed through SetNewCollectible.
    sv::Event<CollectibleSO*> MainCollectibleChanged;

protected:
    // Weight routine: flags full now if the item would exceed the limit, clears after 0.05 s.
    void CheckIfWeightFull(const Collectible* item);
    // Readiness routine: not ready, animate, announce; ready again after the delay.
    void InteractionUpdate();

    // Fields in declaration order. "scene" = configured per container in the scene file.
    CollectibleSO* _mainCollectible = nullptr;                 // scene
    bool _insertFront = true;
    bool _acceptedAll = false;                                 // scene
    std::vector<CollectibleName> _acceptedCollectibles;        // scene
    std::vector<CollectibleName> _excludedCollectibles;        // scene
    std::vector<CollectibleName> _definedAcceptedCollectibles;
    bool _requiredFull = false;                                // scene
    bool _canTake = true;
    bool _canGive = true;
    bool _workersCanTake = false;                              // scene
    bool _visitorsCanTake = false;                             // scene
    ICollectorMarker* _colGUI = nullptr;
    bool _collectibleChangable = false;                        // scene
    sv::Vector3 _UIOffset{0, 2.75f, 0};
    sv::Vector3 _localInteractionPoint{0, 0, 0};
    bool _separateWorkerPoint = false;                         // scene
    sv::Vector3 _localWorkerInteractionPoint{0, 0, 0};
    float _readyToInteractDelay = 0.2f;                        // seconds [Limit: >= 0]
    sv::Vector3 _offsetPoint{0, 0, 0};
    float _maxCarriedWeight = std::numeric_limits<float>::max();
    float _currentCarriedWeight = 0;
    float _jumpHeight = 0.5f;                                  // world units
    std::vector<Collectible*> _objects;
    std::vector<Collectible*> _projObjects;
    std::vector<Worker*> _assignedWorkers;
    // (the three events above sit here in the declaration order)
    sv::Vector3 _padding{0, 0, 0};
    bool _acceptsFallen = false;                               // scene
    std::vector<CollectibleType> _propTypes;                   // scene
    sv::Vector3 _collectibleScaler{1, 1, 1};
    bool _forceFull = false;
    bool _ready = true;
    double _updatePositionsUntil = 0;
    bool _isVisible = true;

private:
    sv::Routine ReadyRoutine(float delay);
    sv::Routine WeightRoutine();

    // The most recent routines; when they are no longer running at enable time (stopped by a
    // deactivation), the flags they would have cleared are cleared then.
    sv::RoutineHandle _readyRoutine{};
    sv::RoutineHandle _weightRoutine{};
};

// ---------------------------------------------------------------------------------------------
// 3. VisibleObserver — sits on a renderer's object and reports that renderer's visibility to a
// container: visible to at least one camera raises OnChangedVisible(true) and then sets the
// container's flag; invisible to every camera raises OnChangedVisible(false) and then clears it.
// An empty _collector is filled at Awake with the first container among the object's parents.
// At Start the container takes the renderer's current answer: a renderer that is out of view from
// the start never reports a change, and its container must not animate for nobody.
// ---------------------------------------------------------------------------------------------
class VisibleObserver : public sv::Component {
    SV_COMPONENT(VisibleObserver)
public:
    // File fields: _collector.
    static void Reflect(sv::FieldTable<VisibleObserver>& t);
    uint8_t Ticks() const override { return 0; }
    void Awake() override;
    void Start() override;
    void OnBecameVisible() override;
    void OnBecameInvisible() override;

    Collector* TargetCollector() const { return _collector; }
    void SetCollector(Collector* c) { _collector = c; }

    sv::Event<bool> OnChangedVisible;

private:
    Collector* _collector = nullptr;
};

// ---------------------------------------------------------------------------------------------
template <class T>
void Collector::ReflectCollector(sv::FieldTable<T>& t) {
    t.Field("_mainCollectible", &Collector::_mainCollectible);
    t.Field("_insertFront", &Collector::_insertFront);
    t.Field("_acceptedAll", &Collector::_acceptedAll);
    t.Field("_acceptedCollectibles", &Collector::_acceptedCollectibles);
    t.Field("_excludedCollectibles", &Collector::_excludedCollectibles);
    t.Field("_requiredFull", &Collector::_requiredFull);
    t.Field("_canTake", &Collector::_canTake);
    t.Field("_canGive", &Collector::_canGive);
    t.Field("_workersCanTake", &Collector::_workersCanTake);
    t.Field("_visitorsCanTake", &Collector::_visitorsCanTake);
    t.Field("_collectibleChangable", &Collector::_collectibleChangable);
    t.Field("_UIOffset", &Collector::_UIOffset);
    t.Field("_localInteractionPoint", &Collector::_localInteractionPoint);
    t.Field("_separateWorkerPoint", &Collector::_separateWorkerPoint);
    t.Field("_localWorkerInteractionPoint", &Collector::_localWorkerInteractionPoint);
    t.Field("_readyToInteractDelay", &Collector::_readyToInteractDelay);
    t.Field("_offsetPoint", &Collector::_offsetPoint);
    t.Field("_maxCarriedWeight", &Collector::_maxCarriedWeight);
    t.Field("_jumpHeight", &Collector::_jumpHeight);
    t.Field("_padding", &Collector::_padding);
    t.Field("_acceptsFallen", &Collector::_acceptsFallen);
    ReflectEnumList(t, "_propTypes", &Collector::_propTypes, CollectibleTypeNames());
    t.Field("_collectibleScaler", &Collector::_collectibleScaler);
}

}  // namespace shopvale

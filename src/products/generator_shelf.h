// Generator shelves: the store's sources of products. A generator makes one item of its product
// every `_supplyTimer` seconds of game time until it holds `generatorObjectsLimit` items; as soon
// as one is taken it starts on the next. Items stack downwards from the generator's origin (the
// newest on top) and the world marker shows a circular timer while an item is being made.
//
// The production cycle is a two-state machine ticked by the generator's own Tick (which the
// LevelManager calls once per frame), and only while the generator is active and enabled:
//
//   GeneratorIdle        --(not full and a product is set)-->  GeneratorProcessing
//   GeneratorProcessing  --(_isProcessing cleared)-------->   GeneratorIdle
//
// Leaving Idle raises _isProcessing; entering Processing starts the supply routine, which waits
// _supplyTimer seconds, takes an item of the product from the pool one unit below `_center`, adds
// it (forced, with sound, within limits) and clears _isProcessing. At 60 frames per second and the
// default 0.25 s that is one item about every 0.28 s (the wait plus two ticks).
//
// The supply routine belongs to the engine rather than to the generator: a wait that is already
// running completes and adds its item even if the generator is locked or its object switched off
// meanwhile (the machine then stands still until the generator runs again); if the generator is
// gone by then, the routine just ends. An item the generator refuses at that moment (its weight
// limit, say) goes straight back to the pool instead of being left in the world.
#pragma once

#include "core/interfaces.h"
#include "core/state_machine.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/routine.h"
#include "products/collector.h"

namespace sv {
class Collider;
}

namespace shopvale {

class GeneratorStateMachine;

class GeneratorShelf : public Collector, public IUnlockable {
    SV_COMPONENT(GeneratorShelf)
public:
    // File fields: the container fields of Collector, plus _supplyTimer, _stateMachine,
    // _priceFactor, _collider, _generatedObjects, generatorObjectsLimit, _center.
    static void Reflect(sv::FieldTable<GeneratorShelf>& t);

    // Finds the machine on the same object when the scene names none; then the container's
    // own set-up.
    void Awake() override;

    // --- Collector overrides -------------------------------------------------------------------
    int Limit() const override { return generatorObjectsLimit; }
    int DisplayValue() const override { return Count(); }
    // Placement, then (only while active and enabled) one step of the production machine.
    void Tick() override;
    // Downward stack: unless instant, refresh the item's window; cursor -= (0, size.y + pad.y, 0).
    void GetNextItemPosition(Collectible* item, sv::Vector3& cursor, bool instant) override;

    // --- IHoverable / IUnlockable --------------------------------------------------------------
    sv::Transform* GetTransform() const override { return transform(); }
    sv::Transform* Center() const override { return _center ? _center : transform(); }
    sv::GameObject* GetGameObject() const override { return gameObject(); }
    bool IsEnabled() const override { return enabled(); }
    void SetEnabled(bool value) override { sv::Component::SetEnabled(value); }
    // Collider and component enabled = value; when unlocking, asks for a world marker.
    void Unlock(bool value) override;

    // --- Production ------------------------------------------------------------------------------
    // Starts one supply cycle (GeneratorProcessing.OnEnter). Runs synchronously up to its wait.
    void StartSupply();
    // Where a new item appears: one unit below `_center` (the generator's origin without one).
    sv::Vector3 SpawnPoint() const;

    float SupplyTimer() const { return _supplyTimer; }
    bool IsProcessing() const { return _isProcessing; }
    void SetProcessing(bool value) { _isProcessing = value; }
    float PriceFactor() const { return _priceFactor; }
    sv::Collider* Collider() const { return _collider; }
    StateMachine* Machine() const { return _stateMachine; }

    // Set-up from code (tools, tests); the scene file normally configures these.
    void SetSupplyTimer(float seconds) { _supplyTimer = seconds; }
    void SetMachine(StateMachine* machine) { _stateMachine = machine; }
    void SetCollider(sv::Collider* collider) { _collider = collider; }
    void SetCenter(sv::Transform* center) { _center = center; }

    // Count limit [Limit: >= 0].
    int generatorObjectsLimit = 12;

private:
    static sv::Routine SupplyRoutine(sv::Handle<GeneratorShelf> generator, float seconds);

    // Seconds of game time to make one item [Limit: >= 0].
    float _supplyTimer = 0.25f;
    StateMachine* _stateMachine = nullptr;
    bool _isProcessing = false;
    // Share of the price, 0..1; kept for the scene files, no rule reads it.
    float _priceFactor = 1;
    sv::Collider* _collider = nullptr;
    // Kept for the scene files, no rule reads it.
    int _generatedObjects = 0;
    sv::Transform* _center = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The production machine and its states.
// ---------------------------------------------------------------------------------------------

class GeneratorState : public IState {
public:
    explicit GeneratorState(GeneratorShelf* gen) : _gen(gen) {}

protected:
    // The generator while it exists, else nullptr.
    GeneratorShelf* Gen() const { return _gen.Get(); }
    sv::Handle<GeneratorShelf> _gen;
};

// Waiting for room.
class GeneratorIdle : public GeneratorState {
public:
    using GeneratorState::GeneratorState;
    // The marker shows a complete timer.
    void OnEnter() override;
    // Raises _isProcessing (before Processing's OnEnter, so its exit condition starts false).
    void OnExit() override;
};

// Making one item.
class GeneratorProcessing : public GeneratorState {
public:
    using GeneratorState::GeneratorState;
    // Resets the cycle's clock, shows the timer and starts the supply routine.
    void OnEnter() override;
    // Advances the clock by the frame time and shows value / (supply time - 1e-8) on the marker.
    void Tick() override;
    // The marker shows a complete timer.
    void OnExit() override;

    // Seconds elapsed in the current cycle.
    float Value() const { return _value; }

private:
    float _value = 0;
};

class GeneratorStateMachine : public StateMachine {
    SV_COMPONENT(GeneratorStateMachine)
public:
    // File field: shelf (the generator; defaults to the one on the same object).
    static void Reflect(sv::FieldTable<GeneratorStateMachine>& t) {
        t.Field("shelf", &GeneratorStateMachine::shelf);
    }

    GeneratorIdle* Idle() const { return _idle; }
    GeneratorProcessing* Processing() const { return _processing; }

    GeneratorShelf* shelf = nullptr;

protected:
    // One Idle and one Processing state bound to `shelf`; Idle first.
    void SetupStateMachine() override;

private:
    GeneratorIdle* _idle = nullptr;
    GeneratorProcessing* _processing = nullptr;
};

}  // namespace shopvale

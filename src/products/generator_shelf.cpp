#include "products/generator_shelf.h"

#include "platform/physics/physics.h"
#include "platform/pool.h"
#include "platform/time.h"
#include "products/collectible.h"
#include "products/collectible_so.h"
#include "products/shelf.h"

namespace shopvale {

SV_REGISTER_COMPONENT(GeneratorShelf);
SV_REGISTER_COMPONENT(GeneratorStateMachine);

// ---------------------------------------------------------------------------------------------
// GeneratorShelf
// ---------------------------------------------------------------------------------------------

void GeneratorShelf::Reflect(sv::FieldTable<GeneratorShelf>& t) {
    ReflectCollector(t);
    t.Field("_supplyTimer", &GeneratorShelf::_supplyTimer);
    t.Field("_stateMachine", &GeneratorShelf::_stateMachine);
    t.Field("_priceFactor", &GeneratorShelf::_priceFactor);
    t.Field("_collider", &GeneratorShelf::_collider);
    t.Field("_generatedObjects", &GeneratorShelf::_generatedObjects);
    t.Field("generatorObjectsLimit", &GeneratorShelf::generatorObjectsLimit);
    t.Field("_center", &GeneratorShelf::_center);
}

void GeneratorShelf::Awake() {
    if (!_stateMachine) _stateMachine = GetComponent<GeneratorStateMachine>();
    Collector::Awake();
}

void GeneratorShelf::Tick() {
    UpdateCollectiblesPosition(false);
    // Placement above runs even while the generator is disabled; production does not advance then.
    if (isActiveAndEnabled() && _stateMachine) _stateMachine->Tick();
}

void GeneratorShelf::GetNextItemPosition(Collectible* item, sv::Vector3& cursor, bool instant) {
    if (!instant) item->RefreshPositionsUpdater(Collectible::_defaultRefreshTime);
    // With an item 0.3 high and padding of 0.05, the cursor drops by 0.35, so the next item sits
    // below this one.
    cursor -= sv::Vector3{0, item->Size().y + _padding.y, 0};
}

void GeneratorShelf::Unlock(bool value) {
    if (_collider) _collider->SetEnabled(value);
    SetEnabled(value);
    // Asked for after enabling, so listeners find the generator already unlocked. Locking sends no
    // request.
    if (value) DisplayUIRequested().Invoke(this, _mainCollectible);
}

sv::Vector3 GeneratorShelf::SpawnPoint() const {
    return (_center ? _center : transform())->position() - sv::Vector3{0, 1, 0};
}

void GeneratorShelf::StartSupply() {
    // Engine-owned: see the header for why the wait outlives a lock or a deactivation.
    sv::StartRoutine(nullptr, SupplyRoutine(this, _supplyTimer));
}

sv::Routine GeneratorShelf::SupplyRoutine(sv::Handle<GeneratorShelf> generator, float seconds) {
    co_await sv::WaitSeconds(seconds);
    GeneratorShelf* gen = generator.Get();
    if (!gen || gen->destroyPending() || !gen->_mainCollectible) co_return;

    Collectible* item = gen->_mainCollectible->Spawn(gen->SpawnPoint(), gen->transform()->rotation(),
                                                     gen->transform());
    if (item) {
        // The spawn parents the item and then places it in world space, as asked.
        if (!gen->AddCollectible(item, /*force=*/true, /*playSound=*/true, /*ignoreLimits=*/false))
            sv::ObjectPool::Get().Return(item->gameObject());
    }
    gen->_isProcessing = false;
}

// ---------------------------------------------------------------------------------------------
// States
// ---------------------------------------------------------------------------------------------

void GeneratorIdle::OnEnter() {
    if (GeneratorShelf* gen = Gen())
        if (ICollectorMarker* marker = gen->ColGUI()) marker->SetTimerValues(1);
}

void GeneratorIdle::OnExit() {
    if (GeneratorShelf* gen = Gen()) gen->SetProcessing(true);
}

void GeneratorProcessing::OnEnter() {
    GeneratorShelf* gen = Gen();
    if (!gen) return;
    _value = 0;
    if (ICollectorMarker* marker = gen->ColGUI()) {
        marker->ActivateTimer(true);
        marker->SetTimerValues(1);
        marker->UpdateVisualsBase();
    }
    // The flag must already be up here, which GeneratorIdle::OnExit sees to; the routine is what
    // lowers it.
    gen->StartSupply();
}

void GeneratorProcessing::Tick() {
    GeneratorShelf* gen = Gen();
    if (!gen) return;
    // With a 0.25 s supply, 0.125 s on the clock shows as about 0.5.
    _value += sv::Time::deltaTime();
    // The tiny term keeps a zero supply time from dividing by zero.
    if (ICollectorMarker* marker = gen->ColGUI()) marker->SetTimerValues(_value / (gen->SupplyTimer() - 1e-8f));
}

void GeneratorProcessing::OnExit() {
    if (GeneratorShelf* gen = Gen())
        if (ICollectorMarker* marker = gen->ColGUI()) marker->SetTimerValues(1);
}

// ---------------------------------------------------------------------------------------------
// GeneratorStateMachine
// ---------------------------------------------------------------------------------------------

void GeneratorStateMachine::SetupStateMachine() {
    if (!shelf) shelf = GetComponent<GeneratorShelf>();
    _idle = CreateState<GeneratorIdle>(shelf);
    _processing = CreateState<GeneratorProcessing>(shelf);
    // The conditions capture a handle, not the raw pointer, so they turn false once the generator
    // is gone.
    sv::Handle<GeneratorShelf> gen(shelf);
    At(_idle, _processing, [gen] {
        GeneratorShelf* g = gen.Get();
        return g && !g->IsFull() && g->MainCollectible() != nullptr;
    });
    At(_processing, _idle, [gen] {
        GeneratorShelf* g = gen.Get();
        return g && !g->IsProcessing();
    });
    SetState(_idle);
}

}  // namespace shopvale

#include "products/transformer.h"

#include "platform/log.h"
#include "platform/pool.h"
#include "products/collectible.h"
#include "products/collectible_so.h"
#include "products/collector.h"
#include "products/shelf.h"

namespace shopvale {

SV_REGISTER_COMPONENT(Transformer);
SV_REGISTER_COMPONENT(TransformerStateMachine);

void Transformer::Reflect(sv::FieldTable<Transformer>& t) {
    t.Field("_inputShelf", &Transformer::_inputShelf);
    t.Field("_transformingCollector", &Transformer::_transformingCollector);
    t.Field("_outputShelf", &Transformer::_outputShelf);
    t.Field("_transformedCollectible", &Transformer::_transformedCollectible);
    t.Field("_transformTimer", &Transformer::_transformTimer);
    t.Field("_stateMachine", &Transformer::_stateMachine);
}

void Transformer::Awake() {
    // A machine named by the scene wins; the lookup only fills an empty field.
    if (!_stateMachine) _stateMachine = GetComponent<TransformerStateMachine>();
    if (!_inputShelf || !_transformingCollector || !_outputShelf || !_transformedCollectible)
        sv::Log::Warn("Transformer '{}': input shelf, holder, output shelf and product must all be set",
                      gameObject()->name());
}

void Transformer::Update() {
    if (_stateMachine) _stateMachine->Tick();
}

bool Transformer::CanStartProcessing() const {
    // IsFull is only a first filter here; the product's own weight and kind are tested before the
    // hand-over.
    return _inputShelf && _inputShelf->Count() >= 1 && _outputShelf && !_outputShelf->IsFull();
}

bool Transformer::CanFinishProcessing() const {
    if (_isProcessing) return false;
    // Without an output or a product nothing can ever be handed over; nothing is waited for.
    if (!_productPending || !_outputShelf || !_transformedCollectible) return true;
    return OutputCanTakeProduct();
}

bool Transformer::OutputCanTakeProduct() const {
    if (!_outputShelf || !_transformedCollectible) return false;
    const Shelf& out = *_outputShelf;
    const float weight = _transformedCollectible->Weight();
    // The refusals of AddCollectible(copy, force = true, ignoreLimits = false) for a clean copy:
    // the weight flag it raises first, then IsFull, then the accepted kinds.
    if (out.MaxCarriedWeight() < out.CurrentCarriedWeight() + weight) return false;
    if (out.Count() >= out.Limit() || out.CurrentCarriedWeight() > out.MaxCarriedWeight()) return false;
    return out.CanInteractWithCollectibleName(_transformedCollectible->Name());
}

void Transformer::StartProcessing() {
    Collectible* item = nullptr;
    if (_transformingCollector && _inputShelf)
        item = _transformingCollector->MoveFrom(_inputShelf, /*force=*/true, /*playSound=*/true,
                                                /*ignoreLimits=*/false);
    sv::StartRoutine(nullptr, WorkRoutine(this, item, _transformTimer));
}

// Handles are used because the station or the item may be destroyed during the wait. The duration
// is copied at the start, so changing _transformTimer affects the next cycle only.
sv::Routine Transformer::WorkRoutine(sv::Handle<Transformer> station, sv::Handle<Collectible> item, float seconds) {
    co_await sv::WaitSeconds(seconds);
    Transformer* tf = station.Get();
    if (!tf) co_return;
    Collector* holder = tf->_transformingCollector;
    Collectible* raw = item.Get();
    if (holder && raw) {
        // Consumed only if the raw item is still in the holder; DeleteCollectible leaves it alone
        // otherwise.
        const size_t before = holder->Objects().size();
        // The count around the call shows whether the item was removed: 1 then 0 marks a product
        // as pending, 1 then 1 does not.
        holder->DeleteCollectible(raw);
        if (holder->Objects().size() < before) tf->_productPending = true;
    }
    // Also reached when the holder or item is gone, so an empty cycle can still end.
    tf->_isProcessing = false;
}

void Transformer::DeliverProduct() {
    if (!_productPending) return;
    _productPending = false;
    if (!OutputCanTakeProduct()) return;  // only reachable when the machine is moved from outside
    const sv::Vector3 at = (_transformingCollector ? _transformingCollector->transform() : transform())->position();
    Collectible* copy = _transformedCollectible->Spawn(at, sv::Quaternion::identity(), nullptr);
    if (!copy) return;
    if (!_outputShelf->AddCollectible(copy, /*force=*/true, /*playSound=*/true,
                                      /*ignoreLimits=*/false))
        sv::ObjectPool::Get().Return(copy->gameObject());
}

// ---------------------------------------------------------------------------------------------
// States
// ---------------------------------------------------------------------------------------------

void TransformerIdle::OnExit() {
    // Raised before the work begins, since CanFinishProcessing could otherwise report an idle
    // station as finished.
    if (Transformer* tf = Tf()) tf->SetProcessing(true);
}

void TransformerProcessing::OnEnter() {
    if (Transformer* tf = Tf()) tf->StartProcessing();
}

void TransformerProcessing::OnExit() {
    if (Transformer* tf = Tf()) tf->DeliverProduct();
}

void TransformerStateMachine::SetupStateMachine() {
    if (!tf) tf = GetComponent<Transformer>();
    _idle = CreateState<TransformerIdle>(tf);
    _processing = CreateState<TransformerProcessing>(tf);
    // The conditions hold a handle and turn false once the transformer is gone, so neither
    // transition fires then.
    sv::Handle<Transformer> station(tf);
    At(_idle, _processing, [station] {
        Transformer* t = station.Get();
        return t && t->CanStartProcessing();
    });
    At(_processing, _idle, [station] {
        Transformer* t = station.Get();
        return t && t->CanFinishProcessing();
    });
    SetState(_idle);
}

}  // namespace shopvale

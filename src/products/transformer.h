// Transformer: a processing station made of three containers. It pulls one raw item from its
// input shelf into its holder, works on it for `_transformTimer` seconds of game time, destroys it
// and puts a new item of another product on its output shelf. It runs on a two-state machine that
// it ticks itself every frame (so a disabled transformer stands still):
//
//   TransformerIdle        --(input holds an item and the output is not full)-->  Processing
//   TransformerProcessing  --(_isProcessing cleared, and a finished product has room)-->  Idle
//
//   Idle.OnExit          _isProcessing = true
//   Processing.OnEnter   holder pulls one item from the input (forced, with sound, within
//                        limits); after the timer the held item is deleted (back to the pool)
//                        and _isProcessing is cleared
//   Processing.OnExit    a copy of the product is taken from the pool at the holder's position
//                        and added to the output (forced, with sound, within limits)
//
// A finished product is never left lying around and never made from nothing:
//   * The output's room is checked at the start of a cycle, but it may fill up while the item is
//     being worked on. A finished product therefore waits inside the transformer (the machine
//     stays in Processing) until the output can take one, and the copy is spawned only then —
//     the check and the hand-over happen in the same tick, so the copy is always accepted. Every
//     raw item consumed gives exactly one product, however long the output stays full.
//   * A cycle whose pull from the input failed (the holder refused the kind, say) or whose raw
//     item left the holder during the work consumed nothing, so it delivers nothing.
//   * Should the output still refuse a copy, the copy goes straight back to the pool.
//
// The work routine belongs to the engine, not to the transformer: it completes even if the
// station is switched off meanwhile, and ends quietly if the transformer is gone.
//
// Scene fields: _inputShelf, _transformingCollector, _outputShelf, _transformedCollectible (the
// product definition whose item template is copied), _transformTimer, _stateMachine.
#pragma once

#include "core/state_machine.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/routine.h"

namespace shopvale {

class Collectible;
class CollectibleSO;
class Collector;
class Shelf;

class Transformer : public sv::Component {
    SV_COMPONENT(Transformer)
public:
    static void Reflect(sv::FieldTable<Transformer>& t);

    uint8_t Ticks() const override { return kUpdate; }
    // Finds the machine on the same object when the scene names none.
    void Awake() override;
    // One step of the machine.
    void Update() override;

    // --- The cycle (called by the states) ------------------------------------------------------
    // Idle -> Processing: the input holds at least one item and the output is not full.
    bool CanStartProcessing() const;
    // Processing -> Idle: the work is over and a finished product (if any) has room.
    bool CanFinishProcessing() const;
    // Processing.OnEnter: pull one raw item into the holder and start the work.
    void StartProcessing();
    // Processing.OnExit: hand the finished product to the output.
    void DeliverProduct();
    // Would the output accept a fresh copy of the product right now (forced, within limits)?
    // Exactly the output's own refusal rules: count limit, weight limit, accepted kinds.
    bool OutputCanTakeProduct() const;

    Shelf* InputShelf() const { return _inputShelf; }
    Collector* TransformingCollector() const { return _transformingCollector; }
    Shelf* OutputShelf() const { return _outputShelf; }
    CollectibleSO* TransformedCollectible() const { return _transformedCollectible; }
    float TransformTimer() const { return _transformTimer; }
    bool IsProcessing() const { return _isProcessing; }
    void SetProcessing(bool value) { _isProcessing = value; }
    // A raw item was consumed and its product is still to be handed over.
    bool ProductPending() const { return _productPending; }
    StateMachine* Machine() const { return _stateMachine; }

    // Set-up from code (tools, tests); the scene file normally configures these.
    void Configure(Shelf* input, Collector* holder, Shelf* output, CollectibleSO* product, float seconds) {
        _inputShelf = input;
        _transformingCollector = holder;
        _outputShelf = output;
        _transformedCollectible = product;
        _transformTimer = seconds;
    }
    void SetMachine(StateMachine* machine) { _stateMachine = machine; }

private:
    static sv::Routine WorkRoutine(sv::Handle<Transformer> station, sv::Handle<Collectible> item, float seconds);

    Shelf* _inputShelf = nullptr;
    Collector* _transformingCollector = nullptr;
    Shelf* _outputShelf = nullptr;
    CollectibleSO* _transformedCollectible = nullptr;
    // Seconds of game time per item [Limit: >= 0].
    float _transformTimer = 3;
    bool _isProcessing = false;
    StateMachine* _stateMachine = nullptr;
    bool _productPending = false;
};

// ---------------------------------------------------------------------------------------------
// The station's machine and its states.
// ---------------------------------------------------------------------------------------------

class TransformerState : public IState {
public:
    explicit TransformerState(Transformer* tf) : _tf(tf) {}

protected:
    // The transformer while it exists, else nullptr.
    Transformer* Tf() const { return _tf.Get(); }
    sv::Handle<Transformer> _tf;
};

// Waiting for input and room.
class TransformerIdle : public TransformerState {
public:
    using TransformerState::TransformerState;
    // Raises _isProcessing.
    void OnExit() override;
};

// One item in the holder.
class TransformerProcessing : public TransformerState {
public:
    using TransformerState::TransformerState;
    void OnEnter() override;
    void OnExit() override;
};

class TransformerStateMachine : public StateMachine {
    SV_COMPONENT(TransformerStateMachine)
public:
    // File field: tf (the transformer; defaults to the one on the same object).
    static void Reflect(sv::FieldTable<TransformerStateMachine>& t) {
        t.Field("tf", &TransformerStateMachine::tf);
    }

    TransformerIdle* Idle() const { return _idle; }
    TransformerProcessing* Processing() const { return _processing; }

    Transformer* tf = nullptr;

protected:
    // One Idle and one Processing state bound to `tf`; Idle first.
    void SetupStateMachine() override;

private:
    TransformerIdle* _idle = nullptr;
    TransformerProcessing* _processing = nullptr;
};

}  // namespace shopvale

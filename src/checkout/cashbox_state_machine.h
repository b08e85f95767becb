// The scanning cycle of a cashbox. The counter ticks it every frame while it is enabled:
//
//   order  from                     to                       condition
//   1      CashboxIdle              CashboxProcessQueueStep  CanServe, a queued shopper, a product
//   on the input 2      CashboxProcessQueueStep  CashboxFinishQueueStep   the scan is over
//   (_processing cleared) 3      CashboxFinishQueueStep   CashboxProcessQueueStep  a product on the
//   input, the checker empty, CanServe 4      CashboxFinishQueueStep   CashboxFinishQueue       the
//   input and the checker empty, CanServe 5      CashboxFinishQueue       CashboxIdle CanServe
//
//   ProcessQueueStep.OnEnter  the checker pulls one product from the input (forced, with sound,
//                             within limits), _processing is raised, and after
//                             _transformTimer x SpeedUp seconds it is cleared
//   ProcessQueueStep.OnExit   the output pulls the product from the checker (forced, silent,
//                             within limits); if one came: a beep and its price on the bill; then
//                             a wait of _randomTransformTimer x SpeedUp and a new random timer
//                             (the cycle does not wait for it)
//   FinishQueue.OnEnter       the bill goes to the balance (earned, with a notification at the
//                             counter; a bill of 0 adds nothing), the bill is cleared, Kaching
//   FinishQueue.OnExit        OnQueueChanged: the queue moves up
//
// Only transitions 1, 3, 4 and 5 need somebody serving: a scan that has started always ends with
// its product on the output, and the machine then waits for an attendant.
//
// The waits belong to the engine rather than the counter: a scan under way completes even if the
// counter is switched off meanwhile (the machine then stands still), and ends quietly if the
// counter is gone. Waits are scaled game time.
#pragma once

#include "core/state_machine.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/routine.h"

namespace shopvale {

class Cashbox;

class CashboxState : public IState {
public:
    explicit CashboxState(Cashbox* cashbox) : cb(cashbox) {}

protected:
    // The counter while it exists, else nullptr.
    Cashbox* Cb() const { return cb.Get(); }
    sv::Handle<Cashbox> cb;
};

// Waiting for a customer with products on the input.
class CashboxIdle : public CashboxState {
public:
    using CashboxState::CashboxState;
};

// Scanning one product.
class CashboxProcessQueueStep : public CashboxState {
public:
    using CashboxState::CashboxState;
    void OnEnter() override;
    void OnExit() override;

private:
    static sv::Routine ScanRoutine(sv::Handle<Cashbox> cashbox);
    static sv::Routine SettleRoutine(sv::Handle<Cashbox> cashbox);
};

// Between two products: scan another or charge.
class CashboxFinishQueueStep : public CashboxState {
public:
    using CashboxState::CashboxState;
};

// Charging the customer.
class CashboxFinishQueue : public CashboxState {
public:
    using CashboxState::CashboxState;
    void OnEnter() override;
    void OnExit() override;
};

class CashboxStateMachine : public StateMachine {
    SV_COMPONENT(CashboxStateMachine)
public:
    // File field: cBox (the counter; defaults to the one on the same object).
    static void Reflect(sv::FieldTable<CashboxStateMachine>& t) {
        t.Field("cBox", &CashboxStateMachine::cBox);
    }

    void Awake() override;

    CashboxIdle* Idle() const { return _idle; }
    CashboxProcessQueueStep* ProcessStep() const { return _process; }
    CashboxFinishQueueStep* FinishStep() const { return _finishStep; }
    CashboxFinishQueue* Finish() const { return _finish; }

    Cashbox* cBox = nullptr;

protected:
    // The four states bound to cBox and the five transitions, in order; Idle first.
    void SetupStateMachine() override;

private:
    CashboxIdle* _idle = nullptr;
    CashboxProcessQueueStep* _process = nullptr;
    CashboxFinishQueueStep* _finishStep = nullptr;
    CashboxFinishQueue* _finish = nullptr;
};

}  // namespace shopvale

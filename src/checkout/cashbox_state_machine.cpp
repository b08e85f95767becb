#include "checkout/cashbox_state_machine.h"

#include "checkout/cashbox.h"
#include "products/player_account.h"
#include "platform/log.h"
#include "products/collectible.h"
#include "products/collector.h"

namespace shopvale {

SV_REGISTER_COMPONENT(CashboxStateMachine);

// ---------------------------------------------------------------------------------------------
// States
// ---------------------------------------------------------------------------------------------

void CashboxProcessQueueStep::OnEnter() {
    if (Cashbox* box = Cb()) sv::StartRoutine(nullptr, ScanRoutine(box));
}

sv::Routine CashboxProcessQueueStep::ScanRoutine(sv::Handle<Cashbox> cashbox) {
    Cashbox* box = cashbox.Get();
    if (box->Checker() && box->Input()) box->Checker()->MoveFrom(box->Input(), true, true, false);
    // The flag holds the machine in this state: were it still false at the next test,
    // ReadyToFinishStep would pass before the scan time is over.
    box->SetProcessing(true);
    co_await sv::WaitSeconds(box->TransformTimer() * box->SpeedUp());
    // The counter may be destroyed during the wait, so the handle is asked again instead of using
    // box.
    if (Cashbox* still = cashbox.Get()) still->SetProcessing(false);
}

void CashboxProcessQueueStep::OnExit() {
    if (Cashbox* box = Cb()) sv::StartRoutine(nullptr, SettleRoutine(box));
}

sv::Routine CashboxProcessQueueStep::SettleRoutine(sv::Handle<Cashbox> cashbox) {
    Cashbox* box = cashbox.Get();
    Collectible* scanned = nullptr;
    if (box->Output() && box->Checker())
        scanned = box->Output()->MoveFrom(box->Checker(), true, false, false);
    if (scanned) {
        box->PlaySound(Cashbox::SFX::Beep);
        box->generatedProfit += scanned->Price();
    }
    co_await sv::WaitSeconds(box->RandomTransformTimer() * box->SpeedUp());
    if (Cashbox* still = cashbox.Get()) still->NewRandomTimer();
}

void CashboxFinishQueue::OnEnter() {
    Cashbox* box = Cb();
    if (!box) return;
    if (IPlayerAccount* money = Provider<IPlayerAccount>::I())
        money->AddMoney(box->generatedProfit, box->transform()->position(), true, true);
    box->generatedProfit = 0;
    box->PlaySound(Cashbox::SFX::Kaching);
}

void CashboxFinishQueue::OnExit() {
    // Raised on leaving, so shoppers move up only after the charge, once CanServe lets the machine
    // return to idle.
    if (Cashbox* box = Cb()) box->OnQueueChanged.Invoke();
}

// ---------------------------------------------------------------------------------------------
// Machine
// ---------------------------------------------------------------------------------------------

void CashboxStateMachine::Awake() {
    // Must be found before SetupStateMachine runs, which builds no states without a counter.
    if (!cBox) cBox = GetComponent<Cashbox>();
    StateMachine::Awake();
}

void CashboxStateMachine::SetupStateMachine() {
    if (!cBox) {
        sv::Log::Warn("CashboxStateMachine '{}': no cashbox to run", gameObject()->name());
        return;
    }
    Cashbox* box = cBox;
    _idle = CreateState<CashboxIdle>(box);
    _process = CreateState<CashboxProcessQueueStep>(box);
    _finishStep = CreateState<CashboxFinishQueueStep>(box);
    _finish = CreateState<CashboxFinishQueue>(box);

    // The conditions read the counter through a handle: a machine outliving its counter stops.
    sv::Handle<Cashbox> cb = box;
    auto has = [](const Collector* c) { return c && c->Count() > 0; };
    At(_idle, _process, [cb, has] {  // EmptyNotProcessing
        const Cashbox* b = cb.Get();
        return b && b->CanServe() && !b->VisitorsQueue().empty() && has(b->Input());
    });
    // Does not ask CanServe: a scan already begun finishes even if whoever serves walks away.
    At(_process, _finishStep, [cb] {  // ReadyToFinishStep
        const Cashbox* b = cb.Get();
        return b && !b->Processing();
    });
    // Both ways out of this state need an empty checker, so the input decides: products left mean
    // another scan, none means the charge. Losing service here pauses the counter.
    At(_finishStep, _process, [cb, has] {  // ReadyToProcessNext
        const Cashbox* b = cb.Get();
        return b && has(b->Input()) && !has(b->Checker()) && b->CanServe();
    });
    At(_finishStep, _finish, [cb, has] {  // FinishedProcessing
        const Cashbox* b = cb.Get();
        return b && !has(b->Input()) && !has(b->Checker()) && b->CanServe();
    });
    At(_finish, _idle, [cb] {  // Default
        const Cashbox* b = cb.Get();
        return b && b->CanServe();
    });
    SetState(_idle);
}

}  // namespace shopvale

#include "economy/unlocker_state_machine.h"

#include <chrono>

#include "core/extensions.h"
#include "economy/unlock_labels.h"
#include "economy/unlocker.h"
#include "platform/log.h"

namespace shopvale {

SV_REGISTER_COMPONENT(UnlockerStateMachine);

// ---------------------------------------------------------------------------------------------
// States
// ---------------------------------------------------------------------------------------------

void UnlockerLocked::OnEnter() {
    // Reached even when the purchase is long finished, because the machine starts in this state;
    // Unlock(true) then gives the materials back.
    if (Unlocker* u = U()) u->Unlock(false);
}

IUnlockPriceLabel* UnlockerLockedByMoney::LabelApi() const {
    // The raw interface pointer cannot show that the label was destroyed, so the handle is asked
    // first.
    return _unlockGUI.Get() ? _unlockApi : nullptr;
}

void UnlockerLockedByMoney::OnEnter() {
    Unlocker* u = U();
    if (!u) return;
    if (IUnlockLabelProvider* labels = IUnlockLabelProvider::Current()) {
        sv::Component* label = labels->AddUnlockUI(u);
        _unlockGUI = label;
        _unlockApi = dynamic_cast<IUnlockPriceLabel*>(label);
        if (IUnlockPriceLabel* api = LabelApi()) api->UpdateAllText(u->NeedToPay());
    }
    u->OnStateChanged.Invoke();
}

void UnlockerLockedByMoney::Tick() {
    Unlocker* u = U();
    if (IUnlockPriceLabel* api = LabelApi(); api && u) api->UpdateText(u->NeedToPay());
}

void UnlockerLockedByMoney::OnExit() {
    if (sv::Component* label = _unlockGUI.Get())
        if (IUnlockLabelProvider* labels = IUnlockLabelProvider::Current()) labels->RemoveUI(label);
    _unlockGUI.Reset();
    _unlockApi = nullptr;
    // Sets unlockedAt to now, replacing the moment Pay noted. A restored, fully paid unlocker
    // leaves _locked without passing here, so its saved payment time survives.
    if (Unlocker* u = U()) u->OnUnlockAction();
}

IUnlockTimerLabel* UnlockerLockedByTime::LabelApi() const {
    return _timerGUI.Get() ? _timerApi : nullptr;
}

void UnlockerLockedByTime::OnEnter() {
    Unlocker* u = U();
    if (!u) return;
    u->KeepWaitCounted();
    if (IUnlockLabelProvider* labels = IUnlockLabelProvider::Current()) {
        sv::Component* label = labels->AddUnlockTimerUI(u);
        _timerGUI = label;
        _timerApi = dynamic_cast<IUnlockTimerLabel*>(label);
    }
    u->OnStateChanged.Invoke();
}

void UnlockerLockedByTime::Tick() {
    Unlocker* u = U();
    if (!u) return;
    // The clock may be set back during the wait too (the network answer arriving late).
    u->KeepWaitCounted();
    if (IUnlockTimerLabel* api = LabelApi())
        api->UpdateText(DateTimeExtensions::ToStr(u->TimeLeft()));
}

void UnlockerLockedByTime::OnExit() {
    if (sv::Component* label = _timerGUI.Get())
        if (IUnlockLabelProvider* labels = IUnlockLabelProvider::Current()) labels->RemoveUI(label);
    _timerGUI.Reset();
    _timerApi = nullptr;
}

void UnlockerUnlocked::OnEnter() {
    if (Unlocker* u = U()) u->Unlock(true);
}

// ---------------------------------------------------------------------------------------------
// Machine
// ---------------------------------------------------------------------------------------------

void UnlockerStateMachine::Awake() {
    if (!unlocker) unlocker = GetComponentInParent<Unlocker>();
    StateMachine::Awake();
}

void UnlockerStateMachine::SetupStateMachine() {
    if (!unlocker) {
        sv::Log::Warn("UnlockerStateMachine '{}': no unlocker to run", gameObject()->name());
        return;
    }
    // The states may run before the unlocker's own Awake: its references must be filled first.
    unlocker->Prepare();
    // Prepare looks for a machine only on the unlocker's own object; one on a child object
    // registers itself here, or Unlocker::Tick would not reach it.
    if (!unlocker->StateMachine()) unlocker->SetStateMachine(this);

    Unlocker* u = unlocker;
    _locked = CreateState<UnlockerLocked>(u);
    _lockedByMoney = CreateState<UnlockerLockedByMoney>(u);
    _lockedByTime = CreateState<UnlockerLockedByTime>(u);
    _unlocked = CreateState<UnlockerUnlocked>(u);

    // The conditions read the unlocker through a handle: a machine outliving it stands still.
    sv::Handle<Unlocker> h = u;
    // FullPaid is needed too: before payment unlockedAt is the minimum date, so TimerComplete
    // alone can already be true.
    auto timeComplete = [h] {
        Unlocker* x = h.Get();
        return x && x->FullPaid() && x->TimerComplete();
    };
    auto notFullPaid = [h] {
        Unlocker* x = h.Get();
        return x && x->isActiveAndEnabled() && !x->FullPaid();
    };
    auto allMoneyPaid = [h] {
        Unlocker* x = h.Get();
        return x && x->FullPaid();
    };
    // Paid 25 of 25 with a 5 s wait begun 8 s ago satisfies both timeComplete and allMoneyPaid, so
    // the direct way to _unlocked is listed first; begun 3 s ago, only allMoneyPaid holds.
    At(_locked, _unlocked, timeComplete);
    At(_locked, _lockedByMoney, notFullPaid);
    At(_locked, _lockedByTime, allMoneyPaid);
    At(_lockedByMoney, _lockedByTime, allMoneyPaid);
    At(_lockedByTime, _unlocked, timeComplete);
    SetState(_locked);
}

}  // namespace shopvale

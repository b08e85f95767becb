// The phase machine of an unlocker. The LevelObjectManager ticks it (through Unlocker::Tick) once
// per frame while the unlocker is active and enabled:
//
//   order  from                    to                      condition
//   1      UnlockerLocked          UnlockerUnlocked        TimeComplete: FullPaid and TimerComplete
//   2      UnlockerLocked          UnlockerLockedByMoney   NotFullPaid: active, enabled, not
//   FullPaid 3      UnlockerLocked          UnlockerLockedByTime    AllMoneyPaid: FullPaid 4
//   UnlockerLockedByMoney   UnlockerLockedByTime    AllMoneyPaid 5      UnlockerLockedByTime
//   UnlockerUnlocked        TimeComplete
//
//   UnlockerLocked.OnEnter          Unlock(false): the object is switched off, meshes look locked
//   UnlockerLockedByMoney.OnEnter   a price label (filled with NeedToPay at once); OnStateChanged
//                   .Tick           the label follows NeedToPay
//                   .OnExit         the label goes; OnUnlockAction (the wait starts now)
//   UnlockerLockedByTime.OnEnter    a countdown label; OnStateChanged
//                   .Tick           the label shows TimeLeft ("mm:ss" ...)
//                   .OnExit         the label goes
//   UnlockerUnlocked.OnEnter        Unlock(true)
//
// The first state is UnlockerLocked, entered when the machine wakes, so the object is locked at
// once. UnlockerUnlocked has no way out. A fresh game goes Locked -> LockedByMoney ->
// LockedByTime -> Unlocked; a loaded one that was paid goes straight to LockedByTime or Unlocked.
#pragma once

#include "core/state_machine.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace shopvale {

class Unlocker;
class IUnlockPriceLabel;
class IUnlockTimerLabel;

class UnlockerState : public IState {
public:
    explicit UnlockerState(Unlocker* unlocker) : _unlocker(unlocker) {}

protected:
    // The unlocker while it exists, else nullptr.
    Unlocker* U() const { return _unlocker.Get(); }
    sv::Handle<Unlocker> _unlocker;
};

// Locking the object; left on the first tick.
class UnlockerLocked : public UnlockerState {
public:
    using UnlockerState::UnlockerState;
    void OnEnter() override;
};

// Waiting for the price to be paid.
class UnlockerLockedByMoney : public UnlockerState {
public:
    using UnlockerState::UnlockerState;
    void OnEnter() override;
    void Tick() override;
    void OnExit() override;
    // The price label while one is shown (tests, the tutorial).
    sv::Component* Label() const { return _unlockGUI.Get(); }

private:
    IUnlockPriceLabel* LabelApi() const;
    sv::Handle<sv::Component> _unlockGUI;
    IUnlockPriceLabel* _unlockApi = nullptr;  // _unlockGUI's interface while it is alive
};

// Fully paid; the waiting time runs.
class UnlockerLockedByTime : public UnlockerState {
public:
    using UnlockerState::UnlockerState;
    void OnEnter() override;
    void Tick() override;
    void OnExit() override;
    sv::Component* Label() const { return _timerGUI.Get(); }

private:
    IUnlockTimerLabel* LabelApi() const;
    sv::Handle<sv::Component> _timerGUI;
    IUnlockTimerLabel* _timerApi = nullptr;
};

// Unlocked for good.
class UnlockerUnlocked : public UnlockerState {
public:
    using UnlockerState::UnlockerState;
    void OnEnter() override;
};

class UnlockerStateMachine : public StateMachine {
    SV_COMPONENT(UnlockerStateMachine)
public:
    // File field: unlocker (defaults to the Unlocker on the same object, else the nearest parent).
    static void Reflect(sv::FieldTable<UnlockerStateMachine>& t) {
        t.Field("unlocker", &UnlockerStateMachine::unlocker);
    }

    void Awake() override;

    UnlockerLocked* Locked() const { return _locked; }
    UnlockerLockedByMoney* LockedByMoney() const { return _lockedByMoney; }
    UnlockerLockedByTime* LockedByTime() const { return _lockedByTime; }
    UnlockerUnlocked* UnlockedState() const { return _unlocked; }

    Unlocker* unlocker = nullptr;

protected:
    // The four states bound to `unlocker` and the five transitions, in order; Locked first.
    void SetupStateMachine() override;

private:
    UnlockerLocked* _locked = nullptr;
    UnlockerLockedByMoney* _lockedByMoney = nullptr;
    UnlockerLockedByTime* _lockedByTime = nullptr;
    UnlockerUnlocked* _unlocked = nullptr;
};

}  // namespace shopvale

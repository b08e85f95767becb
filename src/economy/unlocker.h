// Unlocker: keeps one object of the store (a shelf, a generator shelf or a cashbox) locked until it
// has been bought. Buying has two phases:
//
//   money   the player pays the price in as many instalments as he likes (Pay; the caller takes
//           the money with PlayerManager::RemoveMoney first and pays only what it got)
//   time    once fully paid, a waiting time of _timerSeconds runs in real UTC time, measured
//           against the network-corrected clock (TimerManager::UtcNow) from unlockedAt, the
//           moment of full payment; watched advertisements take seconds off (AdTimerIncrease)
//
// When both are over the object is unlocked for good. While locked, the object's component is
// off and the meshes in _meshes show _lockedMaterial (their own materials are kept in
// _backedUpMaterials, index for index, and given back on unlocking). The phases are run by the
// UnlockerStateMachine next to it, which the LevelObjectManager ticks once per frame through
// Tick(); after unlocking the unlocker disables itself and is never ticked again.
//
// Saved with the player's progress: _showInfo, _paidAmount, unlockedAt (a tick count). Not saved:
// the advertisement reduction, so after a restart the full waiting time counts from unlockedAt.
//
// Clock safety. The waiting time is real time across runs, so the clock it is measured with can
// move: the device clock may be set back, the network answer may correct a device clock that ran
// ahead, or a save may be edited. A payment moment that lies in the future would otherwise hold
// the timer for as long as that lie lasts (forever for the year 9999). So the time passed is never
// taken as negative (the countdown never shows more than the full wait), and when the waiting
// phase finds unlockedAt ahead of the clock it restarts the wait from now, with a log line. A
// restored payment that is complete but has no payment moment (a save taken between the last
// instalment and the next tick) starts its wait at load instead of skipping it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/date_time.h"
#include "core/interfaces.h"
#include "services/serializable_date_time.h"
#include "economy/unlocker_so.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace sv {
class Material;
class MeshRenderer;
}  // namespace sv

namespace shopvale {

class UnlockerStateMachine;

class Unlocker : public sv::Component, public IHoverable, public ITickable {
    SV_COMPONENT(Unlocker)
public:
    // Scene fields, in order: _unlockerSO, _meshes, _lockedComponent, _unlockable, _hoverable,
    // _lockedMaterial, _backedUpMaterials, _stateMachine, _showInfo (saved), _paidAmount
    // (saved), unlockedAt (saved).
    static void Reflect(sv::FieldTable<Unlocker>& t);

    // Ticked by the LevelObjectManager, not by the scene.
    uint8_t Ticks() const override { return 0; }
    // Prepare(): references and restored values checked before anything reads them.
    void Awake() override;
    // An unlocker with nothing to unlock removes its own object.
    void OnEnable() override;

    // Ticks the phase machine while active and enabled.
    void Tick() override;

    // --- Properties ----------------------------------------------------------------------------
    IUnlockable* Unlockable() const { return _unlockable; }
    IHoverable* Hoverable() const { return _hoverable; }
    UnlockerSO* Definition() const { return _unlockerSO; }
    UnlockerStateMachine* StateMachine() const { return _stateMachine; }
    // The definition's price (its default, 25, without a definition).
    float UnlockPrice() const;
    float PaidAmount() const { return _paidAmount; }
    // UnlockPrice - paid; 0 or negative once paid.
    float NeedToPay() const { return UnlockPrice() - _paidAmount; }
    bool FullPaid() const { return NeedToPay() <= 0; }
    DateTime UnlockedAt() const { return DateTimes::FromTicks(unlockedAt.TickCount()); }
    // Network-corrected now - unlockedAt, never negative; zero without a TimerManager.
    TimeSpan TimePassedAfterPurchase() const;
    // (_timerSeconds - advertisement seconds) seconds; may be negative.
    TimeSpan TimeToUnlock() const;
    TimeSpan TimeLeft() const { return TimeToUnlock() - TimePassedAfterPurchase(); }
    bool TimerComplete() const { return TimeLeft().count() <= 0; }
    bool Unlocked() const { return FullPaid() && TimerComplete(); }
    bool ShowInfo() const { return _showInfo; }
    int AdsTimerSubtractor() const { return _adsTimerSubtractor; }
    // The phase as the shelf panel shows it.
    UnlockerStateCache StateCache() const;

    // --- IHoverable: the unlocker's own transform; the rest is the locked object's --------------
    sv::Transform* GetTransform() const override { return transform(); }
    sv::Vector3 HoverAbove() const override;
    sv::Vector3 UIOffset() const override;
    sv::Transform* Center() const override;

    // --- Operations ----------------------------------------------------------------------------
    // Adds `value` to the paid amount; ignores anything but a positive finite amount. Takes no
    // money from the balance (see the file comment). Overpaying is accepted.
    void Pay(float value);
    // One instalment from the player's balance, as the shelf panel pays on a tap and on every
    // frame the button is held: the smallest of NeedToPay, UnlockPrice and the balance is taken
    // with RemoveMoney (no notification, above the player) and paid. Returns the amount paid; 0
    // when there is nothing to pay, no money, or no PlayerManager.
    float PayFromBalance();
    // Takes `seconds` (> 0) off the waiting time until the next restart.
    void AdTimerIncrease(int seconds);
    // Inverts the panel flag and returns the new value.
    bool ToggleShowInfo() { return _showInfo = !_showInfo; }
    bool SetShowInfo(bool value) { return _showInfo = value; }
    // Locks (false) or unlocks (true) the object, swapping the materials; raises OnUnlock when
    // unlocking and OnStateChanged in both cases. Called by the states.
    void Unlock(bool value);
    // The money phase ended in this run: the waiting time starts now ("shelfUpgraded" is sent).
    void OnUnlockAction();
    // Restarts the wait from now when unlockedAt lies ahead of the clock (see the file comment).
    // The waiting phase calls it each tick. True when it changed anything.
    bool MendFutureUnlockTime();

    // Fills the two references from _lockedComponent when empty, finds the machine on the same
    // object, and checks the restored values (a damaged paid amount reads as 0). Runs once; the
    // machine and the expansions call it too, since they may read the unlocker before its Awake.
    void Prepare();

    // Raised once, when the object is unlocked.
    sv::Event<> OnUnlock;
    // Raised when the object is locked, on entering the money phase and the time phase, and when
    // the object is unlocked.
    sv::Event<> OnStateChanged;

    // --- Set-up from code (tools, tests); the scene file normally configures these ------------
    void Configure(UnlockerSO* definition, IUnlockable* unlockable,
                   IHoverable* hoverable = nullptr) {
        _unlockerSO = definition;
        _unlockable = unlockable;
        _hoverable = hoverable;
    }
    void SetStateMachine(UnlockerStateMachine* machine) { _stateMachine = machine; }
    std::vector<sv::MeshRenderer*>& MutableMeshes() { return _meshes; }
    void SetLockedMaterial(sv::Material* material) { _lockedMaterial = material; }
    sv::Material* LockedMaterial() const { return _lockedMaterial; }
    const std::vector<sv::Material*>& BackedUpMaterials() const { return _backedUpMaterials; }
    // The saved values as a restore writes them (before Awake), e.g. for tools.
    void RestoreSaved(bool showInfo, float paidAmount, DateTime paidAt) {
        _showInfo = showInfo;
        _paidAmount = paidAmount;
        unlockedAt = SerializableDateTime(paidAt);
        _prepared = false;
    }

private:
    // Network-corrected now; the device clock when there is no TimerManager.
    static DateTime Now();

    UnlockerSO* _unlockerSO = nullptr;
    std::vector<sv::MeshRenderer*> _meshes;
    sv::Component* _lockedComponent = nullptr;
    IUnlockable* _unlockable = nullptr;
    IHoverable* _hoverable = nullptr;
    sv::Material* _lockedMaterial = nullptr;
    std::vector<sv::Material*> _backedUpMaterials;
    UnlockerStateMachine* _stateMachine = nullptr;
    bool _showInfo = true;
    float _paidAmount = 0;
    SerializableDateTime unlockedAt;  // the minimum date until the first full payment
    int _adsTimerSubtractor = 0;

    bool _materialsLocked = false;  // the meshes show the locked material (backups are taken)
    bool _prepared = false;
};

}  // namespace shopvale

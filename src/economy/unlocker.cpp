#include "economy/unlocker.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

#include "economy/level_object_manager.h"
#include "economy/player_manager.h"
#include "economy/upgrade_analytics.h"
#include "services/timer_manager.h"
#include "economy/unlocker_state_machine.h"
#include "platform/log.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene.h"
#include "platform/utc_clock.h"

namespace shopvale {

SV_REGISTER_COMPONENT(Unlocker);

void Unlocker::Reflect(sv::FieldTable<Unlocker>& t) {
    t.Field("_unlockerSO", &Unlocker::_unlockerSO);
    t.Field("_meshes", &Unlocker::_meshes);
    t.Field("_lockedComponent", &Unlocker::_lockedComponent);
    t.Field("_unlockable", &Unlocker::_unlockable);
    t.Field("_hoverable", &Unlocker::_hoverable);
    t.Field("_lockedMaterial", &Unlocker::_lockedMaterial);
    t.Field("_backedUpMaterials", &Unlocker::_backedUpMaterials);
    t.Field("_stateMachine", &Unlocker::_stateMachine);
    t.Field("_showInfo", &Unlocker::_showInfo).Saved();
    t.Field("_paidAmount", &Unlocker::_paidAmount).Saved();
    t.Field("unlockedAt", &Unlocker::unlockedAt).Saved();
}

void Unlocker::Awake() {
    Prepare();
}

void Unlocker::OnEnable() {
    Prepare();
    if (_unlockable) return;
    sv::Log::Warn("Unlocker '{}' has nothing to unlock; its object is removed",
                  gameObject()->name());
    scene()->Destroy(gameObject());
}

void Unlocker::Prepare() {
    if (_prepared) return;
    _prepared = true;
    if (_lockedComponent) {
        if (!_unlockable) _unlockable = dynamic_cast<IUnlockable*>(_lockedComponent);
        if (!_hoverable) _hoverable = dynamic_cast<IHoverable*>(_lockedComponent);
    }
    // Labels hang from the locked object; the unlocker answering for itself would never end.
    if (_hoverable == static_cast<IHoverable*>(this)) _hoverable = nullptr;
    if (!_stateMachine) _stateMachine = GetComponent<UnlockerStateMachine>();
    if (!_unlockerSO)
        sv::Log::Warn("Unlocker '{}' has no definition; it costs {} and waits {} s",
                      gameObject()->name(), UnlockerSO::kDefaultPrice,
                      UnlockerSO::kDefaultTimerSeconds);

    // A damaged save must not make the price unpayable (NaN) or larger than it is (negative).
    if (!std::isfinite(_paidAmount) || _paidAmount < 0) {
        sv::Log::Warn("Unlocker '{}': saved payment {} is not an amount; it is read as 0",
                      gameObject()->name(), _paidAmount);
        _paidAmount = 0;
    }
    // Paid in full but the moment was never recorded: the save was taken between the last
    // instalment and the tick that starts the wait. The wait starts now rather than being skipped.
    if (_paidAmount > 0 && FullPaid() && unlockedAt.TickCount() <= 0) {
        sv::Log::Info("Unlocker '{}': paid in full with no payment time; the wait starts now",
                      gameObject()->name());
        unlockedAt = SerializableDateTime(Now());
    }
}

void Unlocker::Tick() {
    if (_stateMachine && isActiveAndEnabled()) _stateMachine->Tick();
}

float Unlocker::UnlockPrice() const {
    return _unlockerSO ? _unlockerSO->UnlockPrice() : UnlockerSO::kDefaultPrice;
}

DateTime Unlocker::Now() {
    if (TimerManager* timer = TimerManager::I()) return timer->UtcNow();
    return DateTimes::FromSystem(sv::UtcClock::Now());
}

TimeSpan Unlocker::TimePassedAfterPurchase() const {
    TimerManager* timer = TimerManager::I();
    if (!timer) return TimeSpan::zero();
    const TimeSpan passed = timer->UtcNow() - UnlockedAt();
    // A payment "in the future" has not had any waiting time yet (see the file comment).
    return passed.count() < 0 ? TimeSpan::zero() : passed;
}

TimeSpan Unlocker::TimeToUnlock() const {
    const int64_t timer =
        _unlockerSO ? _unlockerSO->TimerSeconds() : UnlockerSO::kDefaultTimerSeconds;
    return std::chrono::duration_cast<TimeSpan>(
        std::chrono::seconds(timer - int64_t(_adsTimerSubtractor)));
}

UnlockerStateCache Unlocker::StateCache() const {
    if (!FullPaid()) return UnlockerStateCache::LockedByMoney;
    if (!TimerComplete()) return UnlockerStateCache::LockedByTime;
    return UnlockerStateCache::Unlocked;
}

sv::Vector3 Unlocker::HoverAbove() const {
    return _hoverable ? _hoverable->HoverAbove() : transform()->position();
}

sv::Vector3 Unlocker::UIOffset() const {
    return _hoverable ? _hoverable->UIOffset() : sv::Vector3{};
}

sv::Transform* Unlocker::Center() const {
    return _hoverable ? _hoverable->Center() : transform();
}

void Unlocker::Pay(float value) {
    if (!(value > 0) || !std::isfinite(value)) return;
    const bool wasPaid = FullPaid();
    _paidAmount += value;
    // The moment of full payment, kept at once: until the money phase ends on the next tick the
    // unlocker would otherwise count its wait as long over (see the file comment).
    if (!wasPaid && FullPaid() && unlockedAt.TickCount() <= 0)
        unlockedAt = SerializableDateTime(Now());
}

float Unlocker::PayFromBalance() {
    PlayerManager* money = PlayerManager::I();
    if (!money) return 0;
    const float amount = std::min({NeedToPay(), UnlockPrice(), money->CollectedMoney()});
    sv::Vector3 at = transform()->position();
    LevelObjectManager::PlayerPosition(at);
    // RemoveMoney refuses 0 and anything above the balance, so an empty purse pays nothing.
    if (!(amount > 0) || !money->RemoveMoney(amount, at + sv::Vector3{0, 1, 0}, false)) return 0;
    Pay(amount);
    return amount;
}

void Unlocker::AdTimerIncrease(int seconds) {
    if (seconds <= 0) return;
    // Saturates: enough advertisements end any wait, and the sum must not wrap around.
    _adsTimerSubtractor =
        _adsTimerSubtractor > INT_MAX - seconds ? INT_MAX : _adsTimerSubtractor + seconds;
}

void Unlocker::Unlock(bool value) {
    if (_unlockable) _unlockable->Unlock(value);
    if (value) {
        if (!_backedUpMaterials.empty()) {
            for (size_t i = 0; i < _meshes.size() && i < _backedUpMaterials.size(); ++i)
                if (_meshes[i]) _meshes[i]->SetMaterial(_backedUpMaterials[i]);
            _backedUpMaterials.clear();
        }
        _materialsLocked = false;
        OnUnlock.Invoke();
        SetEnabled(false);
    } else {
        if (_unlockable) _unlockable->SetEnabled(false);
        // Backups are taken once: locking again must not keep the locked look as an original.
        if (!_materialsLocked) {
            _backedUpMaterials.clear();
            for (sv::MeshRenderer* mesh : _meshes)
                _backedUpMaterials.push_back(mesh ? mesh->material() : nullptr);
            _materialsLocked = true;
        }
        for (sv::MeshRenderer* mesh : _meshes)
            if (mesh) mesh->SetMaterial(_lockedMaterial);
    }
    OnStateChanged.Invoke();
}

void Unlocker::OnUnlockAction() {
    unlockedAt = SerializableDateTime(Now());
    if (IUpgradeAnalytics* analytics = Provider<IUpgradeAnalytics>::I())
        analytics->UpgradeCustomEvent(_unlockable ? _unlockable->GetGameObject() : gameObject());
}

bool Unlocker::MendFutureUnlockTime() {
    TimerManager* timer = TimerManager::I();
    if (!timer) return false;
    const DateTime now = timer->UtcNow();
    const DateTime paidAt = UnlockedAt();
    if (paidAt <= now) return false;
    sv::Log::Warn(
        "Unlocker '{}': payment time {} is ahead of the clock ({}); the wait starts again",
        gameObject()->name(), DateTimes::ToIso(paidAt), DateTimes::ToIso(now));
    unlockedAt = SerializableDateTime(now);
    return true;
}

}  // namespace shopvale

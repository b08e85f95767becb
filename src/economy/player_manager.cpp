#include "economy/player_manager.h"

#include <algorithm>
#include <cmath>

#include "economy/money_label.h"
#include "platform/engine.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/pool.h"
#include "platform/prefab.h"
#include "platform/time.h"
#include "products/hands_collector.h"

namespace shopvale {

SV_REGISTER_COMPONENT(PlayerManager);

void PlayerManager::Reflect(sv::FieldTable<PlayerManager>& t) {
    t.Field("_collectedMoney", &PlayerManager::_collectedMoney).Saved();
    t.Field("_earnedMoney", &PlayerManager::_earnedMoney).Saved();
    t.Field("_adRewardCoefficient", &PlayerManager::_adRewardCoefficient);
    t.Field("_playerHands", &PlayerManager::_playerHands);
    t.Field("_notification", &PlayerManager::_notification);
    t.Field("_notificationParent", &PlayerManager::_notificationParent);
}

void PlayerManager::InitializeStartup() {
    Singleton::InitializeStartup();
    _collectedMoneyVisualValue = _collectedMoney;
}

void PlayerManager::Update() {
    const float gap = _collectedMoney - _collectedMoneyVisualValue;
    const float next = _collectedMoneyVisualValue + gap * sv::mathf::Clamp01(sv::Time::deltaTime() * kVisualFollowRate);
    // The glide only approaches the balance. Close to it (or once a step no longer moves the
    // float, as happens with large balances) it lands on it; otherwise it would stall just below
    // and a truncating label would show one coin less for good.
    const bool stalled = next == _collectedMoneyVisualValue && sv::Time::deltaTime() > 0;
    _collectedMoneyVisualValue = std::fabs(gap) < kVisualSnap || stalled ? _collectedMoney : next;
}

void PlayerManager::AddMoney(float value, sv::Vector3 position, bool showNotification, bool earned) {
    // Zero, negative, not-a-number and infinite amounts are no money.
    if (!(value > 0) || !std::isfinite(value)) return;
    if (earned) _earnedMoney += value;
    _collectedMoney += value;
    if (showNotification) SpawnMoneyNotification(value, position);
}

bool PlayerManager::RemoveMoney(float value, sv::Vector3 position, bool showNotification) {
    if (!(value > 0)) return false;
    // Never below zero; spending the whole balance exactly is allowed.
    if (value > _collectedMoney) return false;
    _collectedMoney -= value;
    if (showNotification) SpawnMoneyNotification(-value, position);
    return true;
}

void PlayerManager::SpawnMoneyNotification(float value, sv::Vector3 position) {
    MoneyNotificationRequested.Invoke(value, position);
    if (!_notification) return;
    sv::StartRoutine(this, NotificationRoutine(value, position));
}

sv::Routine PlayerManager::NotificationRoutine(float value, sv::Vector3 position) {
    sv::ObjectPool& pool = sv::ObjectPool::Get();
    sv::GameObject* go = pool.Take(_notification, position + sv::Vector3{0, kNotificationHeight, 0},
                                   sv::Quaternion::identity(), _notificationParent);
    if (!go) co_return;
    auto* label = go->GetComponent<IMoneyLabel>();
    if (!label) {
        sv::Log::Warn("PlayerManager: notification template '{}' has no MoneyNotification", _notification->id());
        pool.Return(go);
        co_return;
    }
    label->ShowAmount(value, kNotificationShowTime);
    // The return is the pool's own timer, so the label goes back even if this wait is cut short.
    pool.Return(go, kNotificationLifetime);
    sv::Handle<sv::Component> shown = dynamic_cast<sv::Component*>(label);
    co_await sv::WaitSeconds(kNotificationVisibleTime);
    if (auto* still = dynamic_cast<IMoneyLabel*>(shown.Get())) still->HideAmount(kNotificationShowTime);
}

void PlayerManager::SetLanguage(const std::string& language) {
    sv::Engine* engine = sv::Engine::Current();
    if (!engine) return;
    sv::Localization& localization = engine->localization();
    for (const sv::Locale& locale : localization.AvailableLocales())
        if (locale.name.find(language) != std::string::npos) {
            localization.SetSelectedLocale(locale.code);
            return;
        }
}

float PlayerManager::AdRewardMoney() const { return std::max(kMinAdReward, _earnedMoney * _adRewardCoefficient); }

}  // namespace shopvale

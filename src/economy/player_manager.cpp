#include "economy/player_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/time.h"
#include "products/hands_collector.h"

namespace shopvale {

SV_REGISTER_COMPONENT(PlayerManager);

void PlayerManager::Reflect(sv::FieldTable<PlayerManager>& t) {
    t.Field("_collectedMoney", &PlayerManager::_collectedMoney);
    t.Field("_earnedMoney", &PlayerManager::_earnedMoney);
    t.Field("_adRewardCoefficient", &PlayerManager::_adRewardCoefficient);
    t.Field("_playerHands", &PlayerManager::_playerHands);
}

void PlayerManager::InitializeStartup() {
    Singleton<PlayerManager>::InitializeStartup();
    _collectedMoneyVisualValue = _collectedMoney;
}

void PlayerManager::Update() {
    _collectedMoneyVisualValue += (_collectedMoney - _collectedMoneyVisualValue) *
                                  sv::mathf::Clamp01(sv::Time::deltaTime() * kVisualFollowRate);
}

void PlayerManager::AddMoney(float value, sv::Vector3 position, bool showNotification, bool earned) {
    // Zero, negative, not-a-number and infinite amounts are no money.
    if (!(value > 0) || !std::isfinite(value)) return;
    if (earned) _earnedMoney += value;
    _collectedMoney += value;
    if (showNotification) MoneyNotificationRequested.Invoke(value, position);
}

bool PlayerManager::RemoveMoney(float value, sv::Vector3 position, bool showNotification) {
    if (!(value > 0)) return false;
    // Never below zero; spending the whole balance exactly is allowed.
    if (value > _collectedMoney) return false;
    _collectedMoney -= value;
    if (showNotification) MoneyNotificationRequested.Invoke(-value, position);
    return true;
}

float PlayerManager::AdRewardMoney() const { return std::max(kMinAdReward, _earnedMoney * _adRewardCoefficient); }

}  // namespace shopvale

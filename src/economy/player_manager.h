// PlayerManager: the player's money. Every gain and every spending in the game goes through
// AddMoney and RemoveMoney; nothing else writes the balance.
//
//   balance (_collectedMoney)   spendable, starts at 80 in a new game, never negative; saved
//   earned (_earnedMoney)       lifetime sum of gains flagged `earned` (sales); never decreases; saved
//   visual value                the balance as displayed, gliding toward it (5 per second share)
//   AdRewardMoney               max(30, earned x _adRewardCoefficient)
//
// Floating amounts: when a gain or spending asks for a notification, SpawnMoneyNotification
// takes a MoneyNotification from the pool (template `_notification`) 1.5 units above the place,
// under `_notificationParent` (the world-label canvas; the scene root without one), shows it for
// about a second, hides it and returns it to the pool 1.5 s after it appeared. It also raises
// MoneyNotificationRequested(amount, position) — positive for a gain, negative for a spending —
// for anything else that wants to know (tests, the tutorial).
//
// The player's carried stack is registered by the player character when it is set up
// (SetPlayerHands); until then PlayerHands() is nullptr and the rules that need it do nothing.
#pragma once

#include <string>

#include "core/singleton.h"
#include "products/player_account.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/reflect.h"
#include "platform/routine.h"

namespace sv {
class Prefab;
class Transform;
}  // namespace sv

namespace shopvale {

class HandsCollector;

class PlayerManager : public Singleton<PlayerManager, IPlayerAccount> {
    SV_COMPONENT(PlayerManager)
public:
    static constexpr float kStartingMoney = 80;
    static constexpr float kMinAdReward = 30;
    static constexpr float kVisualFollowRate = 5;  // per second
    static constexpr float kVisualSnap = 1e-3f;    // the displayed value lands on the balance
    // Floating notification timing, seconds of game time, and its height above the place.
    static constexpr float kNotificationShowTime = 0.33f;
    static constexpr float kNotificationVisibleTime = 1.0f;
    static constexpr float kNotificationLifetime = 1.5f;
    static constexpr float kNotificationHeight = 1.5f;

    // File fields: _collectedMoney, _earnedMoney, _adRewardCoefficient, _playerHands,
    // _notification, _notificationParent.
    static void Reflect(sv::FieldTable<PlayerManager>& t);

    // Base start-up, then the displayed value jumps to the (loaded) balance.
    void InitializeStartup() override;
    uint8_t Ticks() const override { return kUpdate; }
    // Moves the displayed value toward the balance.
    void Update() override;

    // Gains `value` (ignored unless > 0; NaN is ignored). `earned` also counts it as earnings.
    void AddMoney(float value, sv::Vector3 position, bool showNotification, bool earned) override;
    // Spends `value`: false (and nothing changes) unless 0 < value <= balance.
    bool RemoveMoney(float value, sv::Vector3 position, bool showNotification);
    // Shows `value` floating up from `position` (see the file comment); the caller does not wait.
    void SpawnMoneyNotification(float value, sv::Vector3 position);
    // Selects the first available locale whose name contains `language` (ordinal, case-sensitive);
    // nothing changes when none does. For a language control to bind; no rule calls it.
    void SetLanguage(const std::string& language);

    float CollectedMoney() const { return _collectedMoney; }
    float EarnedMoney() const { return _earnedMoney; }
    float CollectedMoneyVisualValue() const { return _collectedMoneyVisualValue; }
    float AdRewardMoney() const;

    // The player's carried stack (nullptr until the player registers it).
    HandsCollector* PlayerHands() const override { return _playerHands; }
    void SetPlayerHands(HandsCollector* hands) { _playerHands = hands; }

    // The notification template and the labels' parent (set-up from code; the scene sets them).
    void SetNotification(sv::Prefab* prefab, sv::Transform* parent = nullptr) {
        _notification = prefab;
        _notificationParent = parent;
    }
    sv::Prefab* Notification() const { return _notification; }

    // Save restore: the saved balance and earnings (before InitializeStartup).
    void RestoreMoney(float collected, float earned) {
        _collectedMoney = collected;
        _earnedMoney = earned;
    }

    // (amount, world position) of a gain (> 0) or spending (< 0) to show.
    sv::Event<float, sv::Vector3> MoneyNotificationRequested;

private:
    float _collectedMoney = kStartingMoney;
    float _earnedMoney = 0;
    float _collectedMoneyVisualValue = 0;
    float _adRewardCoefficient = 0.02f;
    HandsCollector* _playerHands = nullptr;
    sv::Prefab* _notification = nullptr;
    sv::Transform* _notificationParent = nullptr;

    sv::Routine NotificationRoutine(float value, sv::Vector3 position);
};

}  // namespace shopvale

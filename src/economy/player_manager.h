// PlayerManager: the player's money. Every gain and every spending in the game goes through
// AddMoney and RemoveMoney; nothing else writes the balance.
//
//   balance (_collectedMoney)   spendable, starts at 80 in a new game, never negative; saved
//   earned (_earnedMoney)       lifetime sum of gains flagged `earned` (sales); never decreases; saved
//   visual value                the balance as displayed, gliding toward it (5 per second share)
//   AdRewardMoney               max(30, earned x _adRewardCoefficient)
//
// Floating amounts: when a gain or spending asks for a notification, MoneyNotificationRequested
// (amount, world position) is raised — positive for a gain, negative for a spending. The hover
// UI binds it and shows the rising label.
//
// The player's carried stack is registered by the player character when it is set up
// (SetPlayerHands); until then PlayerHands() is nullptr and the rules that need it do nothing.
#pragma once

#include "core/singleton.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/reflect.h"

namespace shopvale {

class HandsCollector;

class PlayerManager : public Singleton<PlayerManager> {
    SV_COMPONENT(PlayerManager)
public:
    static constexpr float kStartingMoney = 80;
    static constexpr float kMinAdReward = 30;
    static constexpr float kVisualFollowRate = 5;  // per second

    // File fields: _collectedMoney, _earnedMoney, _adRewardCoefficient, _playerHands.
    static void Reflect(sv::FieldTable<PlayerManager>& t);

    // Base start-up, then the displayed value jumps to the (loaded) balance.
    void InitializeStartup() override;
    uint8_t Ticks() const override { return kUpdate; }
    // Moves the displayed value toward the balance.
    void Update() override;

    // Gains `value` (ignored unless > 0; NaN is ignored). `earned` also counts it as earnings.
    void AddMoney(float value, sv::Vector3 position, bool showNotification, bool earned);
    // Spends `value`: false (and nothing changes) unless 0 < value <= balance.
    bool RemoveMoney(float value, sv::Vector3 position, bool showNotification);

    float CollectedMoney() const { return _collectedMoney; }
    float EarnedMoney() const { return _earnedMoney; }
    float CollectedMoneyVisualValue() const { return _collectedMoneyVisualValue; }
    float AdRewardMoney() const;

    // The player's carried stack (nullptr until the player registers it).
    HandsCollector* PlayerHands() const { return _playerHands; }
    void SetPlayerHands(HandsCollector* hands) { _playerHands = hands; }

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
};

}  // namespace shopvale

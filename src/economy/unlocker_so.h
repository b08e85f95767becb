// UnlockerSO: what it costs to unlock a shelf, generator or cashbox — the price and the waiting
// time after full payment. Shared by every unlocker of the same grade; data assets under
// assets/data/ ("unlockers.json").
//
// UnlockerStateCache: an unlocker's phase as the shelf panel shows it.
#pragma once

#include <cstdint>

#include "platform/asset.h"
#include "platform/reflect.h"

namespace shopvale {

enum class UnlockerStateCache : int32_t { LockedByMoney = 0, LockedByTime = 1, Unlocked = 2 };

class UnlockerSO : public sv::Asset {
    SV_ASSET(UnlockerSO)
public:
    static constexpr float kDefaultPrice = 25;
    static constexpr int kDefaultTimerSeconds = 5;

    static void Reflect(sv::FieldTable<UnlockerSO>& t) {
        t.Field("_tier", &UnlockerSO::_tier);
        t.Field("_unlockPrice", &UnlockerSO::_unlockPrice);
        t.Field("_timerSeconds", &UnlockerSO::_timerSeconds);
    }
    // A negative or non-finite price and a negative waiting time are content mistakes: logged and
    // read as 0 (free, no wait).
    void OnLoaded() override;

    // Grade of the definition; carried as data, no rule reads it.
    int Tier() const { return _tier; }
    // Total price, money [>= 0].
    float UnlockPrice() const { return _unlockPrice; }
    // Waiting time after full payment, seconds of real time [>= 0].
    int TimerSeconds() const { return _timerSeconds; }

    // Set-up from code (tools, tests); asset files normally configure these.
    void Configure(float price, int timerSeconds, int tier = 0) {
        _unlockPrice = price;
        _timerSeconds = timerSeconds;
        _tier = tier;
        OnLoaded();
    }

private:
    int _tier = 0;
    float _unlockPrice = kDefaultPrice;
    int _timerSeconds = kDefaultTimerSeconds;
};

}  // namespace shopvale

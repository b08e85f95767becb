// MoneyPackWatchAdPanel: offers a pack of money for watching a rewarded ad. The pack follows the
// player's lifetime earnings (PlayerManager::AdRewardMoney, at least 30) and is shown on the
// watch button as "<Get text> <amount><sprite=0>".
//
// Offer protocol: Watch() attaches a reward listener and an end listener to the ad service and
// shows the ad; the reward listener grants the money (not counted as earned, no floating
// notification) and sends "Get Ad Money"; either listener detaches both. A completed view grants
// once and ends; an early close only ends. The panel closes with its close button or as soon as
// the player moves.
#pragma once

#include <string>

#include "ads/yan.h"
#include "core/singleton.h"
#include "platform/localization.h"
#include "platform/math.h"
#include "platform/reflect.h"

namespace sv {
class UiButton;
}

namespace shopvale {

class CloseButton;
class PayButton;

class MoneyPackWatchAdPanel : public Singleton<MoneyPackWatchAdPanel> {
    SV_COMPONENT(MoneyPackWatchAdPanel)
public:
    // File fields: _buttonShow, _buttonClose, _buttonWatch, _moneyPackAmount.
    static void Reflect(sv::FieldTable<MoneyPackWatchAdPanel>& t);

    uint8_t Ticks() const override { return 0; }
    // Base start-up, the three buttons, then Hide().
    void InitializeStartup() override;
    void OnDestroy() override;

    void Show();
    void Hide();
    void Hide(sv::Vector3 movement);
    void UpdateTexts(float value);
    void Watch();
    void RewardedVideoOnAdRewardedEvent(AdEventArgs args);
    void RewardedVideoOnAdShowFailedEvent(AdEventArgs args);
    void RemoveListeners();

    const std::string& MoneyPackAmount() const { return _moneyPackAmount; }
    bool Shown() const { return gameObject()->activeSelf(); }
    void Configure(sv::UiButton* show, CloseButton* close, PayButton* watch) {
        _buttonShow = show;
        _buttonClose = close;
        _buttonWatch = watch;
    }

private:
    void HideNow() { Hide(); }

    sv::UiButton* _buttonShow = nullptr;
    CloseButton* _buttonClose = nullptr;
    PayButton* _buttonWatch = nullptr;
    std::string _moneyPackAmount;
    sv::LookupId textLookup_;
    int moveListeners_ = 0;  // registrations on the player's movement event
};

}  // namespace shopvale

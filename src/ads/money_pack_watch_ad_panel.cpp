#include "ads/money_pack_watch_ad_panel.h"

#include <cmath>

#include "ads/analytics_manager.h"
#include "characters/player_control.h"
#include "economy/player_manager.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/ui/ui_button.h"
#include "ui/close_button.h"
#include "ui/pay_button.h"
#include "ui/text_keys.h"

namespace shopvale {

SV_REGISTER_COMPONENT(MoneyPackWatchAdPanel);

void MoneyPackWatchAdPanel::Reflect(sv::FieldTable<MoneyPackWatchAdPanel>& t) {
    t.Field("_buttonShow", &MoneyPackWatchAdPanel::_buttonShow);
    t.Field("_buttonClose", &MoneyPackWatchAdPanel::_buttonClose);
    t.Field("_buttonWatch", &MoneyPackWatchAdPanel::_buttonWatch);
    t.Field("_moneyPackAmount", &MoneyPackWatchAdPanel::_moneyPackAmount);
}

void MoneyPackWatchAdPanel::InitializeStartup() {
    Singleton<MoneyPackWatchAdPanel>::InitializeStartup();
    // A duplicate instance stops here and does not attach itself to the buttons.
    if (I() != this) return;
    if (_buttonShow) _buttonShow->onClick.AddListener(this, &MoneyPackWatchAdPanel::Show);
    if (_buttonClose)
        _buttonClose->OnButtonPressed.AddListener(this, &MoneyPackWatchAdPanel::HideNow);
    if (_buttonWatch)
        _buttonWatch->OnButtonPressed.AddListener(this, &MoneyPackWatchAdPanel::Watch);
    Hide();
}

// The move event holds one listener for each opening, so moveListeners_ tells how many to take
// off: after three openings the loop removes three.
void MoneyPackWatchAdPanel::OnDestroy() {
    RemoveListeners();
    // The player control may outlive this panel while the scene goes; it must not call back.
    if (PlayerControl* control = PlayerControl::I())
        for (; moveListeners_ > 0; --moveListeners_)
            control->move.RemoveListener(this,
                                         static_cast<void (MoneyPackWatchAdPanel::*)(sv::Vector3)>(
                                             &MoneyPackWatchAdPanel::Hide));
}

void MoneyPackWatchAdPanel::Show() {
    if (YAN* ads = YAN::I()) ads->RequestRewardedAd();
    gameObject()->SetActive(true);
    // Added at every opening and never removed: each later movement closes the panel.
    if (PlayerControl* control = PlayerControl::I()) {
        control->move.AddListener(this, static_cast<void (MoneyPackWatchAdPanel::*)(sv::Vector3)>(
                                            &MoneyPackWatchAdPanel::Hide));
        ++moveListeners_;
    }
    const PlayerManager* player = PlayerManager::I();
    // Without a player manager the button shows the smallest reward.
    UpdateTexts(player ? player->AdRewardMoney() : PlayerManager::kMinAdReward);
}

void MoneyPackWatchAdPanel::Hide() {
    gameObject()->SetActive(false);
}

// The form the move event needs; the direction of the movement does not matter.
void MoneyPackWatchAdPanel::Hide(sv::Vector3) {
    Hide();
}

void MoneyPackWatchAdPanel::UpdateTexts(float value) {
    // Rounds up to whole money for display: 120.2 becomes "121<sprite=0>", while an infinite or
    // NaN amount shows 0. The reward handler asks for the amount again and does not use this text.
    const double whole = std::isfinite(value) ? std::ceil(double(value)) : 0.0;
    // Kept in a member because the translated text arrives later and its callback puts the two
    // together.
    _moneyPackAmount = sv::Format("{:.0f}<sprite=0>", whole);
    if (!_buttonWatch) return;
    sv::Engine* engine = sv::Engine::Current();
    if (!engine) return;
    // Drops the answer still pending from an earlier opening, so that only the latest lookup
    // writes the button.
    engine->localization().Cancel(textLookup_);
    textLookup_ = engine->localization().GetLocalizedString(
        TextKeys::kTranslations, TextKeys::kMoneyPackGet,
        [this](const std::string& text) {
            textLookup_ = {};
            if (_buttonWatch) _buttonWatch->SetMainText(text + " " + _moneyPackAmount);
        },
        this);
}

void MoneyPackWatchAdPanel::Watch() {
    YAN* ads = YAN::I();
    if (!ads) return;
    if (!ads->RewardedAvailable()) {
        // The load asked for when the panel opened failed (no fill, a network error): ask
        // again, so a later press finds an ad without the panel being opened anew.
        ads->RequestRewardedAd();
        return;
    }
    RemoveListeners();
    ads->onAdRewardedEvent.AddListener(this,
                                       &MoneyPackWatchAdPanel::RewardedVideoOnAdRewardedEvent);
    ads->onAdShowFailedEvent.AddListener(this,
                                         &MoneyPackWatchAdPanel::RewardedVideoOnAdShowFailedEvent);
    ads->ShowRewardedVideo();
}

void MoneyPackWatchAdPanel::RewardedVideoOnAdRewardedEvent(AdEventArgs) {
    if (PlayerManager* player = PlayerManager::I()) {
        const float reward = player->AdRewardMoney();
        player->AddMoney(reward, transform()->position(), /*showNotification=*/false,
                         /*earned=*/false);
        AnalyticsManager::SendAdMoneyEvent(reward);
    }
    RemoveListeners();
}

// No money is paid, and the player can press the watch button again.
void MoneyPackWatchAdPanel::RewardedVideoOnAdShowFailedEvent(AdEventArgs) {
    RemoveListeners();
}

// Also called when nothing is registered, as on the first Watch or in OnDestroy.
void MoneyPackWatchAdPanel::RemoveListeners() {
    YAN* ads = YAN::I();
    if (!ads) return;
    ads->onAdRewardedEvent.RemoveListener(this,
                                          &MoneyPackWatchAdPanel::RewardedVideoOnAdRewardedEvent);
    ads->onAdShowFailedEvent.RemoveListener(
        this, &MoneyPackWatchAdPanel::RewardedVideoOnAdShowFailedEvent);
}

}  // namespace shopvale

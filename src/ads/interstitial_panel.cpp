#include "ads/interstitial_panel.h"

#include <cmath>

#include "core/game_manager.h"
#include "economy/level_object_manager.h"
#include "economy/player_manager.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/time.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_text.h"
#include "products/hands_collector.h"
#include "ui/close_button.h"
#include "ui/text_keys.h"

namespace shopvale {

SV_REGISTER_COMPONENT(InterstitialPanel);

void InterstitialPanel::Reflect(sv::FieldTable<InterstitialPanel>& t) {
    t.Field("_adTimer", &InterstitialPanel::_adTimer);
    t.Field("_adTriggerFrequency", &InterstitialPanel::_adTriggerFrequency);
    t.Field("_localCountdownTimer", &InterstitialPanel::_localCountdownTimer);
    t.Field("_closePanelButton", &InterstitialPanel::_closePanelButton);
    t.Field("_hidePanelButton", &InterstitialPanel::_hidePanelButton);
    t.Field("_showAdButton", &InterstitialPanel::_showAdButton);
    t.Field("_countdownText", &InterstitialPanel::_countdownText);
    t.Field("_panel", &InterstitialPanel::_panel);
}

// Without a level manager the level counts as 0, which keeps the ad timer from advancing.
int InterstitialPanel::CurrentLevel() {
    const LevelObjectManager* levels = LevelObjectManager::I();
    return levels ? levels->CurrentLevel() : 0;
}

// A missing player or missing hands count as empty, so they do not hold the ad back.
bool InterstitialPanel::HandsEmpty() {
    const PlayerManager* player = PlayerManager::I();
    const HandsCollector* hands = player ? player->PlayerHands() : nullptr;
    return !hands || hands->IsEmpty();
}

bool InterstitialPanel::PanelShowing() const {
    return _panel && _panel->activeSelf();
}

bool InterstitialPanel::CountdownRunning() const {
    sv::Engine* engine = sv::Engine::Current();
    return engine && engine->tweens().IsActive(_countdownTween);
}

void InterstitialPanel::Start() {
    // Brings the panel into its resting state: hidden, game running, first ad requested. It also
    // sets _adTimer to 0, whatever the scene file gave it.
    HidePanel();
    if (_showAdButton)
        _showAdButton->onClick.AddListener(this, &InterstitialPanel::ShowInterstitial);
    if (_hidePanelButton)
        _hidePanelButton->onClick.AddListener(
            this, static_cast<void (InterstitialPanel::*)()>(&InterstitialPanel::HidePanel));
    if (_closePanelButton)
        _closePanelButton->OnButtonPressed.AddListener(
            this, static_cast<void (InterstitialPanel::*)()>(&InterstitialPanel::HidePanel));
    listening_ = true;
}

void InterstitialPanel::OnDisable() {
    if (sv::Engine* engine = sv::Engine::Current()) engine->tweens().Kill(_countdownTween);
    _countdownTween = {};
    // The flag makes this harmless when Start has not run yet or the listeners are already gone.
    if (!listening_) return;
    listening_ = false;
    if (_showAdButton)
        _showAdButton->onClick.RemoveListener(this, &InterstitialPanel::ShowInterstitial);
    if (_hidePanelButton)
        _hidePanelButton->onClick.RemoveListener(
            this, static_cast<void (InterstitialPanel::*)()>(&InterstitialPanel::HidePanel));
    if (_closePanelButton)
        _closePanelButton->OnButtonPressed.RemoveListener(
            this, static_cast<void (InterstitialPanel::*)()>(&InterstitialPanel::HidePanel));
}

void InterstitialPanel::Update() {
    if (!PanelShowing() && CurrentLevel() >= 1) _adTimer += sv::Time::unscaledDeltaTime();
    // The comparison is strict: with a frequency of 300 the timer has to pass 300. While a
    // condition below fails, the timer is left as it is, so the panel opens on the first frame on
    // which all of them hold.
    if (_adTimer > _adTriggerFrequency) {
        YAN* ads = YAN::I();
        if (ads && ads->InterstitialAvailable() && !ads->FullScreenAdShowing() && HandsEmpty())
            ShowAdPanel(true);
    }
}

// The banner is shown exactly when the panel is not. The timer restarts in both directions, and
// the pause is set before the engine check, so hiding resumes the game even without an engine.
void InterstitialPanel::ShowAdPanel(bool show) {
    YAN* ads = YAN::I();
    if (ads) ads->ShowBanner(!show);
    _adTimer = 0;
    if (_panel) _panel->SetActive(show);
    if (GameManager* game = GameManager::I()) game->PauseGame(show, true);
    sv::Engine* engine = sv::Engine::Current();
    if (!engine) return;
    sv::TweenManager& tweens = engine->tweens();
    if (!show) {
        tweens.Kill(_countdownTween);
        _countdownTween = {};
        if (ads) ads->RequestInterstitial();
        return;
    }
    // The prefix arrives on a later frame; until then the countdown shows without it.
    engine->localization().Cancel(prefixLookup_);
    // When the panel opens again, the prefix from the last opening stays in use until the new
    // answer replaces it.
    prefixLookup_ = engine->localization().GetLocalizedString(
        TextKeys::kAdsText, TextKeys::kInterstitialAutostart,
        [this](const std::string& text) {
            prefix_ = text;
            prefixLookup_ = {};
            WriteCountdown();
        },
        this);
    _localCountdownTimer = kCountdownTimer;
    tweens.Kill(_countdownTween);
    // The tween runs from 6 to 0 in 6 seconds, and with linear easing its value is the time left:
    // after 2.5 s it is 3.5, shown as "4S".
    _countdownTween = tweens.To(kCountdownTimer, 0.0f, kCountdownTimer, [this](float v) {
        _localCountdownTimer = v;
        WriteCountdown();
    });
    tweens.SetEase(_countdownTween, sv::Ease::Linear);
    // Real seconds whatever the pause does to the clocks: the pause switches the time scale in
    // the middle of a frame, which would make a scaled tween jump on that frame.
    tweens.SetIgnoreTimeScale(_countdownTween, true);
    tweens.SetLink(_countdownTween, Id().Key());
    tweens.OnComplete(_countdownTween, [this] {
        // Cleared first because ShowInterstitial kills whatever tween the handle holds, and this
        // one is just completing.
        _countdownTween = {};
        ShowInterstitial();
    });
    // Shows the full count at once instead of waiting for the tween's first step.
    WriteCountdown();
}

void InterstitialPanel::WriteCountdown() {
    // "{0:0}S": the seconds rounded to a whole number (halves away from zero), then "S".
    text_.assign(prefix_);
    sv::FormatAppend(text_, "{}S", std::lround(double(_localCountdownTimer)));
    if (_countdownText) _countdownText->SetText(text_);
}

void InterstitialPanel::ShowInterstitial() {
    YAN* ads = YAN::I();
    // Read before the ad is started, since starting it may change what is available. The ad object
    // is only looked at when one is available.
    const bool starting = ads && ads->InterstitialAvailable() && !ads->Interstitial()->destroyed();
    if (ads) {
        ads->ShowInterstitial();
        if (!adListening_) {
            // Once: these events hide the panel for every later interstitial too.
            adListening_ = true;
            ads->onInterstitialAdShownEvent.AddListener(
                this, static_cast<void (InterstitialPanel::*)(AdEventArgs)>(
                          &InterstitialPanel::HidePanel));
            ads->onInterstitialClosedEvent.AddListener(
                this, static_cast<void (InterstitialPanel::*)(AdEventArgs)>(
                          &InterstitialPanel::HidePanel));
        }
    }
    if (!starting) {
        HidePanel();  // nothing to show: back to play
        return;
    }
    // The interstitial is on its way: the countdown goes, the game stays paused under the ad
    // until its dismissal hides the panel for good.
    if (sv::Engine* engine = sv::Engine::Current()) engine->tweens().Kill(_countdownTween);
    _countdownTween = {};
    _adTimer = 0;
    // Hides the panel object alone. ShowAdPanel(false) would also resume the game and bring back
    // the banner under the ad.
    if (_panel) _panel->SetActive(false);
}

// Listens to both the shown and the closed event. With the ad on screen the call does nothing;
// once it is gone, the game resumes.
void InterstitialPanel::HidePanel(AdEventArgs) {
    // While the ad is still on screen there is nothing to resume yet.
    if (YAN* ads = YAN::I(); ads && ads->FullScreenAdShowing()) return;
    HidePanel();
}

void InterstitialPanel::HidePanel() {
    if (YAN* ads = YAN::I()) ads->RequestInterstitial();
    ShowAdPanel(false);
    if (GameManager* game = GameManager::I()) game->PauseGame(/*pause=*/false, /*playMusic=*/true);
}

}  // namespace shopvale

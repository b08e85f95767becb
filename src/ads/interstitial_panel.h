// InterstitialPanel: shows an interstitial ad at a fixed cadence of play time, announced by a
// six-second countdown panel the player can dismiss.
//
//   counting    panel hidden, level >= 1: real (unscaled) time adds up in _adTimer
//   waiting     _adTimer > _adTriggerFrequency but the hands are full or no interstitial loaded
//   countdown   panel shown, game paused (music on), "<prefix>6S" ... "<prefix>0S" over 6 real s
//   ad          the interstitial is on screen; the game stays paused until it is dismissed
//   -> counting with _adTimer = 0. Dismissing the countdown (close or hide button) also goes
//   back to counting from 0, so a dismissed interstitial is offered again after a full period.
// A granted rewarded ad sets _adTimer to 0 too (the ad service calls SetAdTimer).
#pragma once

#include <string>

#include "ads/yan.h"
#include "core/singleton.h"
#include "platform/localization.h"
#include "platform/reflect.h"
#include "platform/tween.h"

namespace sv {
class UiButton;
class UiText;
}  // namespace sv

namespace shopvale {

class CloseButton;

class InterstitialPanel : public Singleton<InterstitialPanel> {
    SV_COMPONENT(InterstitialPanel)
public:
    static constexpr float kCountdownTimer = 6.0f;  // _countdownTimer, seconds

    // File fields: _adTimer, _adTriggerFrequency, _localCountdownTimer, _closePanelButton,
    // _hidePanelButton, _showAdButton, _countdownText, _panel.
    static void Reflect(sv::FieldTable<InterstitialPanel>& t);

    uint8_t Ticks() const override { return kUpdate; }
    void Start() override;
    void Update() override;
    void OnDisable() override;

    void ShowAdPanel(bool show);
    void ShowInterstitial();
    void HidePanel();
    void HidePanel(AdEventArgs args);
    void SetAdTimer(float value) { _adTimer = value; }

    float AdTimer() const { return _adTimer; }
    float AdTriggerFrequency() const { return _adTriggerFrequency; }
    float LocalCountdownTimer() const { return _localCountdownTimer; }
    bool PanelShowing() const;
    bool CountdownRunning() const;

    void Configure(CloseButton* close, sv::UiButton* hide, sv::UiButton* show, sv::UiText* text,
                   sv::GameObject* panel) {
        _closePanelButton = close;
        _hidePanelButton = hide;
        _showAdButton = show;
        _countdownText = text;
        _panel = panel;
    }
    void SetAdTriggerFrequency(float seconds) { _adTriggerFrequency = seconds; }

private:
    void WriteCountdown();
    static int CurrentLevel();
    static bool HandsEmpty();

    float _adTimer = 0;
    float _adTriggerFrequency = 300;
    float _localCountdownTimer = 10;
    sv::TweenHandle _countdownTween;
    CloseButton* _closePanelButton = nullptr;
    sv::UiButton* _hidePanelButton = nullptr;
    sv::UiButton* _showAdButton = nullptr;
    sv::UiText* _countdownText = nullptr;
    sv::GameObject* _panel = nullptr;

    std::string prefix_;  // "interstitial_autostart" once it has arrived
    std::string text_;    // the countdown text, kept to reuse its capacity
    sv::LookupId prefixLookup_;
    bool listening_ = false;    // the three buttons
    bool adListening_ = false;  // the ad service's shown and closed events
};

}  // namespace shopvale

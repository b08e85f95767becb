// MoneyNotification: the floating amount that rises above the place where money was gained or
// spent ("+13" in green, "-25" in red, each followed by the coin tag "<sprite=0>"). It lives on a
// pooled object taken by PlayerManager::SpawnMoneyNotification and goes back to the pool 1.5 s
// later.
//
// It is a world label (OnScreenUI: show with a scale-in, hide with a scale-out, a scale multiplier
// of 14, hidden when taken from the pool) and the world-label renderer draws it from its state:
// Text(), TextColor(), the object's world position and local scale (zero while hidden),
// IsActivated(). On top of the label:
//
//   ActivatePlus   rise 3 units over 3 s (OutQuad)
//   SetValue(v)    colour (positive when v >= 0) and text ("N0" + coin tag), then UpdateVisuals
//   UpdateVisuals  faces the screen: world rotation = the main camera's rotation (none: kept)
//
// Tweens use the global tween time scale (so labels keep real speed while the game is paused) and
// are linked to the object: destroying it stops them.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "economy/money_label.h"
#include "platform/tween.h"
#include "ui/on_screen_ui.h"

namespace shopvale {

class MoneyNotification : public OnScreenUI, public IMoneyLabel {
    SV_COMPONENT(MoneyNotification)
public:
    static constexpr float kRiseHeight = 3;    // world units
    static constexpr float kRiseDuration = 3;  // seconds
    static constexpr const char* kCoinTag = "<sprite=0>";

    // File fields: _negativeColor, _positiveColor, _scaleMultiplier.
    static void Reflect(sv::FieldTable<MoneyNotification>& t) {
        t.Field("_negativeColor", &MoneyNotification::_negativeColor);
        t.Field("_positiveColor", &MoneyNotification::_positiveColor);
        ReflectOnScreenUI(t);
    }

    // A parked label stops rising, so a late tween never moves it after its next take.
    void OnDespawn() override;
    void OnDestroy() override;

    // Colour and text for an amount; then UpdateVisuals.
    void SetValue(float value);
    // SetValue, then Activate(showTime) / Deactivate(hideTime): what the money manager calls.
    void ShowAmount(float value, float showTime) override {
        SetValue(value);
        Activate(showTime);
    }
    void HideAmount(float hideTime) override { Deactivate(hideTime); }
    // Turns the label to face the camera.
    void UpdateVisuals() override;
    // Starts the rise (any running rise is stopped first).
    void ActivatePlus() override;

    std::string_view Text() const { return {_text, _textLength}; }
    sv::Color TextColor() const { return _textColor; }
    bool Rising() const;

private:
    // The label's text ("-2,500<sprite=0>"); a fixed buffer, so showing an amount never allocates.
    // Room for any float amount: 39 digits, 12 separators of up to 4 bytes, a sign and the tag.
    char _text[112] = {};
    size_t _textLength = 0;
    sv::Color _textColor{0, 1, 0, 1};
    sv::Color _negativeColor{1, 0, 0, 1};
    sv::Color _positiveColor{0, 1, 0, 1};
    sv::TweenHandle _positionTween{};
};

}  // namespace shopvale

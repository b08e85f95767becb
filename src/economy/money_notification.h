// MoneyNotification: the floating amount that rises above the place where money was gained or
// spent ("+13" in green, "-25" in red, each followed by the coin tag "<sprite=0>"). It lives on a
// pooled object taken by PlayerManager::SpawnMoneyNotification and goes back to the pool 1.5 s
// later.
//
// This component holds the label's whole state — its text, colour, scale and the two tweens that
// animate it — and the world-label renderer draws it from there: Text(), TextColor(), the
// object's world position and local scale (zero while hidden), IsActivated(). It behaves as every
// world label does (show with a scale-in, hide with a scale-out, a scale multiplier of 14):
//
//   Activate(d)    object on, scale from its current value to DefaultScale() over d (OutCubic),
//                  then ActivatePlus(): rise 3 units over 3 s (OutQuad)
//   Deactivate(d)  d = 0: scale zero at once (the object stays on); otherwise scale to zero over
//                  d (InCubic) and switch the object off when done
//   pool take      Deactivate(0): a reused label starts hidden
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
#include "platform/tween.h"

namespace shopvale {

class MoneyNotification : public sv::Component {
    SV_COMPONENT(MoneyNotification)
public:
    static constexpr float kRiseHeight = 3;    // world units
    static constexpr float kRiseDuration = 3;  // seconds
    static constexpr const char* kCoinTag = "<sprite=0>";

    // File fields: _negativeColor, _positiveColor, _scaleMultiplier.
    static void Reflect(sv::FieldTable<MoneyNotification>& t) {
        t.Field("_negativeColor", &MoneyNotification::_negativeColor);
        t.Field("_positiveColor", &MoneyNotification::_positiveColor);
        t.Field("_scaleMultiplier", &MoneyNotification::_scaleMultiplier);
    }

    uint8_t Ticks() const override { return 0; }
    void OnTakenFromPool() override { Deactivate(0); }
    // A parked label stops rising, so a late tween never moves it after its next take.
    void OnReturnedToPool() override;
    void OnDestroy() override;

    // Colour and text for an amount; then UpdateVisuals.
    void SetValue(float value);
    // Turns the label to face the camera.
    void UpdateVisuals();
    // Starts the rise (any running rise is stopped first).
    void ActivatePlus();

    // (1, 1, 1) / 1000 x the scale multiplier.
    sv::Vector3 DefaultScale() const;
    void Activate(float duration);
    void Deactivate(float duration);

    std::string_view Text() const { return {_text, _textLength}; }
    sv::Color TextColor() const { return _textColor; }
    bool IsActivated() const { return isActivated; }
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
    // World-label state.
    sv::TweenHandle tweenScale{};
    bool isActivated = false;
    float _scaleMultiplier = 14;
};

}  // namespace shopvale

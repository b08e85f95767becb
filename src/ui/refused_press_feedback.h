// RefusedPressFeedback: a buy button the player cannot use yet (too little money) answers a press
// with a short sideways shake of the button and its labels and a low buzz, instead of nothing.
// The shake runs in real time, so it also plays while the game is paused.
//
// The buzz is the SoundsManager's refused sound. File fields: _button (the UiButton), _shake
// (canvas units of the widest swing, 10), _duration (seconds, 0.35).
#pragma once

#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/tween.h"
#include "platform/ui/ui_button.h"

namespace shopvale {

class RefusedPressFeedback : public sv::Component {
    SV_COMPONENT(RefusedPressFeedback)
public:
    static void Reflect(sv::FieldTable<RefusedPressFeedback>& t) {
        t.Field("_button", &RefusedPressFeedback::_button);
        t.Field("_shake", &RefusedPressFeedback::_shake);
        t.Field("_duration", &RefusedPressFeedback::_duration);
    }

    uint8_t Ticks() const override { return 0; }
    void OnEnable() override;
    void OnDisable() override;

    // The button's refused press: shake and buzz.
    void Refuse();
    bool Shaking() const { return shaking_; }
    int RefusalCount() const { return refusals_; }

private:
    void Place(float swing);
    void StopShaking();

    sv::UiButton* _button = nullptr;
    float _shake = 10;
    float _duration = 0.35f;

    sv::Handle<sv::UiButton> listened_;
    std::vector<sv::UiElement*> shaken_;  // the button and every element under it
    std::vector<sv::Vector2> rest_;       // their offsets before the shake
    sv::TweenHandle tween_{};
    bool shaking_ = false;
    int refusals_ = 0;
};

}  // namespace shopvale

// TimerUI: a customer's waiting circle. Shown, it starts from the circle's basic fill; while shown
// the circle glides toward 1 - completion each frame; the customer's queue state sets the
// completion through SetTimerValues.
#pragma once

#include "characters/visitor_timer.h"
#include "platform/reflect.h"
#include "ui/on_screen_ui.h"
#include "ui/timer_circle.h"

namespace shopvale {

class TimerUI : public HoverableUI, public IVisitorTimer {
    SV_COMPONENT(TimerUI)
public:
    // File fields: _scaleMultiplier, _timerCircle.
    static void Reflect(sv::FieldTable<TimerUI>& t) {
        ReflectOnScreenUI(t);
        t.Field("_timerCircle", &TimerUI::_timerCircle);
    }

    // The circle's UpdateVisualsBase.
    void ActivatePlus() override {
        if (_timerCircle) _timerCircle->UpdateVisualsBase();
    }
    void UpdateVisuals() override {
        if (_timerCircle) _timerCircle->UpdateVisuals();
    }
    void SetTimerValues(float value) override {
        if (_timerCircle) _timerCircle->SetTimerValues(value);
    }

    TimerCircle* Circle() const { return _timerCircle; }
    void SetCircle(TimerCircle* circle) { _timerCircle = circle; }

private:
    TimerCircle* _timerCircle = nullptr;
};

}  // namespace shopvale

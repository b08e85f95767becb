// TimerCircle: a round progress marker — the production circle of a generator shelf's label and
// a customer's waiting circle. Its inner image is radially filled; the fill follows
// 1 - completion (completion 1 shows an empty circle, 0 a full one), gliding there within a
// frame or two: fill += (1 - completion - fill) x clamp(dt x 100, 0, 1), dt the scaled frame
// time. With _applyGradient the inner image takes the gradient's colour at 1 - completion (an
// empty gradient is white).
#pragma once

#include <vector>

#include "economy/rating_manager.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/ui/ui_image.h"

namespace shopvale {

class TimerCircle : public sv::Component {
    SV_COMPONENT(TimerCircle)
public:
    static constexpr float kFillRate = 100;  // share of the remaining gap per second

    // File fields: _innerCircle, _applyGradient, _gradient, _completion, _basicCompletion.
    static void Reflect(sv::FieldTable<TimerCircle>& t) {
        t.Field("_innerCircle", &TimerCircle::_innerCircle);
        t.Field("_applyGradient", &TimerCircle::_applyGradient);
        t.Field("_gradient", &TimerCircle::_gradient);
        t.Field("_completion", &TimerCircle::_completion);
        t.Field("_basicCompletion", &TimerCircle::_basicCompletion);
    }

    uint8_t Ticks() const override { return 0; }
    // Fill = _basicCompletion.
    void Awake() override;

    void SetTimerValues(float value) { _completion = value; }
    void UpdateVisuals();
    void UpdateVisualsBase();

    float Completion() const { return _completion; }
    sv::UiImage* InnerCircle() const { return _innerCircle; }
    std::vector<GradientColorKey>& Gradient() { return _gradient; }
    void SetInnerCircle(sv::UiImage* image) { _innerCircle = image; }

private:
    void ShowTrackWhileFilled();
    sv::UiImage* _innerCircle = nullptr;
    bool _applyGradient = true;
    std::vector<GradientColorKey> _gradient;
    float _completion = 0;
    float _basicCompletion = 1;
};

}  // namespace shopvale

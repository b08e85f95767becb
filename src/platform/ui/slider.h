// Slider: a value control of the screen UI (a volume bar, a progress bar). This is its model: the
// value, its range and the value-changed event; whoever draws the control calls SetValue when the
// user drags it. Code that only shows a value uses SetValueWithoutNotify, so listeners hear the
// user's changes and nothing else.
#pragma once

#include "platform/event.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace sv {

class Slider : public Component {
    SV_COMPONENT(Slider)
public:
    static void Reflect(FieldTable<Slider>& t) {
        t.Field("minValue", &Slider::minValue_);
        t.Field("maxValue", &Slider::maxValue_);
        t.Field("value", &Slider::value_);
    }

    uint8_t Ticks() const override { return 0; }

    float value() const { return value_; }
    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    // The range, from code (the scene file normally sets it); the value is clamped into it quietly.
    void SetRange(float minValue, float maxValue) {
        minValue_ = minValue;
        maxValue_ = maxValue;
        value_ = Clamp(value_);
    }
    // Clamped into the range; raises onValueChanged when the value really changes.
    void SetValue(float v);
    // Clamped into the range; raises nothing.
    void SetValueWithoutNotify(float v);
    // Share of the range, 0..1 (0 for an empty range).
    float normalizedValue() const;

    Event<float> onValueChanged;

private:
    float Clamp(float v) const;

    float minValue_ = 0;
    float maxValue_ = 1;
    float value_ = 0;
};

}  // namespace sv

/*
 * Both setters send their input through Clamp and differ in whether listeners are told.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

namespace sv {

SV_REGISTER_COMPONENT(Slider);

float Slider::Clamp(float v) const {
    // std::clamp needs lo <= hi, so a reversed range is sorted first.
    const float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    if (!std::isfinite(v)) return value_;  // a broken input leaves the bar where it is
    return std::clamp(v, lo, hi);
}

void Slider::SetValue(float v) {
    const float next = Clamp(v);
    if (next == value_) return;
    value_ = next;
    onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clamp(v);
}

float Slider::normalizedValue() const {
    const float range = maxValue_ - minValue_;
    // A reversed range works too: from 10 to 0, value 2.5 gives -7.5 / -10 = 0.75.
    return range != 0 ? std::clamp((value_ - minValue_) / range, 0.0f, 1.0f) : 0.0f;
}

}  // namespace sv

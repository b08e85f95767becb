/*
 * Keeps the store rating and its bar. A factor arriving in SetEffectorValue is cleaned and stored,
 * UpdateSlider combines the three factors and passes the result to the slider as its target, and
 * then listeners get the rating. The slider moves on its own clock: each Update closes part of the
 * gap and looks up the colour for where the bar now stands.
 */
#include "economy/rating_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/time.h"

namespace shopvale {

SV_REGISTER_COMPONENT(RatingSlider);
SV_REGISTER_COMPONENT(RatingManager);

sv::Color EvaluateGradient(const std::vector<GradientColorKey>& keys, float t) {
    if (keys.empty()) return sv::Color::white();
    // The nearest stop at or before t and the nearest at or after it (any key order).
    const GradientColorKey* below = nullptr;
    const GradientColorKey* above = nullptr;
    for (const GradientColorKey& k : keys) {
        // Among stops sharing a time, the last listed wins here and the first listed wins below,
        // so a pair makes a hard edge: with red then green at 0.5, t = 0.4 blends toward red and t
        // = 0.5 gives green.
        if (k.time <= t && (!below || k.time >= below->time)) below = &k;
        if (k.time >= t && (!above || k.time < above->time)) above = &k;
    }
    if (!below) return above->color;
    if (!above) return below->color;
    const float span = above->time - below->time;
    // On a stop, both ends have the same time; f = 0 then avoids dividing zero by zero.
    const float f = span > 0 ? (t - below->time) / span : 0;
    const sv::Color& a = below->color;
    const sv::Color& b = above->color;
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

// ---------------------------------------------------------------------------------------------

void RatingSlider::Reflect(sv::FieldTable<RatingSlider>& t) {
    t.Field("_gradient", &RatingSlider::_gradient);
    t.Field("_sliderValue", &RatingSlider::_sliderValue);
    t.Field("_visualValue", &RatingSlider::_visualValue);
    t.Field("_lerpValue", &RatingSlider::_lerpValue);
}

void RatingSlider::Update() {
    // The clamp stops a long frame from carrying the bar past its target.
    _visualValue += (_sliderValue - _visualValue) * sv::mathf::Clamp01(_lerpValue * sv::Time::deltaTime());
    _color = EvaluateGradient(_gradient, _visualValue);
}

// ---------------------------------------------------------------------------------------------

void RatingManager::Reflect(sv::FieldTable<RatingManager>& t) {
    t.Field("_ratingSlider", &RatingManager::_ratingSlider);
}

void RatingManager::SetEffectorValue(RatingEffector effector, float value) {
    // Not-a-number counts as the worst value.
    value = std::isnan(value) ? 0.0f : sv::mathf::Clamp01(value);
    switch (effector) {
        case RatingEffector::ShelfFillEffector: _shelvesFillEffector = value; break;
        case RatingEffector::ThievesEffector: _thievesEffector = value; break;
        case RatingEffector::TrashEffector: _trashEffector = value; break;
    }
    // Recompute before raising the event, so listeners receive the rating that includes this
    // change.
    UpdateSlider();
    EffectorValueChanged.Invoke(_rating);
}

void RatingManager::UpdateSlider() {
    if (!_ratingSlider) return;
    // With trash 0.5, thieves 0.5 and shelves 0.25 the product is 0.125, so the floor gives 0.15.
    _rating = std::max(kMinRating, _trashEffector * _thievesEffector * std::sqrt(_shelvesFillEffector));
    _ratingSlider->SetSliderValue(_rating);
}

}  // namespace shopvale

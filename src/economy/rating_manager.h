// The store rating: a value between 0.15 and 1 telling how well the store is run. It is the
// product of three factors, each 0..1, set by the systems that watch them:
//
//   shelf fill   the registry, from the count of products on shopper-facing shelves
//   thieves      the thief manager, from its target number of thieves
//   trash        the product catalogue, from the dirty items on the floor
//
//   rating = max(0.15, trash x thieves x sqrt(shelf fill))
//
// The square root softens the shelf factor (half-full shelves still give about 0.71). The rating
// is recomputed only while a RatingSlider is attached; without one it keeps its previous value.
// EffectorValueChanged(rating) is raised after every factor change (the shopper manager scales
// the shopper count with it). Nothing is saved: every start begins at 1.
//
// RatingSlider is the bar on the HUD: it glides its displayed value toward the rating and keeps
// the bar colour from a gradient; the HUD draws VisualValue() in Color().
#pragma once

#include <vector>

#include "core/singleton.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "products/rating_effectors.h"

namespace shopvale {

// One stop of the bar's colour gradient: the colour at `time` (0 = left end, 1 = right end).
struct GradientColorKey {
    float time = 0;
    sv::Color color = sv::Color::white();
    static void Reflect(sv::FieldTable<GradientColorKey>& t) {
        t.Field("time", &GradientColorKey::time);
        t.Field("color", &GradientColorKey::color);
    }
};

// Colour by position 0..1, blended linearly between stops sorted by time. An empty gradient is
// white; before the first stop / after the last, the end colours hold.
sv::Color EvaluateGradient(const std::vector<GradientColorKey>& keys, float t);

class RatingSlider : public sv::Component {
    SV_COMPONENT(RatingSlider)
public:
    // File fields: _gradient (list of {time, color}), _sliderValue, _visualValue, _lerpValue.
    static void Reflect(sv::FieldTable<RatingSlider>& t);

    uint8_t Ticks() const override { return kUpdate; }
    // Glide: visual += (target - visual) x clamp(_lerpValue x dt, 0, 1), scaled dt; then the
    // colour is the gradient at the visual value.
    void Update() override;

    // A value set on the bar control from elsewhere becomes the new target.
    void ValueChangeCheck(float value) { _sliderValue = value; }
    // The rating manager sets the target.
    void SetSliderValue(float value) { _sliderValue = value; }

    float SliderValue() const { return _sliderValue; }
    float VisualValue() const { return _visualValue; }
    // Bar colour at the displayed value.
    sv::Color Color() const { return _color; }
    std::vector<GradientColorKey>& Gradient() { return _gradient; }

private:
    std::vector<GradientColorKey> _gradient;
    float _sliderValue = 1;
    float _visualValue = 1;
    float _lerpValue = 0.1f;  // share of the remaining distance per second
    sv::Color _color = sv::Color::white();
};

class RatingManager : public Singleton<RatingManager, IRatingEffectors> {
    SV_COMPONENT(RatingManager)
public:
    static constexpr float kMinRating = 0.15f;

    // File fields: _ratingSlider.
    static void Reflect(sv::FieldTable<RatingManager>& t);

    uint8_t Ticks() const override { return 0; }

    // Clamps value to 0..1, stores it in the named factor (an unknown effector stores nothing),
    // recomputes, then raises EffectorValueChanged(rating).
    void SetEffectorValue(RatingEffector effector, float value) override;
    // Recomputes the rating and hands it to the bar; nothing without a bar.
    void UpdateSlider();

    float ShelvesFillEffector() const { return _shelvesFillEffector; }
    float ThievesEffector() const { return _thievesEffector; }
    float TrashEffector() const { return _trashEffector; }
    float Rating() const { return _rating; }
    RatingSlider* Slider() const { return _ratingSlider; }
    void SetSlider(RatingSlider* slider) { _ratingSlider = slider; }

    sv::Event<float> EffectorValueChanged;

private:
    float _shelvesFillEffector = 1;
    float _thievesEffector = 1;
    float _trashEffector = 1;
    RatingSlider* _ratingSlider = nullptr;
    float _rating = 1;
};

}  // namespace shopvale

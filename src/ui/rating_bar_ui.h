// RatingBarUI: the store rating bar on the HUD. After the rating slider has glided (its Update),
// it shows the slider's displayed value as the fill of a horizontal bar in the slider's colour.
#pragma once

#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/ui/ui_image.h"

namespace shopvale {

class RatingSlider;

class RatingBarUI : public sv::Component {
    SV_COMPONENT(RatingBarUI)
public:
    // File fields: _slider, _fill.
    static void Reflect(sv::FieldTable<RatingBarUI>& t) {
        t.Field("_slider", &RatingBarUI::_slider);
        t.Field("_fill", &RatingBarUI::_fill);
    }

    uint8_t Ticks() const override { return kLateUpdate; }
    void LateUpdate() override;

    void Configure(RatingSlider* slider, sv::UiImage* fill) {
        _slider = slider;
        _fill = fill;
    }

private:
    RatingSlider* _slider = nullptr;
    sv::UiImage* _fill = nullptr;
};

}  // namespace shopvale

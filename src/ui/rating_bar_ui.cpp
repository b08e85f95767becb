/*
 * Copies the rating slider's displayed value and colour to a fill image late in each frame.
 */
#include "ui/rating_bar_ui.h"

#include "economy/rating_manager.h"
#include "platform/ui/ui_image.h"

namespace shopvale {

SV_REGISTER_COMPONENT(RatingBarUI);

void RatingBarUI::LateUpdate() {
    if (!_fill) return;
    // The manager's slider is a fallback looked up per frame, not stored.
    RatingSlider* slider = _slider;
    if (!slider) {
        if (RatingManager* rating = RatingManager::I()) slider = rating->Slider();
    }
    if (!slider) return;
    _fill->SetFillMethod(sv::FillMethod::Horizontal);
    _fill->SetFillAmount(slider->VisualValue());
    _fill->SetColor(slider->Color());
}

}  // namespace shopvale

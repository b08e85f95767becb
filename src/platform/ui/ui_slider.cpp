/*
 * Converts between pointer positions and the Slider's value, using the rect of the last layout. A
 * press starts a drag, and drag and release act while one is running; all three change the value
 * through MoveTo.
 */
#include "platform/ui/ui_slider.h"

#include <algorithm>
#include <cmath>

namespace sv {

SV_REGISTER_COMPONENT(UiSlider);

void UiSlider::OnDisable() {
    dragging_ = false;  // a panel closed under the finger: the next press starts afresh
    UiElement::OnDisable();
}

Vector2 UiSlider::HandlePoint(float normalized) const {
    const UiRect r = ScreenRect();
    const float radius = HandleRadius();
    // A rect narrower than its handle leaves no travel, so the handle stays at one point.
    const float travel = std::max(0.0f, r.width - 2 * radius);
    return {r.x + radius + std::clamp(normalized, 0.0f, 1.0f) * travel, r.y + r.height * 0.5f};
}

float UiSlider::NormalizedAt(Vector2 screen) const {
    const UiRect r = ScreenRect();
    const float radius = HandleRadius();
    const float travel = r.width - 2 * radius;
    if (!(travel > 0) || !std::isfinite(screen.x)) return 0;
    // For x 100, width 220 and height 20, the radius is 10 and the travel 200, so a pointer at 160
    // gives 50 / 200 = 0.25.
    return std::clamp((screen.x - (r.x + radius)) / travel, 0.0f, 1.0f);
}

void UiSlider::MoveTo(Vector2 screen) {
    Slider* slider = model();
    if (!slider) return;
    const float t = NormalizedAt(screen);
    slider->SetValue(slider->minValue() + t * (slider->maxValue() - slider->minValue()));
}

void UiSlider::PointerPressed(Vector2 screen) {
    if (!interactable_ || !model()) return;
    dragging_ = true;
    MoveTo(screen);
}

void UiSlider::PointerDragged(Vector2 screen) {
    if (dragging_ && interactable_) MoveTo(screen);
}

void UiSlider::PointerReleased(Vector2 screen) {
    if (!dragging_) return;
    // Cleared before the interactable check, so a slider switched off mid-drag still lets go.
    dragging_ = false;
    if (interactable_) MoveTo(screen);
}

}  // namespace sv

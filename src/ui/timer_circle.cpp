#include "ui/timer_circle.h"

#include <algorithm>

#include "platform/time.h"
#include "platform/ui/ui_image.h"

namespace shopvale {

SV_REGISTER_COMPONENT(TimerCircle);

void TimerCircle::Awake() {
    UpdateVisualsBase();
}

void TimerCircle::UpdateVisualsBase() {
    if (_innerCircle) _innerCircle->SetFillAmount(_basicCompletion);
    ShowTrackWhileFilled();
}

void TimerCircle::UpdateVisuals() {
    if (!_innerCircle) return;
    const float target = 1 - _completion;
    const float fill = _innerCircle->fillAmount();
    _innerCircle->SetFillAmount(
        fill + (target - fill) * std::clamp(sv::Time::deltaTime() * kFillRate, 0.0f, 1.0f));
    if (_applyGradient) {
        const sv::Color c = EvaluateGradient(_gradient, target);
        _innerCircle->SetColor(c);
    }
    ShowTrackWhileFilled();
}

void TimerCircle::ShowTrackWhileFilled() {
    // An empty circle says nothing: its dark track shows only while there is a fill to read.
    if (sv::UiImage* track = GetComponent<sv::UiImage>(); track && track != _innerCircle)
        track->SetAlpha(_innerCircle && _innerCircle->fillAmount() > 0.01f ? 1.0f : 0.0f);
}

}  // namespace shopvale

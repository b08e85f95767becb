#include "ui/money_notification.h"

#include <cstring>

#include "platform/engine.h"
#include "platform/format.h"
#include "platform/render/camera.h"

namespace shopvale {

SV_REGISTER_COMPONENT(MoneyNotification);

namespace {
sv::TweenManager* Tweens() {
    sv::Engine* engine = sv::Engine::Current();
    return engine ? &engine->tweens() : nullptr;
}
}  // namespace

void MoneyNotification::OnDespawn() {
    if (sv::TweenManager* tweens = Tweens()) tweens->Kill(_positionTween);
    _positionTween = {};
}

void MoneyNotification::OnDestroy() {
    if (sv::TweenManager* tweens = Tweens()) tweens->Kill(_positionTween);
    OnScreenUI::OnDestroy();
}

void MoneyNotification::SetValue(float value) {
    _textColor = value >= 0 ? _positiveColor : _negativeColor;
    // Written straight into the label's buffer: showing an amount never touches the heap.
    const size_t tagLength = std::strlen(kCoinTag);
    const size_t n = sv::FormatN0To(_text, sizeof(_text) - tagLength, value);
    std::memcpy(_text + n, kCoinTag, tagLength);
    _textLength = n + tagLength;
    UpdateVisuals();
}

void MoneyNotification::UpdateVisuals() {
    if (sv::Camera* camera = sv::Camera::main())
        transform()->SetRotation(camera->transform()->rotation());
}

bool MoneyNotification::Rising() const {
    sv::TweenManager* tweens = Tweens();
    return tweens && tweens->IsActive(_positionTween);
}

void MoneyNotification::ActivatePlus() {
    sv::TweenManager* tweens = Tweens();
    if (!tweens) return;
    tweens->Kill(_positionTween);
    const float from = transform()->position().y;
    _positionTween = tweens->To(from, from + kRiseHeight, kRiseDuration, [this](float y) {
        sv::Vector3 p = transform()->position();
        p.y = y;
        transform()->SetPosition(p);
    });
    tweens->SetEase(_positionTween, sv::Ease::OutQuad);
    tweens->SetLink(_positionTween, gameObject()->Id().Key());
}

}  // namespace shopvale

#include "ui/refused_press_feedback.h"

#include <cmath>

#include "services/sounds_manager.h"
#include "platform/engine.h"
#include "platform/render/camera.h"

namespace shopvale {

SV_REGISTER_COMPONENT(RefusedPressFeedback);

namespace {
sv::TweenManager* Tweens() {
    sv::Engine* engine = sv::Engine::Current();
    return engine ? &engine->tweens() : nullptr;
}
constexpr float kSwings = 3;  // left-right swings over the shake
}  // namespace

void RefusedPressFeedback::OnEnable() {
    if (!_button) return;
    _button->onRefused.AddListener(this, &RefusedPressFeedback::Refuse);
    listened_ = _button;
}

void RefusedPressFeedback::OnDisable() {
    if (sv::UiButton* b = listened_.Get()) b->onRefused.RemoveListener(this, &RefusedPressFeedback::Refuse);
    listened_.Reset();
    StopShaking();
}

void RefusedPressFeedback::Refuse() {
    ++refusals_;
    if (SoundsManager* sounds = SoundsManager::I()) {
        const sv::Camera* camera = sv::Camera::main();
        sounds->PlayRefusedSound(camera ? camera->transform()->position() : sv::Vector3::zero());
    }
    sv::TweenManager* tweens = Tweens();
    if (!tweens || !_button) return;
    if (!shaking_) {
        // The rest places are taken once, so a second press during a shake does not drift.
        shaken_.clear();
        _button->gameObject()->GetComponentsInChildren<sv::UiElement>(shaken_, true);
        rest_.clear();
        for (const sv::UiElement* e : shaken_) rest_.push_back(e->offset());
    }
    tweens->Kill(tween_);
    shaking_ = true;
    tween_ = tweens->To(0.0f, 1.0f, _duration, [this](float t) {
        Place(std::sin(t * kSwings * 2 * 3.14159265f) * (1 - t) * _shake);
    });
    tweens->SetIgnoreTimeScale(tween_, true);
    tweens->SetLink(tween_, gameObject()->Id().Key());
    tweens->OnComplete(tween_, [this] { StopShaking(); });
}

void RefusedPressFeedback::Place(float swing) {
    for (size_t i = 0; i < shaken_.size(); ++i)
        shaken_[i]->SetOffset({rest_[i].x + swing, rest_[i].y});
}

void RefusedPressFeedback::StopShaking() {
    if (!shaking_) return;
    if (sv::TweenManager* tweens = Tweens()) tweens->Kill(tween_);
    tween_ = {};
    Place(0);
    shaking_ = false;
}

}  // namespace shopvale

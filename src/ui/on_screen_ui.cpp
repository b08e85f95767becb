/*
 * Shows and hides labels by tweening their scale, and places them over a target. Activate and
 * Deactivate share the tweenScale handle, so a new tween replaces the running one.
 */
#include "ui/on_screen_ui.h"

#include "platform/engine.h"

namespace shopvale {

namespace {
sv::TweenManager* Tweens() {
    sv::Engine* engine = sv::Engine::Current();
    return engine ? &engine->tweens() : nullptr;
}
}  // namespace

void OnScreenUI::OnDestroy() {
    // The tween's setter captures this, so it must not run once the label is gone.
    if (sv::TweenManager* tweens = Tweens()) tweens->Kill(tweenScale);
    tweenScale = {};
}

sv::Vector3 OnScreenUI::DefaultScale() const {
    return sv::Vector3::one() / 1000.0f * _scaleMultiplier;
}

bool OnScreenUI::Tweening() const {
    const sv::TweenManager* tweens = Tweens();
    return tweens && tweens->IsActive(tweenScale);
}

void OnScreenUI::Activate(float duration) {
    gameObject()->SetActive(true);
    isActivated = true;
    if (sv::TweenManager* tweens = Tweens()) {
        // Stops a hide in progress, whose completion would otherwise switch off the object just
        // activated. The new tween starts from the current scale, so the reversal does not jump.
        tweens->Kill(tweenScale);
        tweenScale = tweens->To(transform()->localScale(), DefaultScale(), duration,
                                [this](sv::Vector3 s) { transform()->SetLocalScale(s); });
        tweens->SetEase(tweenScale, sv::Ease::OutCubic);
        tweens->SetLink(tweenScale, gameObject()->Id().Key());
    } else {
        transform()->SetLocalScale(DefaultScale());
    }
    ActivatePlus();
}

void OnScreenUI::Deactivate(float duration) {
    isActivated = false;
    sv::TweenManager* tweens = Tweens();
    if (duration == 0 || !tweens) {
        transform()->SetLocalScale(sv::Vector3::zero());
        return;
    }
    tweens->Kill(tweenScale);
    tweenScale = tweens->To(transform()->localScale(), sv::Vector3::zero(), duration,
                            [this](sv::Vector3 s) { transform()->SetLocalScale(s); });
    tweens->SetEase(tweenScale, sv::Ease::InCubic);
    // The object has to stay on until the shrink ends, or the animation would not be seen.
    tweens->OnComplete(tweenScale, [this] { gameObject()->SetActive(false); });
    tweens->SetLink(tweenScale, gameObject()->Id().Key());
}

void OnScreenUI::RotateToCamera(sv::Quaternion rotation) {
    transform()->SetPositionAndRotation(HoverAbove(), rotation);
}

// _hoverable is not cleared when its target dies, so the handle decides whether the pointer may be
// used.
IHoverable* HoverableUI::Hoverable() const {
    return _hoverableObject ? _hoverable : nullptr;
}

sv::Vector3 HoverableUI::HoverAbove() const {
    IHoverable* target = Hoverable();
    if (!target) return sv::Vector3::zero();
    // The offset is in the target's local space and so turns and scales with it.
    const sv::Transform* t = target->GetTransform();
    return t ? t->TransformPoint(target->UIOffset()) : sv::Vector3::zero();
}

void HoverableUI::SetHoverAbove(IHoverable* hoverable) {
    Deactivate(0);
    _hoverable = hoverable;
    const sv::Transform* t = hoverable ? hoverable->GetTransform() : nullptr;
    _hoverableObject = t ? t->gameObject() : nullptr;
    // Comes last because HoverAbove reads both fields set above. A target without a transform
    // counts as none.
    transform()->SetPosition(HoverAbove());
}

}  // namespace shopvale

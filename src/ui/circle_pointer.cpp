/*
 * Eases a world point toward the target, projects it through the camera and lays the mask over it
 * within the parent rectangle. Activate supplies the zoom by tweening _scaleTweened, and
 * LateUpdate divides that by the camera distance before writing the mask's scale and size. Only
 * the mask's object is switched on and off.
 */
#include "ui/circle_pointer.h"

#include "core/extensions.h"
#include "platform/engine.h"
#include "platform/render/camera.h"
#include "platform/time.h"
#include "platform/ui/screen_ui.h"
#include "platform/ui/ui_element.h"

namespace shopvale {

SV_REGISTER_COMPONENT(CirclePointer);

void CirclePointer::Reflect(sv::FieldTable<CirclePointer>& t) {
    t.Field("_parent", &CirclePointer::_parent);
    t.Field("_target", &CirclePointer::_target);
    t.Field("_mask", &CirclePointer::_mask);
    t.Field("_cam", &CirclePointer::_cam);
    t.Field("_duration", &CirclePointer::_duration);
    t.Field("_zoomedInFactor", &CirclePointer::_zoomedInFactor);
    t.Field("_zoomedOutFactor", &CirclePointer::_zoomedOutFactor);
    t.Field("_focusTime", &CirclePointer::_focusTime);
}

void CirclePointer::InitializeStartup() {
    Singleton<CirclePointer>::InitializeStartup();
    if (I() != this) return;
    // Read once, before LateUpdate overwrites the mask's size; taking it later would compound the
    // scale.
    if (_mask) _maskBaseSize = _mask->size();
    Activate(false);
}

void CirclePointer::OnDestroy() {
    if (sv::Engine* engine = sv::Engine::Current()) engine->tweens().Kill(tweenScale);
}

sv::GameObject* CirclePointer::MaskObject() const {
    return _mask ? _mask->gameObject() : nullptr;
}

void CirclePointer::SetFocusObject(IHoverable* hoverable) {
    if (hoverable) _target = hoverable->Center();
}

void CirclePointer::Activate(bool value) {
    if (value) {
        // A hide clears this only on completion, so the circle keeps following its target while it
        // widens.
        isActivated = true;
        if (sv::GameObject* mask = MaskObject()) mask->SetActive(true);
    }
    sv::Engine* engine = sv::Engine::Current();
    if (!engine) return;
    sv::TweenManager& tweens = engine->tweens();
    // Stops an unfinished hide from switching the mask off after a new show.
    tweens.Kill(tweenScale);
    const float goal = value ? _zoomedInFactor : _zoomedOutFactor;
    tweenScale = tweens.To(_scaleTweened, sv::Vector3::one() * goal, _duration,
                           [this](sv::Vector3 s) { _scaleTweened = s; });
    tweens.SetEase(tweenScale, value ? sv::Ease::OutQuad : sv::Ease::InQuad);
    tweens.SetLink(tweenScale, gameObject()->Id().Key());
    tweens.OnComplete(tweenScale, [this, value] {
        if (sv::GameObject* mask = MaskObject()) mask->SetActive(value);
        isActivated = value;
    });
}

void CirclePointer::LateUpdate() {
    if (!isActivated || !_parent || !_target || !_mask || !_cam) return;
    // The point is never snapped: a new target is approached from wherever the last one left it,
    // at first the world origin.
    _focusPoint = Vector3Extensions::LerpTo(_focusPoint, _target->position(),
                                            _focusTime * sv::Time::deltaTime());
    // Viewport point: 0..1 from the bottom-left corner, as the mask's anchoring expects.
    const sv::Vector3 screen = _cam->WorldToScreenPoint(_focusPoint);
    const float w = float(_cam->pixelWidth()), h = float(_cam->pixelHeight());
    // On a 1280x720 camera, screen point (960, 180) gives (0.75, 0.75). A camera without pixels
    // falls back to the centre.
    const sv::Vector2 v{w > 0 ? screen.x / w : 0.5f, h > 0 ? 1 - screen.y / h : 0.5f};
    // The parent's size in layout pixels (a 720-high screen), y down on the screen.
    const sv::ScreenUi* ui = sv::ScreenUi::Current();
    const float toLayout = ui && ui->ScaleFactor() > 0 ? 1 / ui->ScaleFactor() : 1;
    const sv::UiRect parent = _parent->ScreenRect();
    const float pw = parent.width * toLayout, ph = parent.height * toLayout;
    _mask->SetAnchor(_parent->anchor());
    // Measured from the parent's centre with y flipped back: (0.75, 0.75) in a 1280x720 layout
    // parent adds (320, -180), right and up.
    _mask->SetOffset(_parent->offset() + sv::Vector2{(v.x - 0.5f) * pw, -(v.y - 0.5f) * ph});
    const float distance = (_focusPoint - _cam->transform()->position()).Magnitude();
    // A zoom of 10 seen from 20 units away gives 0.5. The guard avoids dividing by zero when the
    // point is at the camera.
    const sv::Vector3 scale = distance > 1e-4f ? _scaleTweened * (1 / distance) : _scaleTweened;
    _mask->transform()->SetLocalScale(scale);
    _mask->SetSize(_maskBaseSize * scale.x);
}

}  // namespace shopvale

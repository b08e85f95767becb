// World labels: the small markers that float above shelves, locked objects and customers.
//
//   OnScreenUI    base of every label (the economy's MoneyNotification too):
//                 hidden at scale zero, shown at DefaultScale() = (1, 1, 1) / 1000 x the scale
//                 multiplier (0.014 with the default 14), switching with a scale tween
//   HoverableUI   a label that hangs over an IHoverable: its point is the target's transform
//                 applied to the target's UIOffset
//
//   Activate(d)    object on, isActivated, kill the running scale tween, scale from where it is to
//                  DefaultScale() over d (OutCubic), then ActivatePlus()
//   Deactivate(d)  not isActivated; d = 0: scale zero at once (the object stays on and a running
//                  tween is left alone); otherwise kill the tween, scale to zero over d (InCubic)
//                  and switch the object off when that completes
//   pool take      OnSpawn = Deactivate(0)       pool return   OnDespawn (nothing in the base)
//   RotateToCamera world position = HoverAbove(), world rotation = the camera's
//
// The labels are not ticked by the scene: HoverUIManager decides each frame which are shown and
// calls RotateToCamera and UpdateVisuals on those. What a label shows is made of the screen UI's
// elements (UiText, UiImage) on its object and children, in world space; scaling the label
// scales them on screen. Scale tweens run in tween time (real speed while the game is paused)
// and die with the label's object.
//
// The target of a HoverableUI is watched through its object's handle: once that object is gone
// the label behaves as one without a target (it sits at the origin).
#pragma once

#include "core/interfaces.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/tween.h"

namespace shopvale {

class OnScreenUI : public sv::Component {
public:
    static constexpr float kDefaultScaleMultiplier = 14;

    template <class T>
    static void ReflectOnScreenUI(sv::FieldTable<T>& t) {
        t.Field("_scaleMultiplier", &OnScreenUI::_scaleMultiplier);
    }

    uint8_t Ticks() const override { return 0; }
    void OnTakenFromPool() override { OnSpawn(); }
    void OnReturnedToPool() override { OnDespawn(); }
    void OnDestroy() override;

    // --- Virtual operations, in slot order -----------------------------------------------------
    // Pool take: Deactivate(0), so a reused label starts hidden.
    virtual void OnSpawn() { Deactivate(0); }
    // Pool return. Base: nothing.
    virtual void OnDespawn() {}
    // Runs right after a show has started.
    virtual void ActivatePlus() = 0;
    // The world point the label sits at. Base: the origin.
    virtual sv::Vector3 HoverAbove() const { return sv::Vector3::zero(); }
    // Per-frame refresh while shown. Base: nothing.
    virtual void UpdateVisuals() {}

    sv::Vector3 DefaultScale() const;
    void Activate(float duration);
    void Deactivate(float duration);
    void RotateToCamera(sv::Quaternion rotation);

    bool IsActivated() const { return isActivated; }
    float ScaleMultiplier() const { return _scaleMultiplier; }
    // The scale tween is running.
    bool Tweening() const;

protected:
    sv::TweenHandle tweenScale{};
    bool isActivated = false;
    float _scaleMultiplier = kDefaultScaleMultiplier;
};

class HoverableUI : public OnScreenUI {
public:
    // Base: nothing.
    void ActivatePlus() override {}
    // The target's transform applied to its UIOffset; the origin without a (live) target.
    sv::Vector3 HoverAbove() const override;

    // Deactivate(0), take the target, move to its point. The visibility pass shows it later.
    void SetHoverAbove(IHoverable* hoverable);

    // The target while its object lives, else nullptr.
    IHoverable* Hoverable() const;

protected:
    IHoverable* _hoverable = nullptr;
    sv::Handle<sv::GameObject> _hoverableObject;
};

}  // namespace shopvale

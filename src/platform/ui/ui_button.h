// UiButton and UiEventTrigger: what the pointer (mouse, touch, or a test's scripted pointer) does
// on the screen UI.
//
// A press goes to the topmost element under the pointer that is a raycast target and visible
// (screen_ui.h). Then:
//   * every UiEventTrigger on that element's object hears onPointerDown — whether or not a button
//     there is interactable (a hold-to-pay bound to pointer down/up works on its own);
//   * on release, the same triggers hear onPointerUp, wherever the pointer is by then;
//   * a UiButton there clicks (onClick) when the release is over the same button and the button
//     is interactable and still enabled at that moment. A press that starts on a button that is
//     not interactable still counts if the button became interactable before the release.
// Buttons draw as a (rounded) rectangle in their colour, darker while pressed, greyed while not
// interactable; put a UiText child on top for the caption.
#pragma once

#include "platform/event.h"
#include "platform/ui/ui_element.h"

namespace sv {

class UiButton : public UiElement {
    SV_COMPONENT(UiButton)
public:
    static void Reflect(FieldTable<UiButton>& t) {
        ReflectElement(t);
        t.Field("interactable", &UiButton::interactable_);
        t.Field("rounding", &UiButton::rounding_);
    }

    Kind kind() const override { return Kind::Button; }
    void OnDisable() override;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool value) { interactable_ = value; }
    // Held down by the pointer right now.
    bool pressed() const { return pressed_; }
    float rounding() const { return rounding_; }
    void SetRounding(float r) { rounding_ = r < 0 ? 0 : r; }

    Event<> onClick;
    // A press released over the button while it is not interactable (a "no" the player should
    // feel: a shake, a sound).
    Event<> onRefused;

private:
    friend class ScreenUi;
    bool interactable_ = true;
    bool pressed_ = false;
    float rounding_ = 8;
};

class UiEventTrigger : public Component {
    SV_COMPONENT(UiEventTrigger)
public:
    uint8_t Ticks() const override { return 0; }
    Event<> onPointerDown;
    Event<> onPointerUp;
};

}  // namespace sv

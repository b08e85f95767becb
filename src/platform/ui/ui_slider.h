// UiSlider: the drawn, draggable face of a Slider (slider.h) on the same object — the settings
// panel's volume bars. It draws a rounded track across its rect, the part up to the value in
// `fillColor`, and a round handle at the value.
//
// The pointer reaches it the way it reaches buttons (screen_ui.h): mouse, touch or a test's
// scripted pointer. A press on the rect jumps the value to the pointer's place along the track,
// each drag while held follows it, and the release sets it a last time; every change goes through
// Slider::SetValue, so the listeners hear what the player did. A slider that is not interactable
// ignores the pointer and draws greyed.
//
// Geometry: the handle is a disc as tall as the rect; its centre travels between the rect's ends
// inset by its radius, so the handle never leaves the rect. The track is a third of the height.
#pragma once

#include "platform/ui/slider.h"
#include "platform/ui/ui_element.h"

namespace sv {

class UiSlider : public UiElement {
    SV_COMPONENT(UiSlider)
public:
    static void Reflect(FieldTable<UiSlider>& t) {
        ReflectElement(t);
        t.Field("fillColor", &UiSlider::fillColor_);
        t.Field("handleColor", &UiSlider::handleColor_);
        t.Field("interactable", &UiSlider::interactable_);
    }

    Kind kind() const override { return Kind::Slider; }
    void OnDisable() override;

    // The value model on the same object, or nullptr (then the control draws empty and ignores
    // the pointer).
    Slider* model() const { return GetComponent<Slider>(); }

    Color fillColor() const { return fillColor_; }
    void SetFillColor(Color c) { fillColor_ = c; }
    Color handleColor() const { return handleColor_; }
    void SetHandleColor(Color c) { handleColor_ = c; }
    bool interactable() const { return interactable_; }
    void SetInteractable(bool value) { interactable_ = value; }
    // Held by the pointer right now.
    bool dragging() const { return dragging_; }

    // --- Geometry, from the last layout (screen pixels) -----------------------------------------
    float HandleRadius() const { return ScreenRect().height * 0.5f; }
    // The handle's centre for a share of the range (0..1).
    Vector2 HandlePoint(float normalized) const;
    // The share of the range (0..1) for a pointer at `screen`.
    float NormalizedAt(Vector2 screen) const;

private:
    friend class ScreenUi;
    // The pointer's path (ScreenUi): press, drag, release.
    void PointerPressed(Vector2 screen);
    void PointerDragged(Vector2 screen);
    void PointerReleased(Vector2 screen);
    void MoveTo(Vector2 screen);

    Color fillColor_{0.30f, 0.82f, 0.35f, 1};
    Color handleColor_ = Color::white();
    bool interactable_ = true;
    bool dragging_ = false;
};

}  // namespace sv

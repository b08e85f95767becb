// UiImage: a coloured shape of the screen UI — a rectangle, a disc, or the coin — that may be
// partly filled: radially (a clock hand sweeping clockwise from twelve o'clock, for timers) or
// horizontally (from the left, for bars). Fill amount 0 draws nothing, 1 the whole shape.
#pragma once

#include "platform/ui/ui_element.h"

namespace sv {

enum class ImageShape : uint8_t { Rect = 0, Circle = 1, Coin = 2, Ring = 3 };
enum class FillMethod : uint8_t { None = 0, Radial360 = 1, Horizontal = 2 };

class UiImage : public UiElement {
    SV_COMPONENT(UiImage)
public:
    static void Reflect(FieldTable<UiImage>& t) {
        ReflectElement(t);
        t.Enum("shape", &UiImage::shape_, {"Rect", "Circle", "Coin", "Ring"});
        t.Enum("fillMethod", &UiImage::fillMethod_, {"None", "Radial360", "Horizontal"});
        t.Field("fillAmount", &UiImage::fillAmount_);
        t.Field("rounding", &UiImage::rounding_);
    }

    UiImage() { SetRaycastTarget(false); }
    Kind kind() const override { return Kind::Image; }

    ImageShape shape() const { return shape_; }
    void SetShape(ImageShape s) { shape_ = s; }
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) { fillMethod_ = m; }
    // 0..1 (clamped; a non-number leaves it unchanged).
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float v);
    // Corner radius of a Rect, in the element's units.
    float rounding() const { return rounding_; }
    void SetRounding(float r) { rounding_ = r < 0 ? 0 : r; }

private:
    ImageShape shape_ = ImageShape::Rect;
    FillMethod fillMethod_ = FillMethod::None;
    float fillAmount_ = 1;
    float rounding_ = 0;
};

}  // namespace sv

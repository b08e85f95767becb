// UiElement: one piece of the screen UI — a text, an image, a button or a slider — either fixed
// to the screen (the HUD, panels) or hanging in the 3D world (labels over shelves and customers).
//
// Where it goes:
//   Screen  anchor (0..1 of the screen, (0, 0) top-left) + offset (pixels, y down); the rect of
//           `size` pixels sits on that point at its pivot (0..1 of the rect, (0.5, 0.5) centre).
//           Pixel values are for a screen whose short side is 720 pixels and scale with it.
//   World   the object's world position, projected by the main camera, is the pivot point;
//           `size` is in canvas units, and one canvas unit is the object's world scale (y) in
//           world units, so a label whose scale tweens to zero shrinks away on screen too.
//           Behind the camera (or nearer than its near plane) the element is not visible.
//
// The ScreenUi system (screen_ui.h) lays every enabled element out once per frame after the
// cameras moved, and the answers stay until the next layout: ScreenRect(), ScreenPosition(),
// Depth(), PixelsPerUnit(), VisibleOnScreen(). Headless runs get the same answers (1280 x 720)
// and nothing is drawn; the window draws them with ImGui over the store.
//
// Visible on screen = enabled on an active object, alpha > 0, a non-zero size on screen, in front
// of the camera (world) and overlapping the screen rectangle.
//
// UiGroup on an ancestor (or the element's own object) makes the elements under it one label:
// its alpha multiplies theirs (fade a whole label with one tween), and in world space they are
// drawn at the group's depth, keeping their own order among themselves. An element finds its
// group when it is enabled.
#pragma once

#include <cstdint>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace sv {

class ScreenUi;

enum class UiSpace : uint8_t { Screen = 0, World = 1 };

// Axis-aligned screen rectangle in pixels, top-left origin.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vector2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

// Groups the elements under it into one label (see above).
class UiGroup : public Component {
    SV_COMPONENT(UiGroup)
public:
    static void Reflect(FieldTable<UiGroup>& t) { t.Field("alpha", &UiGroup::alpha_); }
    uint8_t Ticks() const override { return 0; }
    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a < 0 ? 0 : (a > 1 ? 1 : a); }

private:
    float alpha_ = 1;
};

class UiElement : public Component {
public:
    // Fields every element has; subclasses call this first in their own Reflect.
    template <class T>
    static void ReflectElement(FieldTable<T>& t) {
        t.Enum("space", &UiElement::space_, {"Screen", "World"});
        t.Field("anchor", &UiElement::anchor_);
        t.Field("pivot", &UiElement::pivot_);
        t.Field("offset", &UiElement::offset_);
        t.Field("size", &UiElement::size_);
        t.Field("color", &UiElement::color_);
        t.Field("alpha", &UiElement::alpha_);
        t.Field("order", &UiElement::order_);
        t.Field("raycastTarget", &UiElement::raycastTarget_);
    }

    ~UiElement() override;
    void OnEnable() override;
    void OnDisable() override;
    uint8_t Ticks() const override { return 0; }

    enum class Kind : uint8_t { Text, Image, Button, Slider };
    virtual Kind kind() const = 0;

    // --- Layout settings ---------------------------------------------------------------------
    UiSpace space() const { return space_; }
    void SetSpace(UiSpace s) { space_ = s; }
    Vector2 anchor() const { return anchor_; }
    void SetAnchor(Vector2 a) { anchor_ = a; }
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 p) { pivot_ = p; }
    Vector2 offset() const { return offset_; }
    void SetOffset(Vector2 o) { offset_ = o; }
    Vector2 size() const { return size_; }
    void SetSize(Vector2 s) { size_ = s; }
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    // 0..1, multiplies the colour's alpha (a fade tween drives it).
    float alpha() const { return alpha_; }
    // alpha x the group's alpha.
    float EffectiveAlpha() const;
    UiGroup* group() const { return group_.Get(); }
    void SetAlpha(float a) { alpha_ = a < 0 ? 0 : (a > 1 ? 1 : a); }
    // Higher draws later (on top) and is hit first; screen elements are always over world ones.
    int order() const { return order_; }
    void SetOrder(int o) { order_ = o; }
    // Takes part in pointer hit tests.
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on) { raycastTarget_ = on; }

    // --- Layout answers (from the last layout) -----------------------------------------------
    UiRect ScreenRect() const { return rect_; }
    // The pivot point on screen, pixels.
    Vector2 ScreenPosition() const { return position_; }
    // Metres in front of the camera (world elements; 0 for screen ones).
    float Depth() const { return depth_; }
    // Screen pixels per unit of size (the screen scale, or the projected canvas unit).
    float PixelsPerUnit() const { return pixelsPerUnit_; }
    bool VisibleOnScreen() const { return visible_; }
    // Registration order with the UI (ties in draw order go to the later one).
    uint32_t serial() const { return serial_; }

private:
    friend class ScreenUi;

    UiSpace space_ = UiSpace::Screen;
    Vector2 anchor_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 offset_{0, 0};
    Vector2 size_{100, 40};
    Color color_ = Color::white();
    float alpha_ = 1;
    int order_ = 0;
    bool raycastTarget_ = true;

    UiRect rect_{};
    Vector2 position_{};
    float depth_ = 0;
    float sortDepth_ = 0;  // depth of the label this element belongs to
    float pixelsPerUnit_ = 0;
    bool visible_ = false;

    Handle<UiGroup> group_;
    ScreenUi* ui_ = nullptr;
    int32_t slot_ = -1;
    uint32_t serial_ = 0;
};

}  // namespace sv

// The window side of the screen UI: drawing the laid-out elements with ImGui and reading the mouse.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/render/render_world.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/screen_ui.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_text.h"

namespace sv {

namespace {

// ImGui draws in window coordinates; the layout is in drawable pixels.
float g_pixelToImGui = 1;

// Converts positions only; radii, font sizes, rounding and line widths must be multiplied by the
// factor where they are used. At a framebuffer scale of 2 the factor is 0.5, so pixel 200 becomes
// 100.
ImVec2 P(float x, float y) {
    return ImVec2(x * g_pixelToImGui, y * g_pixelToImGui);
}

ImU32 ToU32(Color c, float alpha) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, mathf::Clamp01(c.a * alpha)));
}

// Alpha is left alone, so a darkened control does not also turn more transparent.
Color Scaled(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// The coin of "<sprite=0>": a filled yellow disc with a darker rim.
void DrawCoin(ImDrawList* dl, float cx, float cy, float radius, float alpha) {
    if (radius <= 0) return;
    const float r = radius * g_pixelToImGui;
    const ImVec2 c = P(cx, cy);
    dl->AddCircleFilled(c, r, ToU32({0.70f, 0.42f, 0.04f, 1}, alpha), 24);
    dl->AddCircleFilled(c, r * 0.80f, ToU32({1.00f, 0.80f, 0.12f, 1}, alpha), 24);
    dl->AddCircle(c, r * 0.55f, ToU32({0.86f, 0.60f, 0.06f, 1}, alpha), 20,
                  std::max(1.0f, r * 0.10f));
}

// A disc filled clockwise from twelve o'clock, in pieces of at most a quarter turn so every
// piece is convex.
void DrawRadial(ImDrawList* dl, float cx, float cy, float radius, float fill, ImU32 col) {
    if (fill <= 0 || radius <= 0) return;
    if (fill >= 1) {
        dl->AddCircleFilled(P(cx, cy), radius * g_pixelToImGui, col, 40);
        return;
    }
    // Angle 0 points right and y grows downward, so minus a quarter turn is the top and rising
    // angles run clockwise.
    const float start = -mathf::kPi * 0.5f;
    const float end = start + fill * 2 * mathf::kPi;
    // A fill of 0.6 spans 216 degrees and is drawn as pieces of 90, 90 and 36.
    for (float a0 = start; a0 < end; a0 += mathf::kPi * 0.5f) {
        const float a1 = std::min(end, a0 + mathf::kPi * 0.5f);
        dl->PathLineTo(P(cx, cy));
        dl->PathArcTo(P(cx, cy), radius * g_pixelToImGui, a0, a1, 12);
        // Filling also clears the path, which is why each piece adds the centre again.
        dl->PathFillConvex(col);
    }
}

// Wider than the coin's diameter of 0.84, which leaves a gap on both sides: at 20 pixels the coin
// is 16.8 wide in an advance of 21.
constexpr float kSpriteAdvance = 1.05f;  // of the font size
constexpr float kSpriteRadius = 0.42f;

// Width in layout pixels, before the ImGui factor. It must add up the same advances as DrawText,
// or centred and right-aligned text would land off its place.
float MeasureRich(const ImFont* font, float px, std::string_view s) {
    float w = 0;
    ForEachRichRun(s, [&](const RichRun& r) {
        if (r.kind == RichRun::Kind::Text) {
            w +=
                font->CalcTextSizeA(px, FLT_MAX, 0, r.text.data(), r.text.data() + r.text.size()).x;
        } else if (r.sprite == kCoinSprite) {
            w += px * kSpriteAdvance;
        }
    });
    return w;
}

// A line wider than its rect shrinks until it fits, down to this share of its size.
constexpr float kSmallestFit = 0.4f;

float FitPixels(const ImFont* font, const UiText& t) {
    const float px = t.fontSize() * t.PixelsPerUnit();
    if (px < 1 || t.text().empty()) return px;
    const float width = MeasureRich(font, px, t.text());
    const float room = t.ScreenRect().width;
    if (!(width > room) || !(room > 0)) return px;
    return px * std::max(kSmallestFit, room / width);
}

void DrawText(ImDrawList* dl, const UiText& t) {
    ImFont* font = ImGui::GetFont();
    const float px = FitPixels(font, t);
    if (px < 1 || t.text().empty()) return;
    const UiRect r = t.ScreenRect();
    const float width = MeasureRich(font, px, t.text());
    float x = r.x;
    if (t.alignment() == TextAlign::Center) x = r.x + (r.width - width) * 0.5f;
    if (t.alignment() == TextAlign::Right) x = r.x + r.width - width;
    const float y = r.y + (r.height - px) * 0.5f;
    const float alpha = t.EffectiveAlpha();
    const ImU32 col = ToU32(t.color(), alpha);
    const ImU32 shadow = ToU32({0, 0, 0, 0.65f * t.color().a}, alpha);
    const float shadowOffset = std::max(1.0f, px * 0.06f);
    ForEachRichRun(t.text(), [&](const RichRun& run) {
        if (run.kind == RichRun::Kind::Text) {
            const char* b = run.text.data();
            const char* e = b + run.text.size();
            if (t.shadow())
                dl->AddText(font, px * g_pixelToImGui, P(x + shadowOffset, y + shadowOffset),
                            shadow, b, e);
            dl->AddText(font, px * g_pixelToImGui, P(x, y), col, b, e);
            x += font->CalcTextSizeA(px, FLT_MAX, 0, b, e).x;
        } else if (run.sprite == kCoinSprite) {
            DrawCoin(dl, x + px * kSpriteAdvance * 0.5f, y + px * 0.5f, px * kSpriteRadius, alpha);
            x += px * kSpriteAdvance;
        }
    });
}

void DrawImage(ImDrawList* dl, const UiImage& img) {
    const UiRect r = img.ScreenRect();
    const float alpha = img.EffectiveAlpha();
    const ImU32 col = ToU32(img.color(), alpha);
    // Without a fill method the fill amount is ignored and the shape is drawn whole.
    const float fill = img.fillMethod() == FillMethod::None ? 1.0f : img.fillAmount();
    if (fill <= 0) return;
    const float cx = r.x + r.width * 0.5f, cy = r.y + r.height * 0.5f;
    // Round shapes fit the shorter side: a 60 x 40 rect gives a radius of 20.
    const float radius = std::min(r.width, r.height) * 0.5f;
    switch (img.shape()) {
        case ImageShape::Coin:
            DrawCoin(dl, cx, cy, radius, alpha);
            return;
        case ImageShape::Circle:
            if (img.fillMethod() == FillMethod::Radial360) {
                DrawRadial(dl, cx, cy, radius, fill, col);
                return;
            }
            dl->AddCircleFilled(P(cx, cy), radius * g_pixelToImGui, col, 40);
            return;
        case ImageShape::Ring:
            // The stroke is centred on its radius, so 0.9 with a width of 0.2 covers 0.8 to 1.0
            // and the outer edge just reaches the rect, as long as the one-unit minimum width does
            // not apply.
            dl->AddCircle(P(cx, cy), radius * 0.9f * g_pixelToImGui, col, 40,
                          std::max(1.0f, radius * 0.2f * g_pixelToImGui));
            return;
        case ImageShape::Rect: {
            float w = r.width;
            // The left edge stays put and the right one moves: 200 pixels at a fill of 0.25 draws
            // 50.
            if (img.fillMethod() == FillMethod::Horizontal) w *= fill;
            if (img.fillMethod() == FillMethod::Radial360) {
                DrawRadial(dl, cx, cy, radius, fill, col);
                return;
            }
            dl->AddRectFilled(P(r.x, r.y), P(r.x + w, r.y + r.height), col,
                              img.rounding() * img.PixelsPerUnit() * g_pixelToImGui);
            return;
        }
    }
}

void DrawButton(ImDrawList* dl, const UiButton& b) {
    const UiRect r = b.ScreenRect();
    Color c = b.color();
    if (!b.interactable()) {
        const float grey = (c.r + c.g + c.b) / 3;
        c = {grey * 0.8f + 0.1f, grey * 0.8f + 0.1f, grey * 0.8f + 0.1f, c.a * 0.6f};
    } else if (b.pressed()) {
        c = Scaled(c, 0.75f);
    }
    const float rounding = b.rounding() * b.PixelsPerUnit() * g_pixelToImGui;
    const ImU32 shadow = ToU32({0, 0, 0, 0.25f}, b.EffectiveAlpha());
    const ImU32 face = ToU32(c, b.EffectiveAlpha());
    if ((face >> IM_COL32_A_SHIFT) == 0xFF) {
        // An opaque face hides all of its shadow but the rim below it: draw only that strip
        // (a grid of buttons would otherwise blend every button's area twice).
        const ImVec2 a = P(r.x, r.y), e = P(r.x + r.width, r.y + r.height);
        const float round = std::max(0.0f, std::min({rounding, (e.x - a.x) * 0.5f - 1.0f,
                                                     (e.y - a.y) * 0.5f - 1.0f}));
        dl->AddRectFilled(ImVec2(a.x, e.y - round), ImVec2(e.x, e.y + 3 * g_pixelToImGui), shadow,
                          round, ImDrawFlags_RoundCornersBottom);
    } else {
        dl->AddRectFilled(P(r.x, r.y + 3), P(r.x + r.width, r.y + r.height + 3), shadow, rounding);
    }
    dl->AddRectFilled(P(r.x, r.y), P(r.x + r.width, r.y + r.height), face, rounding);
}

// Track, the filled part up to the value, and the handle with a soft shadow.
void DrawSlider(ImDrawList* dl, const UiSlider& s) {
    const UiRect r = s.ScreenRect();
    const float alpha = s.EffectiveAlpha();
    const Slider* model = s.model();
    const float t = model ? model->normalizedValue() : 0.0f;
    const float radius = s.HandleRadius();
    // The track is a third of the rect's height: 36 pixels give a half height of 6.
    const float trackHalf = r.height / 6;
    const float cy = r.y + r.height * 0.5f;
    // The track is inset by the handle radius; the rounded caps then reach trackHalf beyond these
    // points.
    const float left = r.x + radius, right = r.x + r.width - radius;
    const Vector2 handle = s.HandlePoint(t);
    Color fill = s.fillColor();
    Color knob = s.handleColor();
    if (!s.interactable()) {
        const float grey = (fill.r + fill.g + fill.b) / 3;
        fill = {grey, grey, grey, fill.a * 0.6f};
        knob = Scaled(knob, 0.7f);
    } else if (s.dragging()) {
        knob = Scaled(knob, 0.85f);
    }
    const float rounding = trackHalf * g_pixelToImGui;
    dl->AddRectFilled(P(left - trackHalf, cy - trackHalf), P(right + trackHalf, cy + trackHalf),
                      ToU32(s.color(), alpha), rounding);
    if (model)
        dl->AddRectFilled(P(left - trackHalf, cy - trackHalf), P(handle.x, cy + trackHalf),
                          ToU32(fill, alpha), rounding);
    // With no model there is no value to show, so the bare track is all that is drawn.
    if (!model) return;
    dl->AddCircleFilled(P(handle.x, handle.y + 2), radius * 0.92f * g_pixelToImGui,
                        ToU32({0, 0, 0, 0.3f}, alpha), 28);
    dl->AddCircleFilled(P(handle.x, handle.y), radius * 0.9f * g_pixelToImGui, ToU32(knob, alpha),
                        28);
    dl->AddCircle(P(handle.x, handle.y), radius * 0.9f * g_pixelToImGui, ToU32(fill, alpha), 28,
                  std::max(1.0f, radius * 0.12f * g_pixelToImGui));
}

}  // namespace

TextFit MeasureDrawnText(const UiText& t) {
    const ImFont* font = ImGui::GetFont();
    const float px = FitPixels(font, t);
    return {px, px >= 1 ? MeasureRich(font, px, t.text()) : 0.0f};
}

// The casts are unchecked, so kind() must match the element's real class.
void ScreenUi::DrawElement(UiElement& e) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    switch (e.kind()) {
        case UiElement::Kind::Text:
            DrawText(dl, static_cast<const UiText&>(e));
            break;
        case UiElement::Kind::Image:
            DrawImage(dl, static_cast<const UiImage&>(e));
            break;
        case UiElement::Kind::Button:
            DrawButton(dl, static_cast<const UiButton&>(e));
            break;
        case UiElement::Kind::Slider:
            DrawSlider(dl, static_cast<const UiSlider&>(e));
            break;
    }
}

// Compares the button with its last known state: a change queues a press or release, while a held
// button that moved only records a drag target.
void ScreenUi::ReadMouse() {
    const ImGuiIO& io = ImGui::GetIO();
    const bool down = io.MouseDown[0];
    // ImGui reports the mouse in its own units; this undoes g_pixelToImGui, so 100 becomes pixel
    // 200 at a scale of 2.
    const float toPixels = io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f;
    const Vector2 at{io.MousePos.x * toPixels, io.MousePos.y * toPixels};
    if (down == mouseWasDown_) {
        // Held and moved: the pressed slider follows at the next BeforeUpdate.
        if (down && (at.x != mouseAt_.x || at.y != mouseAt_.y)) {
            mouseAt_ = at;
            // Overwritten by later moves, so the next BeforeUpdate sees just the newest position.
            dragTo_ = at;
            dragPending_ = true;
        }
        return;
    }
    // A press that ImGui's own windows take (the status panel) is not the game's; its release is.
    if (down && io.WantCaptureMouse) return;
    // A press refused above leaves this false, so letting go of it counts as no change and queues
    // nothing.
    mouseWasDown_ = down;
    mouseAt_ = at;
    if (queuedCount_ >= kMaxQueuedPointerEvents) return;
    queued_[queuedCount_++] = {at, down};
}

// The viewport size is set before Layout because Layout reads it back from the render world; the
// layout made in LateStep may have been for another size.
void ScreenUi::Draw(int width, int height) {
    if (RenderWorld* world = RenderWorld::Current())
        world->SetViewportSize(std::max(1, width), std::max(1, height));
    Layout();
    // Layout only refreshes the sort keys. The loop below reads drawList_ directly, so without
    // this call it would use an outdated order and miss new elements.
    SortDrawList();
    const ImGuiIO& io = ImGui::GetIO();
    // Set before any element is drawn, since the drawing helpers all convert with it.
    g_pixelToImGui = io.DisplayFramebufferScale.x > 0 ? 1.0f / io.DisplayFramebufferScale.x : 1.0f;
    for (UiElement* e : drawList_)
        if (e->visible_) DrawElement(*e);
    // Only records input; listeners run at BeforeUpdate, so they cannot change the draw list
    // during the loop above.
    ReadMouse();
}

}  // namespace sv

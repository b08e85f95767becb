// ScreenUi: the engine system behind every UiText, UiImage and UiButton (ui_element.h).
//
// Each frame, in LateStep (after the render world moved the cameras):
//   1. layout: every enabled element gets its screen rect, depth and visibility — screen
//      elements from their anchors, world elements projected by the main camera;
//   2. draw order: world elements first, far to near (the elements of one UiGroup share the
//      group's depth and keep their own order), then screen elements; within that by `order`,
//      then by when they were enabled. The layout only notes each element's sort key; the list
//      is sorted when someone reads it (DrawList, HitTest, Draw), and only when the keys are out
//      of order, so a headless frame or a still camera costs no sort.
// Headless, that is all: tests ask the elements where they are and whether they show. The
// window calls Draw(width, height) inside its ImGui frame, after the store is drawn; it draws
// the visible elements on ImGui's background list (under ImGui's own windows such as the status
// panel) and reads the mouse, whose presses reach the game at the next frame's BeforeUpdate.
//
// Pointer: PointerDown/PointerUp (and Click = both) at a screen point in pixels; tests may call
// them directly between frames. The window's mouse and the scripted device's pointer (tests, the
// autopilot) are queued and delivered at the next BeforeUpdate, in that order. See ui_button.h
// for what a press does. PointerMove while a press is held drags the slider that was pressed
// (ui_slider.h); the window's mouse drag is delivered after the queued presses. Hit tests use the
// last layout, refreshed first.
//
// Sizes: screen-space pixel values are for a screen whose short side is kReferenceHeight pixels
// and scale with the real short side (ScaleFactor()). Nothing is allocated in a steady-state frame: the element and
// draw lists keep their capacity and sorting works in place.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/engine.h"
#include "platform/input/input_device.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render/geometry.h"
#include "platform/ui/ui_element.h"

namespace sv {

class Camera;
class UiText;

// How the window draws a text: its font size and line width in pixels, after a line too wide
// for its rect was shrunk to fit. Needs the window's ImGui context (after a Draw).
struct TextFit {
    float fontPixels = 0;
    float width = 0;
};
TextFit MeasureDrawnText(const UiText& t);

class ScreenUi : public EngineSystem {
public:
    static constexpr float kReferenceHeight = 720;
    static constexpr size_t kInitialCapacity = 1024;

    ScreenUi();
    ~ScreenUi() override;
    ScreenUi(const ScreenUi&) = delete;
    ScreenUi& operator=(const ScreenUi&) = delete;

    // The most recently made system still alive, or nullptr.
    static ScreenUi* Current();

    // --- Frame -----------------------------------------------------------------------------------
    void BeforeUpdate() override;  // delivers the window's queued pointer presses
    void LateStep() override { Layout(); }
    void OnSceneUnloading(Scene& scene) override;

    // Lays every element out now (LateStep does this each frame).
    void Layout();
    // The screen the layout is for, pixels (the render world's viewport; 1280 x 720 headless).
    int ScreenWidth() const { return width_; }
    int ScreenHeight() const { return height_; }
    // Canvas units grow with the screen's short side, so a portrait phone's canvas is as wide as
    // a landscape screen's is high (720 units) and never narrower.
    float ScaleFactor() const { return float(std::min(width_, height_)) / kReferenceHeight; }

    // --- Pointer
    // -----------------------------------------------------------------------------------
    void PointerDown(Vector2 screen);
    // The held pointer moved to `screen` (nothing happens while no press is held).
    void PointerMove(Vector2 screen);
    void PointerUp(Vector2 screen);
    void Click(Vector2 screen) {
        PointerDown(screen);
        PointerUp(screen);
    }
    // The topmost visible raycast target under the point, or nullptr.
    UiElement* HitTest(Vector2 screen);
    bool PointerHeld() const { return held_; }

    // --- Window
    // ------------------------------------------------------------------------------------ Draws
    // the visible elements; call between Window::BeginFrame and EndFrame.
    void Draw(int width, int height);

    // --- World labels
    // ---------------------------------------------------------------------------- A world
    // element's size follows its distance only between these depths (metres): nearer it stops
    // growing, farther it stops shrinking, so labels stay readable and never fill the screen.
    // Its place on screen is always the true projection. Default: no limits.
    void SetWorldLabelDepthRange(float nearDepth, float farDepth);
    // Labels (the elements of one UiGroup) that would overlap on screen are moved apart: the
    // nearest keeps its place, a farther one moves up above the ones it would cover.
    void SetSeparateWorldLabels(bool on) { separateLabels_ = on; }

    // --- Queries
    // -----------------------------------------------------------------------------------
    size_t ElementCount() const { return elements_.size(); }
    // Back to front, as of the last layout.
    const std::vector<UiElement*>& DrawList() const {
        SortDrawList();
        return drawList_;
    }

    // --- Element use
    // ---------------------------------------------------------------------------------
    void Add(UiElement& e);
    void Remove(UiElement& e);

private:
    // The scripted pointer's events are taken straight into the queue (input_device.h).
    using PointerEvent = ScriptedInputDevice::PointerEvent;
    static constexpr int kMaxQueuedPointerEvents = 8;
    // An element's place in the draw order, taken at layout.
    struct DrawKey {
        float depth;  // the label's depth for world elements (NaN counts as nearest), 0 on screen
        int order;
        uint32_t serial;
        bool world;
        UiElement* element;
    };
    static bool DrawsBefore(const DrawKey& a, const DrawKey& b) {
        if (a.world != b.world) return a.world;
        if (a.world && a.depth != b.depth) return a.depth > b.depth;  // far labels first
        if (a.order != b.order) return a.order < b.order;
        return a.serial < b.serial;
    }
    // Sorts the keys of the last layout if they are out of order and refreshes drawList_.
    void SortDrawList() const;

    void LayoutElement(UiElement& e, const Camera* camera, float fovScale);
    // The main camera's projection, taken once per layout: screen pixels and depth (metres).
    Vector3 Project(Vector3 world) const;
    void ReleasePress(UiElement* e);
    void DrawElement(UiElement& e);
    void ReadMouse();

    // One world label (a UiGroup's elements) on screen, for keeping labels apart.
    struct LabelBox {
        const UiGroup* group;
        UiRect rect;
        float depth;
        float shiftY;
    };
    void SeparateWorldLabels();

    Matrix4x4 view_{};
    float labelNearDepth_ = 0;
    float labelFarDepth_ = INFINITY;
    bool separateLabels_ = false;
    std::vector<LabelBox> labels_;
    Matrix4x4 viewProjection_{};

    std::vector<UiElement*> elements_;
    // The keys of the last layout, kept in the last draw order so a still scene is sorted already.
    mutable std::vector<DrawKey> keys_;
    mutable std::vector<UiElement*> drawList_;
    mutable bool sortPending_ = false;
    bool keysStale_ = true;  // an element was added: keys_ is rebuilt from elements_
    int width_ = 1280;
    int height_ = 720;
    uint32_t nextSerial_ = 1;

    Handle<UiElement> pressed_;
    bool held_ = false;
    PointerEvent queued_[kMaxQueuedPointerEvents];
    int queuedCount_ = 0;
    bool mouseWasDown_ = false;
    // Where the held mouse went since the last frame (one drag per frame is enough).
    Vector2 mouseAt_{};
    Vector2 dragTo_{};
    bool dragPending_ = false;
};

}  // namespace sv

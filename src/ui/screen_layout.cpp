#include "ui/screen_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/format.h"
#include "platform/time.h"
#include "platform/ui/screen_ui.h"

namespace shopvale {

SV_REGISTER_COMPONENT(PinToSafeArea);
SV_REGISTER_COMPONENT(GridLayoutOptimizer);
SV_REGISTER_COMPONENT(FPSDisplay);
SV_REGISTER_COMPONENT(Rotator);

// --- PinToSafeArea
// --------------------------------------------------------------------------------

void PinToSafeArea::Awake() {
    rectTransform = GetComponent<sv::UiElement>();
}

void PinToSafeArea::Update() {
    const sv::SafeAreaRect safe = sv::Screen::safeArea();
    // SetOffsets walks the children and moves them, so frames with unchanged inputs stop here.
    if (safe == lastSafeArea && _padding == _lastPadding && _bannerSize == _lastBannerSize) return;
    lastSafeArea = safe;
    _lastPadding = _padding;
    _lastBannerSize = _bannerSize;
    RefreshOffsets();
}

// With a 1080 x 1920 screen, a safe area at (0, 60) of 1080 x 1760, padding 10 and banner 50, left
// and right are 10, top is 10 + (1920 - 1820) = 110 and bottom is 10 + 60 + 50 = 120.
PinToSafeArea::Offsets PinToSafeArea::Compute(sv::SafeAreaRect safe, float W, float H,
                                              float padding, float bannerSize, Symmetry symmetry) {
    Offsets o;
    o.left = safe.x + padding;
    o.right = padding + (W - (safe.width + safe.x));
    o.top = padding + (H - (safe.height + safe.y));
    o.bottom = padding + safe.y + bannerSize;
    // Symmetry takes the larger margin for both sides, so neither side leaves the safe area. In
    // the example above, a vertical symmetry raises top from 110 to 120.
    if (symmetry == Symmetry::Horizontal || symmetry == Symmetry::Full)
        o.left = o.right = std::max(o.left, o.right);
    if (symmetry == Symmetry::Vectical || symmetry == Symmetry::Full)
        o.top = o.bottom = std::max(o.top, o.bottom);
    return o;
}

bool PinToSafeArea::UnderAnotherPin(const sv::UiElement* e) const {
    // A pinned panel inside a pinned screen places its own elements.
    for (const sv::Transform* t = e->transform(); t && t != transform(); t = t->parent())
        if (t->gameObject()->GetComponent<PinToSafeArea>()) return true;
    return false;
}

void PinToSafeArea::RefreshOffsets() {
    const Offsets o = Compute(lastSafeArea, float(sv::Screen::width()), float(sv::Screen::height()),
                              _padding, _bannerSize, _symmetry);
    SetOffsets(o.left, o.right, o.top, o.bottom);
}

void PinToSafeArea::SetOffsets(float left, float right, float top, float bottom) {
    ++refreshes_;
    const float W = float(std::max(1, sv::Screen::width()));
    const sv::Vector2 canvas = sv::CanvasSize();
    // Canvas units per pixel: from the full-screen canvas when there is one.
    const float s = fullScreenCanvas && fullScreenCanvas->size().x > 0
                        ? fullScreenCanvas->size().x / W
                        : canvas.x / W;
    offsetMin_ = {s * left, s * bottom};
    offsetMax_ = {-s * right, -s * top};
    if (!rectTransform) return;

    // The element stretches over the canvas inside the margins (top-left origin, y down).
    const sv::Vector2 topLeft{s * left, s * top};
    const sv::Vector2 size{std::max(0.0f, canvas.x - s * (left + right)),
                           std::max(0.0f, canvas.y - s * (top + bottom))};
    // Screen elements sit on their anchor point of the whole canvas. Under the pin each keeps its
    // place relative to its anchor point of the pinned rectangle instead: it is moved by how far
    // that point now lies from the canvas's, less how far it lay at the last placement (nothing
    // before the first), so a resized screen or a new safe area moves it once, never twice.
    const sv::Vector2 oldTopLeft = placed_ ? placedTopLeft_ : sv::Vector2{0, 0};
    const sv::Vector2 oldSize = placed_ ? placedSize_ : canvas;
    const sv::Vector2 oldCanvas = placed_ ? placedCanvas_ : canvas;
    thread_local std::vector<sv::UiElement*> elements;
    elements.clear();
    gameObject()->GetComponentsInChildren<sv::UiElement>(elements, true);
    for (sv::UiElement* e : elements) {
        if (e == rectTransform || UnderAnotherPin(e)) continue;
        const sv::Vector2 a = e->anchor();
        const sv::Vector2 now{topLeft.x + a.x * (size.x - canvas.x),
                              topLeft.y + a.y * (size.y - canvas.y)};
        const sv::Vector2 before{oldTopLeft.x + a.x * (oldSize.x - oldCanvas.x),
                                 oldTopLeft.y + a.y * (oldSize.y - oldCanvas.y)};
        e->SetOffset(e->offset() + (now - before));
    }
    rectTransform->SetAnchor({0, 0});
    rectTransform->SetPivot({0, 0});
    rectTransform->SetOffset(topLeft);
    rectTransform->SetSize(size);
    placedTopLeft_ = topLeft;
    placedSize_ = size;
    placedCanvas_ = canvas;
    placed_ = true;
}

// --- GridLayoutOptimizer
// --------------------------------------------------------------------------

int GridLayoutOptimizer::Columns(float rectWidth, float cellWidth, float spacingX) {
    const float step = cellWidth + spacingX;
    // The negated test also rejects NaN, and a width that is not finite has no valid conversion to
    // int.
    if (!(step > 0) || !std::isfinite(rectWidth)) return 0;
    // nearbyint rounds halves to even under the default rounding mode.
    return int(std::nearbyint(double(rectWidth) / double(step)));
}

void GridLayoutOptimizer::Start() {
    gridLayout = GetComponent<sv::UiGridLayout>();
    rect = GetComponent<sv::UiElement>();
    if (gridLayout) {
        // Taken once, before UpdateLayout changes the cells, so repeated resizing keeps the
        // original proportions.
        originalCellSize = {gridLayout->cellSize().x, gridLayout->cellSize().y, 0};
        originalPadding = gridLayout->spacing();
    }
}

void GridLayoutOptimizer::LateUpdate() {
    const int w = sv::Screen::width(), h = sv::Screen::height();
    // A grid pinned to the safe area also changes width when only the safe area changed.
    const float rectWidth = rect ? rect->size().x : 0;
    if (w == lastScreenSizeX && h == lastScreenSizeY && rectWidth == lastRectWidth_) return;
    lastScreenSizeX = w;
    lastScreenSizeY = h;
    lastRectWidth_ = rectWidth;
    UpdateLayout();
}

void GridLayoutOptimizer::UpdateLayout() {
    // The width test also covers a grid that was absent in Start, and protects the division by the
    // original width below.
    if (!gridLayout || !rect || !(originalCellSize.x > 0)) return;
    const float width = rect->size().x;
    const int columns = Columns(width, originalCellSize.x, originalPadding.x);
    // Too narrow for one column: no cell width exists; the grid keeps what it has.
    if (columns < 1) return;
    gridLayout->SetConstraint(sv::GridConstraint::FixedColumnCount);
    gridLayout->SetConstraintCount(columns);
    // Spacing is taken off for the gaps between columns and for both outer edges. Width 700, cells
    // of 150 x 180 and spacing 10 give 700 / 160 = 4.375, so 4 columns, (700 - 50) / 4 = 162.5
    // wide and 195 high.
    const float w = (width - originalPadding.x * float(columns + 1)) / float(columns);
    gridLayout->SetCellSize({w, w * originalCellSize.y / originalCellSize.x});
}

// --- FPSDisplay
// -----------------------------------------------------------------------------------

void FPSDisplay::Update() {
    const float dt = sv::Time::unscaledDeltaTime();
    if (!(dt > 0)) return;  // a frame of no time has no rate
    // The array is a ring in which the newest rate replaces the oldest.
    fpsArray[size_t(counter % kFrames)] = 1.0f / dt;
    float sum = 0;
    for (float f : fpsArray) sum += f;
    // Slots not yet filled count as zero, so the value climbs at first: 15 frames at 60 per second
    // give 30.
    const float average = sum / float(kFrames);
    _intFps = int(average);
    // The label is rewritten only when the whole number changes.
    if (_intFps != _lastFps) {
        _lastFps = _intFps;
        text_.assign("FPS ");
        char buf[64];
        text_.append(buf, sv::FormatN0To(buf, sizeof buf, double(average)));
        if (display_Text) display_Text->SetText(text_);
    }
    // The wrap is at a multiple of kFrames, so the slot order continues unbroken and the counter
    // cannot overflow.
    counter = (counter + 1) % (kFrames * 1000);
}

// --- Rotator
// --------------------------------------------------------------------------------------

void Rotator::Update() {
    // Scaling by the frame time keeps the turning speed independent of the frame rate.
    transform()->Rotate({0, rotationSpeed * sv::Time::deltaTime(), 0});
}

}  // namespace shopvale

/*
 * Places child objects in a grid by shifting element offsets, all in canvas units. LateUpdate
 * compares the child count and the grid's own corner with those of the last pass, and calls
 * Arrange when either differs or the layout is marked dirty. Arrange turns a running index into a
 * cell and moves the child's whole subtree by one delta.
 */
#include "platform/ui/ui_grid_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/screen_ui.h"
#include "platform/ui/ui_element.h"

namespace sv {

SV_REGISTER_COMPONENT(UiGridLayout);

Vector2 CanvasSize() {
    const ScreenUi* ui = ScreenUi::Current();
    if (!ui) return {1280, 720};
    // A scale of zero or less counts as 1, so the division below is defined; 1920 x 1080 at scale
    // 1.5 gives 1280 x 720.
    const float s = ui->ScaleFactor() > 0 ? ui->ScaleFactor() : 1.0f;
    return {float(ui->ScreenWidth()) / s, float(ui->ScreenHeight()) / s};
}

Vector2 CanvasTopLeft(const UiElement& e) {
    const Vector2 canvas = CanvasSize();
    return {e.anchor().x * canvas.x + e.offset().x - e.pivot().x * e.size().x,
            e.anchor().y * canvas.y + e.offset().y - e.pivot().y * e.size().y};
}

void UiGridLayout::SetCellSize(Vector2 s) {
    cellSize_ = s;
    dirty_ = true;
}
void UiGridLayout::SetSpacing(Vector2 s) {
    spacing_ = s;
    dirty_ = true;
}
void UiGridLayout::SetConstraint(GridConstraint c) {
    constraint_ = c;
    dirty_ = true;
}
void UiGridLayout::SetConstraintCount(int n) {
    constraintCount_ = std::max(1, n);
    dirty_ = true;
}

int UiGridLayout::ColumnCount() const {
    if (constraint_ == GridConstraint::FixedColumnCount) return std::max(1, constraintCount_);
    const UiElement* self = GetComponent<UiElement>();
    const float width = self ? self->size().x - padding_.x : 0;
    const float step = cellSize_.x + spacing_.x;
    // Written as a negation so that a NaN step also ends in one column.
    if (!(step > 0)) return 1;
    // A row of n cells has n - 1 gaps, so one spacing is added to the width: 320 wide with cells
    // of 100 and spacing 10 gives 330 / 110 = 3 columns.
    return std::max(1, int(std::floor((width + spacing_.x) / step)));
}

void UiGridLayout::LateUpdate() {
    const size_t children = transform()->childCount();
    const UiElement* self = GetComponent<UiElement>();
    const Vector2 origin = self ? CanvasTopLeft(*self) : Vector2{0, 0};
    if (!dirty_ && children == lastChildren_ && origin.x == lastOrigin_.x &&
        origin.y == lastOrigin_.y)
        return;
    Arrange();
}

void UiGridLayout::Arrange() {
    dirty_ = false;
    lastChildren_ = transform()->childCount();
    const UiElement* self = GetComponent<UiElement>();
    lastOrigin_ = self ? CanvasTopLeft(*self) : Vector2{0, 0};
    const Vector2 origin = lastOrigin_ + padding_;
    const int columns = ColumnCount();
    int index = 0;
    for (Transform* child : transform()->children()) {
        GameObject* go = child->gameObject();
        if (!go->activeSelf()) continue;
        UiElement* main = go->GetComponent<UiElement>();
        if (!main) continue;
        // Skipped children never reach this line and so leave no gap; with 3 columns, index 4 is
        // column 1, row 1.
        const int col = index % columns, row = index / columns;
        ++index;
        // The size is set before the corner is measured, because the corner depends on pivot times
        // size.
        main->SetSize(cellSize_);
        const Vector2 target{origin.x + float(col) * (cellSize_.x + spacing_.x),
                             origin.y + float(row) * (cellSize_.y + spacing_.y)};
        // The corner moves one for one with the offset, so adding this difference lands it on the
        // target.
        const Vector2 delta = target - CanvasTopLeft(*main);
        if (delta.x == 0 && delta.y == 0) continue;
        // The whole cell moves: its own element and every element under it.
        thread_local std::vector<UiElement*> elements;
        elements.clear();
        go->GetComponentsInChildren<UiElement>(elements, true);
        for (UiElement* e : elements) e->SetOffset(e->offset() + delta);
    }
}

}  // namespace sv

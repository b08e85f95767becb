// UiGridLayout: lays the child objects of its object out in a grid of equal cells, left to
// right then top to bottom, inside the screen element on its own object.
//
// Units are the screen UI's canvas units (pixels of a 720-high screen). Each child's first
// UiElement becomes a cell of `cellSize` whose top-left corner sits at its place; the other
// elements of the child's subtree move with it, keeping their distance. Inactive children take
// no cell. The columns are `constraintCount` with FixedColumnCount, otherwise as many as fit the
// width. Placement runs after the frame's updates (LateUpdate), only when something changed.
#pragma once

#include <cstdint>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace sv {

class UiElement;

enum class GridConstraint : uint8_t { Flexible = 0, FixedColumnCount = 1 };

class UiGridLayout : public Component {
    SV_COMPONENT(UiGridLayout)
public:
    static void Reflect(FieldTable<UiGridLayout>& t) {
        t.Field("cellSize", &UiGridLayout::cellSize_);
        t.Field("spacing", &UiGridLayout::spacing_);
        t.Field("padding", &UiGridLayout::padding_);
        t.Enum("constraint", &UiGridLayout::constraint_, {"Flexible", "FixedColumnCount"});
        t.Field("constraintCount", &UiGridLayout::constraintCount_);
    }

    uint8_t Ticks() const override { return kLateUpdate; }
    void LateUpdate() override;

    Vector2 cellSize() const { return cellSize_; }
    void SetCellSize(Vector2 s);
    Vector2 spacing() const { return spacing_; }
    void SetSpacing(Vector2 s);
    GridConstraint constraint() const { return constraint_; }
    void SetConstraint(GridConstraint c);
    int constraintCount() const { return constraintCount_; }
    void SetConstraintCount(int n);  // [Limit: >= 1]

    // Columns the layout uses now.
    int ColumnCount() const;
    // Places the children now.
    void Arrange();

private:
    Vector2 cellSize_{100, 100};
    Vector2 spacing_{0, 0};
    Vector2 padding_{0, 0};  // left and top
    GridConstraint constraint_ = GridConstraint::Flexible;
    int constraintCount_ = 2;
    bool dirty_ = true;
    size_t lastChildren_ = 0;
    Vector2 lastOrigin_{};
};

// The top-left corner of a screen element in canvas units (anchor, offset, pivot and size).
Vector2 CanvasTopLeft(const UiElement& e);
// The canvas size in units: the screen divided by the screen UI's scale.
Vector2 CanvasSize();

}  // namespace sv

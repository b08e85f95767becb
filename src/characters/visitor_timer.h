// What a queued shopper asks of the world labels (ui/hover_ui_manager.h, a layer above,
// implements it): a patience circle over its head while it waits, filled by how long it waited.
// Reach it as Provider<IVisitorTimerLabels>::I(); without the labels a shopper shows none.
#pragma once

#include "core/interfaces.h"
#include "core/singleton.h"

namespace shopvale {

class IVisitorTimer {
public:
    virtual ~IVisitorTimer() = default;
    // Share of the patience used up, 0..1.
    virtual void SetTimerValues(float value) = 0;
};

class IVisitorTimerLabels {
public:
    virtual ~IVisitorTimerLabels() = default;
    // A circle over `visitor`, or nullptr when none can be made.
    virtual IVisitorTimer* AddVisitorTimerUI(IHoverable* visitor) = 0;
    // The circle shrinks away and goes back to its pool.
    virtual void RemoveVisitorTimerUI(IVisitorTimer* timer) = 0;
};

}  // namespace shopvale

// What an unlocker asks of the world labels that float above a locked object: a price label while
// money is due, a countdown label while the waiting time runs. The hover UI's label manager
// implements IUnlockLabelProvider and registers itself at its start-up; with no provider the
// unlocker simply shows no label (headless tests, a scene without the UI).
//
// Labels are components (pooled world labels). The unlocker keeps a generational handle to the
// label it was given and touches it only while the handle is alive, so a label that the UI
// recycled or destroyed early is never written to.
#pragma once

#include <string_view>

#include "platform/object.h"

namespace shopvale {

class Unlocker;

// The remaining price above a locked object.
class IUnlockPriceLabel {
public:
    virtual ~IUnlockPriceLabel() = default;
    // The amount changed (it may count toward it smoothly).
    virtual void UpdateText(float display) = 0;
    // Shows the amount at once, without counting.
    virtual void UpdateAllText(float display) = 0;
};

// The remaining waiting time above a fully paid object.
class IUnlockTimerLabel {
public:
    virtual ~IUnlockTimerLabel() = default;
    virtual void UpdateText(std::string_view value) = 0;
};

class IUnlockLabelProvider {
public:
    virtual ~IUnlockLabelProvider() = default;
    // A price label hovering over `unlocker`: a component that implements IUnlockPriceLabel, or
    // nullptr when none can be made.
    virtual sv::Component* AddUnlockUI(Unlocker* unlocker) = 0;
    // A countdown label hovering over `unlocker`: a component implementing IUnlockTimerLabel.
    virtual sv::Component* AddUnlockTimerUI(Unlocker* unlocker) = 0;
    // The label is no longer needed (it shrinks away and goes back to its pool).
    virtual void RemoveUI(sv::Component* label) = 0;

    static IUnlockLabelProvider* Current() { return current_; }
    // The provider registers at its start-up and unregisters when it goes.
    static void SetCurrent(IUnlockLabelProvider* provider) { current_ = provider; }
    static void Unregister(IUnlockLabelProvider* provider) {
        if (current_ == provider) current_ = nullptr;
    }

private:
    static inline IUnlockLabelProvider* current_ = nullptr;
};

}  // namespace shopvale

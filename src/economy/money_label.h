// What the money manager asks of the floating amount on its pooled notification template; the
// world label that implements it (ui/money_notification.h) sits a layer above.
#pragma once

namespace shopvale {

class IMoneyLabel {
public:
    virtual ~IMoneyLabel() = default;
    // Colour and text for `value`, then the label grows in over `showTime` seconds and rises.
    virtual void ShowAmount(float value, float showTime) = 0;
    // The label shrinks away over `hideTime` seconds.
    virtual void HideAmount(float hideTime) = 0;
};

}  // namespace shopvale

/*
 * Keeps the target and the shown amount apart, so a payment moves the target at once and the label
 * catches up.
 */
#include "ui/unlock_collector_gui.h"

#include <algorithm>

#include "platform/format.h"
#include "platform/time.h"
#include "platform/ui/ui_text.h"

namespace shopvale {

SV_REGISTER_COMPONENT(UnlockCollectorGUI);

void UnlockCollectorGUI::UpdateText(float display) {
    _targetMoneyValue = display;
    if (_visualMoneyValue == 0) _visualMoneyValue = display;
}

void UnlockCollectorGUI::UpdateAllText(float display) {
    _targetMoneyValue = display;
    _visualMoneyValue = display;
}

void UnlockCollectorGUI::UpdateVisuals() {
    // At a frame time of 0.01 s the factor is 0.2: from 100 toward 50 the next amount is 90.
    _visualMoneyValue += (_targetMoneyValue - _visualMoneyValue) *
                         std::clamp(sv::Time::deltaTime() * MoneyLerpSpeed, 0.0f, 1.0f);
    if (!text) return;
    char buffer[32];
    text->SetText({buffer, sv::FormatN0To(buffer, sizeof(buffer), _visualMoneyValue)});
}

}  // namespace shopvale

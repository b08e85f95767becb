/*
 * Lays out products in a row and money in a pile by advancing the caller's cursor per item, and
 * totals the pile for display.
 */
#include "checkout/cashbox_collectors.h"

#include <cmath>

#include "products/collectible.h"

namespace shopvale {

SV_REGISTER_COMPONENT(CashboxInputCollector);
SV_REGISTER_COMPONENT(CashboxMoneyCollector);

void CashboxInputCollector::GetNextItemPosition(Collectible* item, sv::Vector3& cursor,
                                                bool instant) {
    if (!instant) item->RefreshPositionsUpdater(Collectible::_defaultRefreshTime);
    cursor += sv::Vector3{item->Size().x, 0, 0};
}

int CashboxMoneyCollector::DisplayValue() const {
    double total = 0;
    for (const Collectible* item : _objects) total += item->Price();
    const double shown = std::trunc(total);
    // Capped because a double beyond the int range cannot be converted; the negated test sends NaN
    // to the cap too. A total of 12.9 shows as 12.
    if (!(shown < 2147483647.0)) return std::numeric_limits<int32_t>::max();
    return static_cast<int>(shown);
}

void CashboxMoneyCollector::GetNextItemPosition(Collectible* item, sv::Vector3& cursor, bool) {
    cursor += sv::Vector3{0, 2 * item->Size().y, 0};
}

}  // namespace shopvale

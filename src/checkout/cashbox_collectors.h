// The cashbox's two container variants.
//
//   CashboxInputCollector   where the served shopper lays products: a row along local X, each
//                           product one width (its size.x) after the previous, no padding;
//                           holds maxObjects (8).
//   CashboxMoneyCollector   a pile of money items: each item two heights (2 x size.y) above the
//                           previous, no glide refresh; no limit; its marker shows the total of
//                           the prices held, truncated toward zero.
//
// Scene fields: the container fields of Collector, plus maxObjects for the input.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/reflect.h"
#include "products/collector.h"

namespace shopvale {

class CashboxInputCollector : public Collector {
    SV_COMPONENT(CashboxInputCollector)
public:
    static void Reflect(sv::FieldTable<CashboxInputCollector>& t) {
        ReflectCollector(t);
        t.Field("maxObjects", &CashboxInputCollector::maxObjects);
    }

    int Limit() const override { return maxObjects; }
    int DisplayValue() const override { return Count(); }
    // Unless instant, refresh the item's window; then cursor += (size.x, 0, 0).
    void GetNextItemPosition(Collectible* item, sv::Vector3& cursor, bool instant) override;

    // Count limit [Limit: >= 0].
    int maxObjects = 8;
};

class CashboxMoneyCollector : public Collector {
    SV_COMPONENT(CashboxMoneyCollector)
public:
    static void Reflect(sv::FieldTable<CashboxMoneyCollector>& t) { ReflectCollector(t); }

    int Limit() const override { return std::numeric_limits<int32_t>::max(); }
    // Sum of the prices held, truncated toward zero.
    int DisplayValue() const override;
    // cursor += (0, 2 x size.y, 0).
    void GetNextItemPosition(Collectible* item, sv::Vector3& cursor, bool instant) override;
};

}  // namespace shopvale

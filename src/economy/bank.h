// Bank: a container that turns every item put into it into balance. The item's price is paid at
// once (as earned money, without a notification); the item stays in the bank for one second of
// game time and then goes back to the pool. The bank's world label shows the displayed balance
// (PlayerManager's smoothed value), so it counts up toward a new balance.
//
// Layout: the cursor is set to _offsetPoint after every item, so every item after the first is
// laid out at the same spot.
//
// The one-second wait belongs to the engine, not to the bank: an item is removed even if the bank
// is switched off meanwhile, and left alone if it has already left the bank.
//
// Scene fields: the container fields of Collector.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/routine.h"
#include "products/collector.h"

namespace shopvale {

class Bank : public Collector {
    SV_COMPONENT(Bank)
public:
    // Seconds of game time an item stays in the bank after paying.
    static constexpr float kPayDelay = 1.0f;

    static void Reflect(sv::FieldTable<Bank>& t) { ReflectCollector(t); }

    // The label is written after every frame's updates.
    uint8_t Ticks() const override { return kLateUpdate; }
    void LateUpdate() override;

    int Limit() const override { return std::numeric_limits<int32_t>::max(); }
    // The displayed balance, truncated toward zero.
    int DisplayValue() const override;
    // Unless instant, refresh the item's window; then cursor = _offsetPoint.
    void GetNextItemPosition(Collectible* item, sv::Vector3& cursor, bool instant) override;
    // Pays the item's price, then removes it after a second.
    void SpecialActionOnAdd(Collectible* item) override;
    bool IsBank() const override { return true; }

private:
    static sv::Routine PayRoutine(sv::Handle<Bank> bank, sv::Handle<Collectible> item);

    int _shownValue = std::numeric_limits<int>::min();  // last value written to the label
};

}  // namespace shopvale

// TrashCan: a container without a practical limit that destroys every item one second (of game
// time) after receiving it. Workers and the player bring fallen, dirty items here; the
// LevelManager lists trash cans (IsTrashCan) so a worker can find the nearest one. Fallen items
// are accepted only when the scene sets _acceptsFallen, as for any container.
//
// Layout: the cursor is reset to _offsetPoint after every item, so the newest item (index 0) flies
// to _offsetPoint and every other one to twice _offsetPoint.
//
// The deletion wait belongs to the engine, not to the can: it completes even while the can is
// switched off, and does nothing if the item has left the can by then (or the can is gone).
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

class TrashCan : public Collector {
    SV_COMPONENT(TrashCan)
public:
    // Seconds of game time an item stays in the can.
    static constexpr float kDeleteDelay = 1.0f;

    static void Reflect(sv::FieldTable<TrashCan>& t) { ReflectCollector(t); }

    int Limit() const override { return std::numeric_limits<int32_t>::max(); }
    int DisplayValue() const override { return Count(); }
    // Starts the item's deletion wait.
    void SpecialActionOnAdd(Collectible* item) override;
    // Unless instant, refresh the item's window; then cursor = _offsetPoint.
    void GetNextItemPosition(Collectible* item, sv::Vector3& cursor, bool instant) override;
    bool IsTrashCan() const override { return true; }

private:
    static sv::Routine DeleteRoutine(sv::Handle<TrashCan> can, sv::Handle<Collectible> item);
};

}  // namespace shopvale

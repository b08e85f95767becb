/*
 * Gives each received item its own timed routine, which ends in DeleteCollectible, so items added
 * together wait side by side.
 */
#include "products/trash_can.h"

#include "products/collectible.h"

namespace shopvale {

SV_REGISTER_COMPONENT(TrashCan);

void TrashCan::SpecialActionOnAdd(Collectible* item) {
    sv::StartRoutine(nullptr, DeleteRoutine(this, item));
}

void TrashCan::GetNextItemPosition(Collectible* item, sv::Vector3& cursor, bool instant) {
    if (!instant) item->RefreshPositionsUpdater(Collectible::_defaultRefreshTime);
    cursor = _offsetPoint;
}

// Handles, unlike raw pointers, can outlive the wait; they are resolved only after it, when either
// object may be gone.
sv::Routine TrashCan::DeleteRoutine(sv::Handle<TrashCan> can, sv::Handle<Collectible> item) {
    co_await sv::WaitSeconds(kDeleteDelay);
    TrashCan* self = can.Get();
    Collectible* held = item.Get();
    // DeleteCollectible leaves an item alone that is no longer in this can.
    if (self && held) self->DeleteCollectible(held);
}

}  // namespace shopvale

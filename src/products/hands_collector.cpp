#include "products/hands_collector.h"

#include <algorithm>

#include "products/player_account.h"
#include "products/collectible.h"

namespace shopvale {

SV_REGISTER_COMPONENT(HandsCollector);

void HandsCollector::SpecialActionOnAdd(Collectible* item) { SortBySize(); }

void HandsCollector::RemoveCollectibleFromHierarchy(Collectible* item) {
    Collector::RemoveCollectibleFromHierarchy(item);
    SortBySize();
}

void HandsCollector::SpecialActionOnMove(Collectible* item) {
    if (!_actionOnMove) return;
    if (IPlayerAccount* money = Provider<IPlayerAccount>::I())
        money->AddMoney(2 * item->Price(), item->transform()->position(), true, true);
}

void HandsCollector::SetMaxObjects(int max) {
    // Zero is accepted. Lowering the limit does not remove items already held.
    if (max < 0) return;
    maxObjects = max;
}

void HandsCollector::SortBySize() {
    // std::sort works in place (no allocation); equal volumes may come in any order.
    std::sort(_objects.begin(), _objects.end(),
              [](const Collectible* a, const Collectible* b) { return a->Volume() > b->Volume(); });
}

}  // namespace shopvale

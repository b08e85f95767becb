#include "products/fallen_collectibles_pickuper.h"

#include "products/collectible.h"
#include "products/hands_collector.h"

namespace shopvale {

SV_REGISTER_COMPONENT(FallenCollectiblesPickuper);

void FallenCollectiblesPickuper::Reflect(sv::FieldTable<FallenCollectiblesPickuper>& t) {
    t.Field("_hands", &FallenCollectiblesPickuper::_hands);
}

void FallenCollectiblesPickuper::OnTriggerStay(sv::Collider& other) {
    if (!_hands || !_hands->gameObject()->activeInHierarchy()) return;
    Collectible* item = other.gameObject()->GetComponent<Collectible>();
    if (!item || !item->Fallen()) return;
    if (_hands->AddCollectible(item, /*force=*/false, /*playSound=*/true, /*ignoreLimits=*/false))
        item->ToggleActiveRigidbody(/*value=*/false, /*makeDirty=*/true);
}

}  // namespace shopvale

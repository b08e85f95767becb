#include "products/dropping_zone.h"

#include "products/hands_collector.h"

namespace shopvale {

SV_REGISTER_COMPONENT(DroppingZone);

void DroppingZone::Awake() {
    if (!_collector) _collector = GetComponent<Collector>();
}

void DroppingZone::OnEnable() {
    if (!_colTrigger) return;
    _colTrigger->SetEnabled(true);
    _colTrigger->TriggerStayEvent().AddListener(this, &DroppingZone::OnColTriggerStay);
}

void DroppingZone::OnDisable() {
    if (!_colTrigger) return;
    _colTrigger->TriggerStayEvent().RemoveListener(this, &DroppingZone::OnColTriggerStay);
    _colTrigger->SetEnabled(false);
}

void DroppingZone::OnColTriggerStay(IPlayer* player, float duration) {
    if (!_collector || !_collector->isActiveAndEnabled() || !player) return;
    HandsCollector* hands = player->PlayerHands();
    if (!hands) return;
    const bool take = player->CollectingMode() ||
                      (player->IsAutoCollecting() && duration > _interactionTimerThreshold &&
                       !_collector->CanTake());
    if (take) {
        hands->MoveFrom(_collector, /*force=*/false, /*playSound=*/true, /*ignoreLimits=*/false);
    } else if (player->DroppingMode() && duration >= _interactionTimerThreshold &&
               _collector->CanTake()) {
        _collector->MoveFrom(hands, /*force=*/false, /*playSound=*/true, /*ignoreLimits=*/false);
    }
}

}  // namespace shopvale

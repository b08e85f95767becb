// DroppingZone: moves products between the player's hands and the zone's container while the
// player stands in the zone's trigger (ColliderTriggerer), in the direction the player's
// interaction flags select. On every stay report (player, seconds stood still):
//   1. nothing unless the zone's container is active and enabled;
//   2. take (hands <- container) when the collect button is held, or when auto-collecting is on,
//      the player has stood still longer than the threshold and the container cannot take
//      (a generator: emptied into the hands automatically);
//   3. otherwise drop (container <- hands) when dropping is on, the player has stood still at
//      least the threshold and the container can take (a shelf: filled by dropping).
// Transfers are single MoveFrom calls (not forced, with sound, within limits), so the rate is
// the readiness of the two containers. Enabling the zone switches its trigger on and subscribes;
// disabling unsubscribes and switches the trigger off (a thief's own drop zone works this way).
#pragma once

#include "platform/object.h"
#include "platform/reflect.h"
#include "products/collector.h"
#include "products/collider_triggerer.h"

namespace shopvale {

class DroppingZone : public sv::Component {
    SV_COMPONENT(DroppingZone)
public:
    // File fields: _collector, _interactionTimerThreshold, _colTrigger.
    static void Reflect(sv::FieldTable<DroppingZone>& t) {
        t.Field("_collector", &DroppingZone::_collector);
        t.Field("_interactionTimerThreshold", &DroppingZone::_interactionTimerThreshold);
        t.Field("_colTrigger", &DroppingZone::_colTrigger);
    }

    uint8_t Ticks() const override { return 0; }
    // An empty _collector is filled with the container on the same object.
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Listener of the trigger's stay report.
    void OnColTriggerStay(IPlayer* player, float duration);

    Collector* ZoneCollector() const { return _collector; }
    ColliderTriggerer* ColTrigger() const { return _colTrigger; }
    float InteractionTimerThreshold() const { return _interactionTimerThreshold; }
    void SetCollector(Collector* c) { _collector = c; }
    void SetColTrigger(ColliderTriggerer* t) { _colTrigger = t; }

private:
    Collector* _collector = nullptr;
    float _interactionTimerThreshold = 0.25f;  // seconds
    ColliderTriggerer* _colTrigger = nullptr;
};

}  // namespace shopvale

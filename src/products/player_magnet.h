// PlayerMagnet: pulls the player who stands at a container gently onto its interaction point and
// turns them to face the way the magnet faces. It acts on the trigger's stay reports while the
// player has stood still between the threshold and 1 s:
//   1. target = the container's interaction point at the player's own height;
//   2. farther than 0.2 from it: the player moves towards it by at most
//      _magnetLerpForce x delta (landing on it when closer than that);
//   3. the player's rotation turns towards the magnet's by _magnetLerpForce x delta x 2
//      (normalised interpolation, limited to [0, 1]).
// The shelf places the magnet's transform on the container's interaction point at start; its
// rotation is the facing direction. Enabled: subscribed to the stay report; disabled: not.
#pragma once

#include "platform/object.h"
#include "platform/reflect.h"
#include "products/collector.h"
#include "products/collider_triggerer.h"

namespace shopvale {

class PlayerMagnet : public sv::Component {
    SV_COMPONENT(PlayerMagnet)
public:
    // Beyond this many seconds of standing the magnet lets go.
    static constexpr float kMaxDuration = 1.0f;
    // Within this distance of the point the player is only turned (world units).
    static constexpr float kArriveDistance = 0.2f;

    // File fields: _collector, _colTrigger, _interactionTimerThreshold, _magnetLerpForce.
    static void Reflect(sv::FieldTable<PlayerMagnet>& t) {
        t.Field("_collector", &PlayerMagnet::_collector);
        t.Field("_colTrigger", &PlayerMagnet::_colTrigger);
        t.Field("_interactionTimerThreshold", &PlayerMagnet::_interactionTimerThreshold);
        t.Field("_magnetLerpForce", &PlayerMagnet::_magnetLerpForce);
    }

    uint8_t Ticks() const override { return 0; }
    void OnEnable() override;
    void OnDisable() override;

    // Listener of the trigger's stay report.
    void OnColTriggerStay(IPlayer* player, float duration);

    void SetCollector(Collector* c) { _collector = c; }
    void SetColTrigger(ColliderTriggerer* t) { _colTrigger = t; }
    Collector* MagnetCollector() const { return _collector; }

private:
    Collector* _collector = nullptr;
    ColliderTriggerer* _colTrigger = nullptr;
    float _interactionTimerThreshold = 0.25f;  // seconds
    float _magnetLerpForce = 1;                // world units per second; turn share per second / 2
};

}  // namespace shopvale

// ColliderTriggerer: the trigger volume in front of a usable container. It notices the player
// entering and leaving, measures how long the player has stood still inside and reports that
// time on every physics step; the drop zone, the magnet, the shelf panel and the cashbox listen.
//
//   enter  a collider whose object carries the player (IPlayer) enters: remember the player,
//          raise the enter event.
//   stay   every physics step, once for each solid collider staying in the volume: while a
//          player is inside, the timer grows by the step's delta when the player's move input
//          is shorter than 0.03 (or always, with CountOnMoving) and drops to 0 otherwise; then
//          the stay event reports (player, timer). So other bodies in the volume (shoppers,
//          items) make the timer grow faster and the listeners run more often. Another trigger
//          volume is not a body: the pick-up volume a character carries for dirty items, or a
//          thief's drop zone, passing through leaves the timer alone.
//   leave  the player's collider leaves: forget the player, raise the leave event. The timer is
//          kept; it restarts at 0 as soon as the player moves.
// Contacts reach the component while it is disabled too (as every contact callback does), so
// listeners decide for themselves: the drop zone unsubscribes when it is switched off.
#pragma once

#include "platform/event.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/reflect.h"
#include "products/player_interaction.h"

namespace shopvale {

class ColliderTriggerer : public sv::Component {
    SV_COMPONENT(ColliderTriggerer)
public:
    // Input magnitude below which the player counts as standing still.
    static constexpr float _magnitudeThreshold = 0.03f;

    // File fields: CountOnMoving.
    static void Reflect(sv::FieldTable<ColliderTriggerer>& t) {
        t.Field("CountOnMoving", &ColliderTriggerer::CountOnMoving);
    }

    uint8_t Ticks() const override { return 0; }
    void OnTriggerEnter(sv::Collider& other) override;
    void OnTriggerStay(sv::Collider& other) override;
    void OnTriggerExit(sv::Collider& other) override;

    // (player) when the player enters.
    sv::Event<IPlayer*>& TriggerEnterEvent() { return _onTriggerEnter; }
    // (player, seconds stood still) on every stay report while the player is inside.
    sv::Event<IPlayer*, float>& TriggerStayEvent() { return _onTriggerStay; }
    // (player) when the player leaves.
    sv::Event<IPlayer*>& TriggerLeaveEvent() { return _onTriggerLeave; }

    // Seconds the player has stood still (or just stood, with CountOnMoving).
    float InteractionTimer() const { return _interactionTimer; }
    // The player inside, or nullptr.
    IPlayer* CurrentPlayer() const { return _player; }

    // Count time even while the player moves (scene).
    bool CountOnMoving = false;

private:
    // The player behind a collider: on the collider's own object.
    static IPlayer* PlayerOf(const sv::Collider& other);

    sv::Event<IPlayer*> _onTriggerEnter;
    sv::Event<IPlayer*, float> _onTriggerStay;
    sv::Event<IPlayer*> _onTriggerLeave;
    float _interactionTimer = 0;
    IPlayer* _player = nullptr;
    sv::Handle<sv::Component> _playerHandle;  // notices a player destroyed while inside
};

}  // namespace shopvale

// IPlayer: the player character as the pick-up zones see it. The zones react to the player
// alone: a trigger volume (ColliderTriggerer) recognises the player by this interface on the
// object of the collider that entered, and the zones read the carried stack, the three
// interaction flags and the move input through it. The player character implements it:
//
//   class Player : public Person, public IPlayer { ... };
//
// (GetComponent<IPlayer>() finds it on the player's object like any component.) Keeping the
// zones on this interface lets them build and be tested without the character's own code.
#pragma once

#include "platform/math.h"
#include "platform/object.h"

namespace shopvale {

class HandsCollector;

class IPlayer {
public:
    virtual ~IPlayer() = default;
    // The player's carried stack (nullptr if it has none).
    virtual HandsCollector* PlayerHands() const = 0;
    // The collect button is held: zones move products into the hands.
    virtual bool CollectingMode() const = 0;
    // Products go from the hands to the zones (0.5 s after the button was let go).
    virtual bool DroppingMode() const = 0;
    // Zones may fill the hands without the button once the player has stood in them long
    // enough (the settings toggle).
    virtual bool IsAutoCollecting() const = 0;
    // The latest world-space move input (horizontal, length 0..1): PlayerControl's InputVector.
    virtual sv::Vector3 MoveInput() const = 0;

    // The player's component (and through it its object and transform).
    sv::Component* PlayerComponent() const {
        return dynamic_cast<sv::Component*>(const_cast<IPlayer*>(this));
    }
    sv::Transform* PlayerTransform() const {
        sv::Component* c = PlayerComponent();
        return c ? c->transform() : nullptr;
    }
};

}  // namespace shopvale

// FallenCollectiblesPickuper: sits on a character's trigger volume and lets the character pick up
// the dirty items it touches. Every physics step, for each collider staying in the volume: when
// the collider's object carries a fallen item, it is offered to the character's hands
// (AddCollectible not forced, with sound, within limits; only hands that accept fallen items
// take it), and an item taken has its physics switched off (it stays dirty).
//
// The character is named by its carried stack (_hands), which is what the pick-up needs; this
// keeps the component free of the character classes.
#pragma once

#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/reflect.h"

namespace shopvale {

class HandsCollector;

class FallenCollectiblesPickuper : public sv::Component {
    SV_COMPONENT(FallenCollectiblesPickuper)
public:
    // File fields: _hands.
    static void Reflect(sv::FieldTable<FallenCollectiblesPickuper>& t);

    uint8_t Ticks() const override { return 0; }
    void OnTriggerStay(sv::Collider& other) override;

    HandsCollector* Hands() const { return _hands; }
    void SetHands(HandsCollector* hands) { _hands = hands; }

private:
    HandsCollector* _hands = nullptr;
};

}  // namespace shopvale

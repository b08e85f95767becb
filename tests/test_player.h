// The player as the zones, the magnet and the cashbox's service zone see it (IPlayer): a body the
// test places, its hands, the three flags and the move input, all set by the test.
#pragma once

#include "platform/math.h"
#include "platform/object.h"
#include "products/player_interaction.h"

namespace shopvale::test {

class TestPlayer : public sv::Component, public IPlayer {
public:
    uint8_t Ticks() const override { return 0; }
    HandsCollector* PlayerHands() const override { return hands; }
    bool CollectingMode() const override { return collecting; }
    bool DroppingMode() const override { return dropping; }
    bool IsAutoCollecting() const override { return autoCollecting; }
    sv::Vector3 MoveInput() const override { return input; }

    HandsCollector* hands = nullptr;
    bool collecting = false;
    bool dropping = false;
    bool autoCollecting = false;
    sv::Vector3 input{};
};

}  // namespace shopvale::test

// What the containers and the checkout ask of the money manager (economy/player_manager.h, a
// layer above, implements it): the stack the player carries, and money paid to the balance. Reach
// it as Provider<IPlayerAccount>::I(); without a money manager the rules that need it do nothing.
#pragma once

#include "core/singleton.h"
#include "platform/math.h"

namespace shopvale {

class HandsCollector;

class IPlayerAccount {
public:
    virtual ~IPlayerAccount() = default;
    // Gains `value` (ignored unless > 0). `earned` also counts it as earnings.
    virtual void AddMoney(float value, sv::Vector3 position, bool showNotification, bool earned) = 0;
    // The player's carried stack (nullptr until the player registers it).
    virtual HandsCollector* PlayerHands() const = 0;
};

}  // namespace shopvale

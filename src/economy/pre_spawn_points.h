// The store's stages tell the bot managers where bots may first appear.
#pragma once

#include "platform/math.h"

namespace shopvale {

// Where bots may appear at the very start: a random point of an already opened part of the
// store. The level-object manager provides it; without one, bots start at their spawner.
class IPreSpawnPoints {
public:
    virtual ~IPreSpawnPoints() = default;
    virtual sv::Vector3 GetRandomPreSpawnPoint() = 0;

    static IPreSpawnPoints* Current() { return current_; }
    // The provider registers at its start-up and unregisters when it goes.
    static void SetCurrent(IPreSpawnPoints* provider) { current_ = provider; }
    static void Unregister(IPreSpawnPoints* provider) {
        if (current_ == provider) current_ = nullptr;
    }

private:
    static inline IPreSpawnPoints* current_ = nullptr;
};

}  // namespace shopvale

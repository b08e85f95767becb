// A character's body as the store's stages see it (characters/person.h, a layer above,
// implements it): where the player stands is its body's position, not that of the hands it
// carries.
#pragma once

#include "platform/object.h"

namespace shopvale {

class ICharacterBody {
public:
    virtual ~ICharacterBody() = default;
    // Same signature as IHoverable's, so a character writes it once.
    virtual sv::Transform* GetTransform() const = 0;
};

}  // namespace shopvale

// The three factors of the store rating and how the systems that watch them set one. The rating
// manager (economy/rating_manager.h, a layer above) implements IRatingEffectors; the registry and
// the product catalogue reach it as Provider<IRatingEffectors>::I().
#pragma once

#include <cstdint>

#include "core/singleton.h"

namespace shopvale {

enum class RatingEffector : int32_t {
    ShelfFillEffector = 0,
    ThievesEffector = 1,
    TrashEffector = 2,
};

class IRatingEffectors {
public:
    virtual ~IRatingEffectors() = default;
    // Clamps value to 0..1 and stores it in the named factor; the rating follows.
    virtual void SetEffectorValue(RatingEffector effector, float value) = 0;
};

}  // namespace shopvale

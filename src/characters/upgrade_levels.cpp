/*
 * Registers the capacity and speed level assets with the asset system.
 */
#include "characters/upgrade_levels.h"

namespace shopvale {

SV_REGISTER_ASSET(CapacityLevelSO);
SV_REGISTER_ASSET(SpeedLevelSO);

}  // namespace shopvale

/*
 * Registers the component; its area lookups are inline in the header.
 */
#include "characters/my_scene_manager.h"

namespace shopvale {

SV_REGISTER_COMPONENT(MySceneManager);

}  // namespace shopvale

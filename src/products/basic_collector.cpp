/*
 * Registers the plain count-limited container with the platform's component registry.
 */
#include "products/basic_collector.h"

namespace shopvale {

SV_REGISTER_COMPONENT(BasicCollector);

}  // namespace shopvale

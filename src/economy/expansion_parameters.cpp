/*
 * Keeps a stage's animation timings finite and not negative, both after loading and whenever
 * Configure sets them from code.
 */
#include "economy/expansion_parameters.h"

#include <cmath>

#include "platform/log.h"

namespace shopvale {

SV_REGISTER_ASSET(ExpansionParameters);

void ExpansionParameters::OnLoaded() {
    // NaN compares false with 0, so the sign test alone would miss it.
    if (!std::isfinite(_distanceDelayMultiplier) || _distanceDelayMultiplier < 0) {
        sv::Log::Warn("ExpansionParameters '{}': delay per unit {} is read as 0", id(),
                      _distanceDelayMultiplier);
        _distanceDelayMultiplier = 0;
    }
    if (!std::isfinite(_animationDuration) || _animationDuration < 0) {
        sv::Log::Warn("ExpansionParameters '{}': animation duration {} is read as 0", id(),
                      _animationDuration);
        _animationDuration = 0;
    }
}

}  // namespace shopvale

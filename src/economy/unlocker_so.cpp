/*
 * Replaces unusable prices and waiting times in a definition with 0, so that unlockers calculate
 * with finite, non-negative numbers.
 */
#include "economy/unlocker_so.h"

#include <cmath>

#include "platform/log.h"

namespace shopvale {

SV_REGISTER_ASSET(UnlockerSO);

void UnlockerSO::OnLoaded() {
    // NaN needs the isfinite test, since NaN < 0 is false.
    if (!std::isfinite(_unlockPrice) || _unlockPrice < 0) {
        sv::Log::Warn("UnlockerSO '{}': price {} is not a usable amount; it is read as 0", id(),
                      _unlockPrice);
        _unlockPrice = 0;
    }
    if (_timerSeconds < 0) {
        sv::Log::Warn("UnlockerSO '{}': waiting time {} s is negative; it is read as 0", id(),
                      _timerSeconds);
        _timerSeconds = 0;
    }
}

}  // namespace shopvale

/*
 * Answers time reads from the installed source, or from the system clock when none is set.
 */
#include "platform/utc_clock.h"

namespace sv {

namespace {
UtcSource* g_source = nullptr;
}

std::chrono::system_clock::time_point UtcClock::Now() {
    return g_source ? g_source->Now() : std::chrono::system_clock::now();
}

void UtcClock::SetSource(UtcSource* source) {
    g_source = source;
}

}  // namespace sv

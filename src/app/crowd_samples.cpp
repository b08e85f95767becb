#include "app/crowd_samples.h"

#include <algorithm>

#include "characters/visitor_manager.h"

namespace shopvale {

CrowdSamples::CrowdSamples(double durationSeconds) {
    const double count = std::clamp(durationSeconds / kEverySeconds + 1, 1.0, 1e6);
    seconds_.reserve(size_t(count));
    target_.reserve(size_t(count));
    live_.reserve(size_t(count));
}

void CrowdSamples::Observe(double gameSeconds) {
    const VisitorManager* shoppers = VisitorManager::I();
    while (gameSeconds >= next_) {
        seconds_.push_back(int64_t(next_));
        target_.push_back(shoppers ? shoppers->TargetCount() : 0);
        live_.push_back(shoppers ? shoppers->BotsCount() : 0);
        next_ += kEverySeconds;
    }
}

sv::Summary CrowdSamples::ToSummary() const {
    sv::Summary s;
    s.Set("every_seconds", int64_t(kEverySeconds));
    s.Set("seconds", seconds_);
    s.Set("target", target_);
    s.Set("live", live_);
    return s;
}

}  // namespace shopvale

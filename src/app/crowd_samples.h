// CrowdSamples: how busy the store is over a run, for the headless summary. Every 60 s of game
// time it writes down the shoppers' target (what stock and rating call for) and the shoppers
// alive at that moment, so a designer can see how closely the crowd follows its target.
//
// Summary key "crowd": { "every_seconds": 60, "seconds": [60, 120, ...],
//                        "target": [...], "live": [...] } (one entry per sample, in order).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/summary.h"

namespace shopvale {

class CrowdSamples {
public:
    static constexpr double kEverySeconds = 60;

    // Room for a run of `durationSeconds` of game time, so sampling allocates nothing.
    explicit CrowdSamples(double durationSeconds);
    // After each frame: takes every sample whose moment has come by `gameSeconds`.
    void Observe(double gameSeconds);

    const std::vector<int64_t>& seconds() const { return seconds_; }
    const std::vector<int64_t>& target() const { return target_; }
    const std::vector<int64_t>& live() const { return live_; }
    sv::Summary ToSummary() const;

private:
    double next_ = kEverySeconds;
    std::vector<int64_t> seconds_, target_, live_;
};

}  // namespace shopvale

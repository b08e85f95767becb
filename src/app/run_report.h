// The summary of a run: what was simulated, how fast, and the state of the store at the end.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/summary.h"

namespace shopvale {

// Per-frame costs in milliseconds, stored without allocating once reserved.
class FrameTimes {
public:
    void Reserve(size_t n) { ms_.reserve(n); }
    void Add(double ms) {
        if (ms_.size() < ms_.capacity()) ms_.push_back(ms);
    }
    // p in [0, 100]; 0 when empty.
    double Percentile(double p) const;
    size_t size() const { return ms_.size(); }

private:
    std::vector<double> ms_;
};

sv::Summary BuildRunReport(sv::Engine& engine, uint64_t frames, double wallSeconds, const FrameTimes& times);
// Writes the summary to a file, to standard output for "-", nowhere for "". False on error.
bool WriteReport(const sv::Summary& summary, const std::string& path);

}  // namespace shopvale

// The summary of a run: what was simulated, how fast, and the state of the store at the end.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/output_file.h"
#include "platform/summary.h"

namespace shopvale {

class Autopilot;
class StoreChecks;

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
// The state of the store at the end of the run, added to `summary`: "balance", "earned",
// "lowest_balance", "level", "unlockers_unlocked", "unlockers_total", "customers_served",
// "items_sold", "rating", "bots" (live per kind: visitors, workers, guards, thieves),
// "bots_target", "invariants" ({"checked", "violations": [texts]}), "invariant_details" (per
// invariant) and, when the autopilot played, "autopilot" (what it did).
void AddStoreReport(sv::Summary& summary, const StoreChecks& checks, const Autopilot* autopilot);
// Opens where the summary goes: a file, standard output for "-", nowhere for "". Done when the
// run starts, so a summary that could not be written stops the run before it begins. False,
// with a log line, when the place cannot be written.
bool OpenReport(sv::OutputFile& out, const std::string& path);
// Writes the summary where OpenReport opened (nothing when that was nowhere). False, with a log
// line, when it did not arrive whole (a full disk, a closed pipe).
bool WriteReport(const sv::Summary& summary, sv::OutputFile& out);

}  // namespace shopvale

#include "app/run_report.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/log.h"
#include "platform/time.h"

namespace shopvale {

double FrameTimes::Percentile(double p) const {
    if (ms_.empty()) return 0;
    std::vector<double> sorted = ms_;
    std::sort(sorted.begin(), sorted.end());
    double rank = std::clamp(p, 0.0, 100.0) / 100.0 * double(sorted.size() - 1);
    return sorted[size_t(rank + 0.5)];
}

sv::Summary BuildRunReport(sv::Engine& engine, uint64_t frames, double wallSeconds, const FrameTimes& times) {
    sv::Summary s;
    s.Set("scene", engine.sceneName());
    s.Set("frames", frames);
    s.Set("gameSeconds", sv::Time::time());
    s.Set("simulatedRealSeconds", sv::Time::realtimeSinceStartup());
    s.Set("realSeconds", wallSeconds);
    s.Set("speedup", wallSeconds > 0 ? sv::Time::time() / wallSeconds : 0.0);
    s.Set("objects", uint64_t(engine.scene().objectCount()));
    sv::Summary ft;
    ft.Set("p50", times.Percentile(50));
    ft.Set("p95", times.Percentile(95));
    ft.Set("p99", times.Percentile(99));
    ft.Set("max", times.Percentile(100));
    s.Set("frameMs", std::move(ft));
    return s;
}

bool WriteReport(const sv::Summary& summary, const std::string& path) {
    if (path.empty()) return true;
    std::string text = summary.ToJson() + "\n";
    if (path == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        sv::Log::Error("Could not write the summary to {}", path);
        return false;
    }
    return true;
}

}  // namespace shopvale

#include "app/run_report.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "simulation/autopilot.h"
#include "simulation/store_checks.h"
#include "characters/security_manager.h"
#include "characters/thief_manager.h"
#include "characters/visitor_manager.h"
#include "characters/workers_manager.h"
#include "economy/level_object_manager.h"
#include "economy/player_manager.h"
#include "economy/rating_manager.h"
#include "economy/unlocker.h"
#include "platform/log.h"
#include "platform/time.h"

namespace shopvale {

// Nearest-rank percentile without interpolation. With 10 samples, p95 gives 0.95 * 9 = 8.55, and
// adding 0.5 before truncating picks index 9, the largest. Clamping p keeps the index inside the
// list, and p = 100 lands exactly on the last element.
double FrameTimes::Percentile(double p) const {
    if (ms_.empty()) return 0;
    // Sorts a copy, because the method is const and the samples stay in the order they were
    // recorded; each call pays for its own sort.
    std::vector<double> sorted = ms_;
    std::sort(sorted.begin(), sorted.end());
    double rank = std::clamp(p, 0.0, 100.0) / 100.0 * double(sorted.size() - 1);
    return sorted[size_t(rank + 0.5)];
}

sv::Summary BuildRunReport(sv::Engine& engine, uint64_t frames, double wallSeconds, const FrameTimes& times) {
    sv::Summary s;
    s.Set("scene", engine.sceneName());
    s.Set("frames", frames);
    s.Set("game_seconds", sv::Time::time());
    s.Set("simulated_real_seconds", sv::Time::realtimeSinceStartup());
    s.Set("real_seconds", wallSeconds);
    // Game seconds per wall second: 120 simulated seconds in 4 real ones give 30. A run with no
    // measured wall time reports 0 instead of dividing by zero.
    s.Set("speedup", wallSeconds > 0 ? sv::Time::time() / wallSeconds : 0.0);
    s.Set("objects", uint64_t(engine.scene().objectCount()));
    sv::Summary ft;
    ft.Set("p50", times.Percentile(50));
    ft.Set("p95", times.Percentile(95));
    ft.Set("p99", times.Percentile(99));
    ft.Set("max", times.Percentile(100));
    s.Set("frame_ms", std::move(ft));
    return s;
}

namespace {
// Live and target count of one kind of bot; absent managers are reported as zero.
template <class M>
int LiveBots(const M* manager) {
    return manager ? manager->BotsCount() : 0;
}
template <class M>
int TargetBots(const M* manager) {
    return manager ? manager->TargetCount() : 0;
}
}  // namespace

// Expects the summary that already holds the general figures and only adds keys to it. A manager
// that is null contributes zeros, so these keys are present even when the scene has no such
// manager.
void AddStoreReport(sv::Summary& s, const StoreChecks& checks, const Autopilot* autopilot) {
    const PlayerManager* money = PlayerManager::I();
    s.Set("balance", double(money ? money->CollectedMoney() : 0.0f));
    s.Set("earned", double(money ? money->EarnedMoney() : 0.0f));
    s.Set("lowest_balance", double(checks.lowestBalance()));
    const LevelObjectManager* levels = LevelObjectManager::I();
    s.Set("level", levels ? levels->CurrentLevel() : 0);
    int unlocked = 0, unlockers = 0;
    if (levels)
        for (const Unlocker* u : levels->Unlockers())
            if (u) {
                // Null entries count in neither figure, so the unlocked count cannot exceed the
                // total.
                ++unlockers;
                if (u->Unlocked()) ++unlocked;
            }
    s.Set("unlockers_unlocked", unlocked);
    s.Set("unlockers_total", unlockers);
    s.Set("customers_served", checks.customersServed());
    s.Set("items_sold", checks.itemsSold());
    const RatingManager* rating = RatingManager::I();
    s.Set("rating", double(rating ? rating->Rating() : 0.0f));
    sv::Summary bots, targets;
    bots.Set("visitors", LiveBots(VisitorManager::I()));
    bots.Set("workers", LiveBots(WorkersManager::I()));
    bots.Set("guards", LiveBots(SecurityManager::I()));
    bots.Set("thieves", LiveBots(ThiefManager::I()));
    targets.Set("visitors", TargetBots(VisitorManager::I()));
    targets.Set("workers", TargetBots(WorkersManager::I()));
    targets.Set("guards", TargetBots(SecurityManager::I()));
    targets.Set("thieves", TargetBots(ThiefManager::I()));
    s.Set("bots", std::move(bots));
    s.Set("bots_target", std::move(targets));
    s.Set("invariants", checks.ToSummary());
    s.Set("invariant_details", checks.DetailSummary());
    // Without an autopilot the whole block is left out rather than filled with zeros, so a reader
    // has to allow for the missing key.
    if (autopilot) {
        const Autopilot::Stats& a = autopilot->stats();
        sv::Summary ap;
        ap.Set("task", Autopilot::TaskName(autopilot->task()));
        ap.Set("tasks_started", a.tasksStarted);
        ap.Set("collect_trips", a.collectTrips);
        ap.Set("deliver_trips", a.deliverTrips);
        ap.Set("items_collected", a.itemsCollected);
        ap.Set("items_delivered", a.itemsDelivered);
        ap.Set("items_discarded", a.itemsDiscarded);
        ap.Set("serve_shifts", a.serveShifts);
        ap.Set("seconds_serving", a.secondsServing);
        ap.Set("route_searches", a.routeSearches);
        ap.Set("tasks_abandoned", a.tasksAbandoned);
        ap.Set("pay_trips", a.payTrips);
        ap.Set("unlockers_paid", a.unlockersPaid);
        ap.Set("money_paid", a.moneyPaid);
        ap.Set("staff_hired", a.staffHired);
        ap.Set("upgrades_bought", a.upgradesBought);
        ap.Set("money_on_staff", a.moneyOnStaff);
        sv::Summary reached;  // game seconds at which each level was first reached
        // A negative time marks a level that was not reached; such levels get no key, and the
        // others are keyed by their number as text.
        for (int level = 0; level < Autopilot::Stats::kLevels; ++level)
            if (a.levelReachedAt[level] >= 0)
                reached.Set(std::to_string(level), a.levelReachedAt[level]);
        ap.Set("level_reached_at", std::move(reached));
        s.Set("autopilot", std::move(ap));
    }
}

// No path means no report was asked for, which counts as success. The headless runner turns a
// false result into exit code 1.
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
    // A file that could not be opened leaves the stream in a failed state, in which the write
    // above does nothing, so this one test covers that case too.
    if (!out) {
        sv::Log::Error("Could not write the summary to {}", path);
        return false;
    }
    return true;
}

}  // namespace shopvale

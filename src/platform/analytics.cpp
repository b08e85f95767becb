/*
 * Turns events into JSON lines held in memory and appends them to a file when flushed. The
 * collecting flag gates both ends: RecordEvent drops events while it is off, and Flush then
 * discards the queue instead of writing it. Initialize only stores its callback, which
 * BeforeUpdate answers after checking the settings and consent.
 */
#include "platform/analytics.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/format.h"
#include "platform/log.h"
#include "platform/save/file_io.h"
#include "platform/utc_clock.h"

namespace sv {

namespace {

// Fractions of a second are cut by rounding down: 10:00:00.9 becomes 10:00:00. Subtracting the day
// leaves the time of day.
std::string IsoUtc(std::chrono::system_clock::time_point tp) {
    using namespace std::chrono;
    const auto secs = floor<seconds>(tp);
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    const hh_mm_ss hms{secs - day};
    return Format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), hms.hours().count(), hms.minutes().count(),
                  hms.seconds().count());
}

}  // namespace

Analytics::Analytics() {
    queue_.reserve(16);
}

void Analytics::Configure(AnalyticsSettings settings) {
    settings_ = std::move(settings);
}

// Worked out from the settings on each call, so a later Configure redirects the next flush.
std::string Analytics::FilePath() const {
    const std::string dir =
        settings_.directory.empty() ? DefaultDataDirectory() : settings_.directory;
    return dir + "/" + settings_.fileName;
}

void Analytics::Initialize(std::function<void(const AnalyticsInitResult&)> done) {
    initWaiting_.push_back(std::move(done));
}

void Analytics::BeforeUpdate() {
    if (initWaiting_.empty()) return;
    std::vector<std::function<void(const AnalyticsInitResult&)>> waiting;
    // Swapped out first because a callback may call Initialize again; that request then waits for
    // the next BeforeUpdate instead of changing the vector being walked.
    waiting.swap(initWaiting_);
    for (auto& done : waiting) {
        // Checked anew for each callback, since an earlier one may have started collection.
        AnalyticsInitResult result;
        std::error_code ec;
        const std::filesystem::path dir = std::filesystem::path(FilePath()).parent_path();
        if (settings_.fileName.empty() || settings_.fileName.find('/') != std::string::npos) {
            result = {AnalyticsInitStatus::Failed,
                      "the analytics file name must be a plain file name"};
        } else if (std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec)) {
            // A directory that does not exist yet is no failure, because Flush creates it.
            result = {AnalyticsInitStatus::Failed, dir.string() + " is not a directory"};
        } else if (settings_.consentRequired && !collecting_) {
            result = {AnalyticsInitStatus::ConsentCheckError,
                      "consent check: data collection needs the player's consent before it starts"};
        }
        // A consent-check error still counts as initialised, and a later failure does not take the
        // flag back.
        initialized_ = initialized_ || result.status != AnalyticsInitStatus::Failed;
        if (done) done(result);
    }
}

void Analytics::StartDataCollection() {
    collecting_ = true;
}

void Analytics::StopDataCollection() {
    if (!collecting_) return;
    // Must come before the flag is cleared, or Flush would discard the queue.
    Flush();  // what was recorded with consent is kept
    collecting_ = false;
}

void Analytics::RecordEvent(std::string name, std::vector<AnalyticsParam> params) {
    // Dropped events use up no sequence number, so gaps in seq do not reveal them; droppedCount
    // does.
    if (!collecting_ || queue_.size() >= settings_.maxQueuedEvents) {
        ++dropped_;
        return;
    }
    nlohmann::json line;
    line["seq"] = ++seq_;
    line["time"] = IsoUtc(UtcClock::Now());
    line["event"] = std::move(name);
    // Starts as an object so that an event without parameters writes {} and not null.
    nlohmann::json p = nlohmann::json::object();
    for (AnalyticsParam& param : params)
        std::visit([&](auto& v) { p[param.name] = std::move(v); }, param.value);
    line["params"] = std::move(p);
    // Invalid UTF-8 in a name is replaced rather than failing the whole line.
    queue_.push_back(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool Analytics::Flush() {
    // Returns before touching the disk, so an empty flush creates neither directory nor file.
    if (queue_.empty()) return true;
    if (!collecting_) {
        dropped_ += queue_.size();
        queue_.clear();
        return true;
    }
    const std::filesystem::path path = FilePath();
    std::error_code ec;
    // The error code is not examined, as a directory that could not be made shows up when the open
    // fails.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) {
        Log::Error("Analytics: cannot open {} for writing", path.string());
        return false;
    }
    // JSON escapes line breaks inside strings and the dump is not indented, so each entry fills
    // exactly one line.
    for (const std::string& line : queue_) out << line << '\n';
    // Pushes buffered data out so that a write error shows in the stream state before the queue is
    // cleared.
    out.flush();
    if (!out) {
        Log::Error("Analytics: writing {} failed", path.string());
        return false;
    }
    written_ += queue_.size();
    queue_.clear();
    return true;
}

}  // namespace sv

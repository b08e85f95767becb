// Analytics: a local event sink. Recorded events become JSON lines in a file of the game's data
// directory ("analytics.jsonl"), one object per event:
//   {"seq":3,"time":"2026-05-01T10:00:00Z","event":"shelfUpgraded","params":{"shelfName":"Shelf"}}
//
// Consent: nothing reaches the disk unless data collection has been started (the game starts it
// only after the player's consent). Events recorded while not collecting are dropped.
//
// Operations the game uses:
//   Initialize(done)      asynchronous: `done` runs in a later frame's BeforeUpdate. It reports a
//                         consent-check error while consent is required and collection has not
//                         been started, and a plain error for an unusable data directory.
//   StartDataCollection / StopDataCollection
//   RecordEvent(name, params)   queued in memory (at most maxQueuedEvents; more are dropped)
//   Flush()               appends the queue to the file and flushes it
//
// Main thread only. The directory is created on the first write, never before consent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/engine.h"

namespace sv {

struct AnalyticsSettings {
    std::string directory;  // "" = the game's data directory (DefaultDataDirectory)
    std::string fileName = "analytics.jsonl";
    bool consentRequired = true;   // initialisation reports a consent check until collecting
    size_t maxQueuedEvents = 256;  // unflushed events kept at most
};

struct AnalyticsParam {
    std::string name;
    std::variant<std::string, double, int64_t, bool> value;
};

enum class AnalyticsInitStatus : uint8_t { Ok, ConsentCheckError, Failed };

struct AnalyticsInitResult {
    AnalyticsInitStatus status = AnalyticsInitStatus::Ok;
    std::string message;
};

class Analytics final : public EngineSystem {
public:
    Analytics();

    void Configure(AnalyticsSettings settings);
    const AnalyticsSettings& settings() const { return settings_; }
    // The file events are written to.
    std::string FilePath() const;

    void Initialize(std::function<void(const AnalyticsInitResult&)> done);
    bool initialized() const { return initialized_; }

    void StartDataCollection();
    void StopDataCollection();
    bool collecting() const { return collecting_; }

    void RecordEvent(std::string name, std::vector<AnalyticsParam> params);
    // Writes the queued events. False when the file cannot be written (logged; the events stay
    // queued for the next flush, up to the queue limit).
    bool Flush();

    size_t queuedCount() const { return queue_.size(); }
    uint64_t droppedCount() const { return dropped_; }  // not collecting, or queue full
    uint64_t writtenCount() const { return written_; }

    void BeforeUpdate() override;

private:
    AnalyticsSettings settings_;
    std::vector<std::function<void(const AnalyticsInitResult&)>> initWaiting_;
    std::vector<std::string> queue_;  // serialised lines
    bool initialized_ = false;
    bool collecting_ = false;
    uint64_t seq_ = 0;
    uint64_t dropped_ = 0;
    uint64_t written_ = 0;
};

}  // namespace sv

// The device's UTC wall clock, read by game code as UtcClock::Now(). Tests install a
// ManualUtcSource to set and advance it without sleeping; the default reads the system clock.
//
// The wall clock may jump (the player or the network daemon sets it); use Time's real-time values
// to measure elapsed time within a run.
#pragma once

#include <chrono>

namespace sv {

class UtcSource {
public:
    virtual ~UtcSource() = default;
    virtual std::chrono::system_clock::time_point Now() = 0;
};

// A clock that stands still until told to move.
class ManualUtcSource final : public UtcSource {
public:
    explicit ManualUtcSource(std::chrono::system_clock::time_point start) : now_(start) {}
    std::chrono::system_clock::time_point Now() override { return now_; }
    void Set(std::chrono::system_clock::time_point t) { now_ = t; }
    template <class Rep, class Period>
    void Advance(std::chrono::duration<Rep, Period> d) {
        now_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
    }

private:
    std::chrono::system_clock::time_point now_;
};

class UtcClock {
public:
    // The current UTC time of the device (or of the installed source).
    static std::chrono::system_clock::time_point Now();
    // Installs a source; the caller keeps it alive while installed. nullptr restores the system
    // clock. Main thread only.
    static void SetSource(UtcSource* source);
};

}  // namespace sv

// Dates of the game: a UTC moment with 100 ns ticks (the resolution saved timers use), from the
// year 1 to the year 9999.
//
//   DateTime paidAt = TimerManager::I()->UtcNow();
//   TimeSpan waited = TimerManager::I()->UtcNow() - paidAt;       // 100 ns ticks
//   double seconds = std::chrono::duration<double>(waited).count();
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace shopvale {

// A span of time in 100 ns ticks. (Not named Ticks: components have a Ticks() member.)
using TimeSpan = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
using DateTime = std::chrono::time_point<std::chrono::system_clock, TimeSpan>;

namespace DateTimes {

// Ticks from 0001-01-01T00:00:00 to the Unix epoch.
inline constexpr int64_t kTicksAtUnixEpoch = 621'355'968'000'000'000;
// 0001-01-01T00:00:00, the "no date yet" value.
inline constexpr DateTime kMinValue{TimeSpan{-kTicksAtUnixEpoch}};
// 9999-12-31T23:59:59.9999999.
inline constexpr DateTime kMaxValue{TimeSpan{3'155'378'975'999'999'999 - kTicksAtUnixEpoch}};

// Ticks since the year 1 (the saved form) and back; out-of-range ticks clamp to the ends.
int64_t ToTicks(DateTime t);
DateTime FromTicks(int64_t ticksSinceYear1);

// A calendar moment in UTC; nullopt for an impossible date or time (the 30th of February,
// 24:00:00, the 61st second).
std::optional<DateTime> FromCivil(int year, int month, int day, int hour, int minute, int second);

// A device clock reading at tick resolution.
DateTime FromSystem(std::chrono::system_clock::time_point t);

// "2024-01-15T13:45:02Z" (fractions of a second are left out).
std::string ToIso(DateTime t);

}  // namespace DateTimes

}  // namespace shopvale

/*
 * Converts DateTime to and from saved ticks, calendar fields, the system clock and text. The tick
 * conversions shift between the Unix epoch and the year 1 and clamp at both ends, whereas
 * FromCivil rejects bad input instead of clamping it.
 */
#include "core/date_time.h"

#include "platform/format.h"

namespace shopvale::DateTimes {

int64_t ToTicks(DateTime t) {
    if (t < kMinValue) return 0;
    // Recurses once at most, because kMaxValue is not greater than itself.
    if (t > kMaxValue) return ToTicks(kMaxValue);
    return t.time_since_epoch().count() + kTicksAtUnixEpoch;
}

DateTime FromTicks(int64_t ticksSinceYear1) {
    if (ticksSinceYear1 <= 0) return kMinValue;
    const int64_t max = ToTicks(kMaxValue);
    if (ticksSinceYear1 >= max) return kMaxValue;
    return DateTime{TimeSpan{ticksSinceYear1 - kTicksAtUnixEpoch}};
}

std::optional<DateTime> FromCivil(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    if (year < 1 || year > 9999 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return std::nullopt;
    // Checked as ints first, since the chrono month and day types cannot reliably hold values
    // above 255 and an oversized number could wrap into a valid one.
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    const year_month_day ymd{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                             std::chrono::day{unsigned(day)}};
    // Catches days the month lacks, such as 29 February 2023.
    if (!ymd.ok()) return std::nullopt;
    const sys_seconds s = sys_days{ymd} + hours{hour} + minutes{minute} + seconds{second};
    return time_point_cast<TimeSpan>(s);
}

DateTime FromSystem(std::chrono::system_clock::time_point t) {
    return std::chrono::time_point_cast<TimeSpan>(t);
}

std::string ToIso(DateTime t) {
    using namespace std::chrono;
    // Floor rather than truncation keeps moments before 1970 right: half a second before the epoch
    // becomes 23:59:59 on 1969-12-31.
    const auto secs = floor<seconds>(t);
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    const hh_mm_ss hms{secs - day};
    return sv::Format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", int(ymd.year()),
                      unsigned(ymd.month()), unsigned(ymd.day()), hms.hours().count(),
                      hms.minutes().count(), hms.seconds().count());
}

}  // namespace shopvale::DateTimes

// Text formatting for game code: sv::Format("{0:00}", n) with the usual replacement-field syntax,
// plus the store's money and count formats. Backed by fmt.
//
// "N0" (whole number with group separators): rounded half away from zero, "-" before a negative
// amount, no "-0", "NaN" for not-a-number and "∞" / "-∞" for the infinities. The separator is
// the number culture's; the default culture uses ",". The culture is process-wide and is set
// from the main thread (a language picker), before or between frames.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace sv {

template <class... Args>
std::string Format(fmt::format_string<Args...> f, Args&&... args) {
    return fmt::format(f, std::forward<Args>(args)...);
}

// The group separator of the number culture ("," by default, "." for German, a no-break space
// for French ...). At most kMaxGroupSeparatorBytes bytes of UTF-8; a longer one is cut.
inline constexpr size_t kMaxGroupSeparatorBytes = 4;
std::string_view NumberGroupSeparator();
void SetNumberGroupSeparator(std::string_view separator);

// Bytes that any "N0" text fits in (the largest double has 309 digits).
inline constexpr size_t kMaxN0Bytes = 760;

// Writes `value` as "N0" into out[0 .. capacity) without allocating and returns the length
// written. A text longer than the buffer is cut at capacity (never mid-way through a separator)
// and no terminating zero is written.
size_t FormatN0To(char* out, size_t capacity, double value, std::string_view groupSeparator);
inline size_t FormatN0To(char* out, size_t capacity, double value) {
    return FormatN0To(out, capacity, value, NumberGroupSeparator());
}

// "N0" with the culture's separator, or with an explicit one ('\0': no separators).
std::string FormatN0(double value);
std::string FormatN0(double value, char groupSeparator);

}  // namespace sv

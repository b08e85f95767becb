// Text formatting for game code: sv::Format("{0:00}", n) with the usual replacement-field syntax,
// plus the store's money and count formats. Backed by fmt.
#pragma once

#include <fmt/format.h>

#include <string>

namespace sv {

template <class... Args>
std::string Format(fmt::format_string<Args...> f, Args&&... args) {
    return fmt::format(f, std::forward<Args>(args)...);
}

// Whole number with the locale's group separator, rounded half away from zero ("N0").
// The separator is "," for the default culture.
std::string FormatN0(double value, char groupSeparator = ',');

}  // namespace sv

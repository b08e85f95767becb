// The reply of a Daytime server (RFC 867), read as the store's network clock expects it:
//
//   "\n60310 24-01-15 13:45:02 00 0 0 877.5 UTC(NIST) * \n"
//          ^ index 7: "yy-MM-dd HH:mm:ss", the two-digit year meaning 2000-2099, UTC
//
// The reply comes from a server outside the game, so it is read strictly: at least 24 bytes,
// nothing but printable ASCII, spaces, tabs and line breaks, and the 17 characters at index 7
// exactly in the pattern with a real calendar date and time. Anything else is refused with the
// reason. A pure function of the bytes: no clock, no state.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/date_time.h"

namespace shopvale {

struct DaytimeParse {
    std::optional<DateTime> time;  // set on success
    const char* error = "";        // why the reply was refused
};

inline constexpr size_t kDaytimeMinReplyBytes = 24;
inline constexpr size_t kDaytimeDateOffset = 7;
inline constexpr size_t kDaytimeDateLength = 17;

DaytimeParse ParseDaytimeReply(std::string_view reply);

}  // namespace shopvale

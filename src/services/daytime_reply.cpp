#include "services/daytime_reply.h"

namespace shopvale {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Two decimal digits at s[at]; -1 when either is not a digit.
int TwoDigits(std::string_view s, size_t at) {
    if (!IsDigit(s[at]) || !IsDigit(s[at + 1])) return -1;
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

bool IsTextByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 0x20 && u < 0x7F) || u == '\n' || u == '\r' || u == '\t';
}

}  // namespace

DaytimeParse ParseDaytimeReply(std::string_view reply) {
    DaytimeParse out;
    if (reply.size() < kDaytimeMinReplyBytes) {
        out.error = "reply shorter than 24 bytes";
        return out;
    }
    for (char c : reply) {
        if (!IsTextByte(c)) {
            out.error = "reply is not plain text";
            return out;
        }
    }
    // "yy-MM-dd HH:mm:ss"
    const std::string_view d = reply.substr(kDaytimeDateOffset, kDaytimeDateLength);
    if (d[2] != '-' || d[5] != '-' || d[8] != ' ' || d[11] != ':' || d[14] != ':') {
        out.error = "no date at index 7";
        return out;
    }
    const int yy = TwoDigits(d, 0), month = TwoDigits(d, 3), day = TwoDigits(d, 6);
    const int hour = TwoDigits(d, 9), minute = TwoDigits(d, 12), second = TwoDigits(d, 15);
    if (yy < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) {
        out.error = "no date at index 7";
        return out;
    }
    out.time = DateTimes::FromCivil(2000 + yy, month, day, hour, minute, second);
    if (!out.time) out.error = "not a calendar date and time";
    return out;
}

}  // namespace shopvale

#include "platform/format.h"

#include <cmath>
#include <cstring>

namespace sv {

namespace {
// The culture's separator, kept in a fixed buffer so reading it never allocates.
char g_separator[kMaxGroupSeparatorBytes] = {','};
size_t g_separatorLength = 1;

struct Writer {
    char* out;
    size_t capacity;
    size_t length = 0;
    bool full = false;
    // Appends the whole piece or, when it does not fit, nothing more from here on.
    void Put(const char* s, size_t n) {
        if (full) return;
        if (length + n > capacity) {
            full = true;
            return;
        }
        std::memcpy(out + length, s, n);
        length += n;
    }
};
}  // namespace

std::string_view NumberGroupSeparator() {
    return {g_separator, g_separatorLength};
}

void SetNumberGroupSeparator(std::string_view separator) {
    size_t n =
        separator.size() < kMaxGroupSeparatorBytes ? separator.size() : kMaxGroupSeparatorBytes;
    // Cut at a character boundary: never keep the first bytes of a multi-byte character.
    while (n > 0 && n < separator.size() &&
           (static_cast<unsigned char>(separator[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(g_separator, separator.data(), n);
    g_separatorLength = n;
}

size_t FormatN0To(char* out, size_t capacity, double value, std::string_view groupSeparator) {
    Writer w{out, capacity};
    if (std::isnan(value)) {
        w.Put("NaN", 3);
        return w.length;
    }
    if (std::isinf(value)) {
        if (value < 0) w.Put("-", 1);
        w.Put("\xE2\x88\x9E", 3);  // ∞
        return w.length;
    }
    double r = std::round(value);  // half away from zero
    if (r == 0) r = 0;             // no "-0"
    char digits[kMaxN0Bytes];
    const auto result = fmt::format_to_n(digits, sizeof(digits), "{:.0f}", std::fabs(r));
    const size_t count = result.size < sizeof(digits) ? result.size : sizeof(digits);
    if (r < 0) w.Put("-", 1);
    const size_t lead = count % 3;
    for (size_t i = 0; i < count; ++i) {
        if (i != 0 && i % 3 == lead) w.Put(groupSeparator.data(), groupSeparator.size());
        w.Put(&digits[i], 1);
    }
    return w.length;
}

std::string FormatN0(double value) {
    char buffer[kMaxN0Bytes];
    return std::string(buffer, FormatN0To(buffer, sizeof(buffer), value));
}

std::string FormatN0(double value, char groupSeparator) {
    char buffer[kMaxN0Bytes];
    const std::string_view separator(&groupSeparator, groupSeparator ? 1 : 0);
    return std::string(buffer, FormatN0To(buffer, sizeof(buffer), value, separator));
}

}  // namespace sv

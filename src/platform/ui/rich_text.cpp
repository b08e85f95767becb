/*
 * Recognises a single sprite tag at the front of a string.
 */
#include "platform/ui/rich_text.h"

namespace sv {

size_t ParseSpriteTag(std::string_view s, int& sprite) {
    constexpr std::string_view kOpen = "<sprite=";
    if (s.substr(0, kOpen.size()) != kOpen) return 0;
    size_t i = kOpen.size();
    int value = 0, digits = 0;
    // Stopping at three digits keeps "<sprite=1234>" as text: the 4 fails the '>' test.
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < 3) {
        value = value * 10 + (s[i] - '0');
        ++digits;
        ++i;
    }
    if (digits == 0 || i >= s.size() || s[i] != '>') return 0;
    sprite = value;
    return i + 1;
}

}  // namespace sv

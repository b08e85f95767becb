#include "platform/from_chars.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace sv {
namespace {

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// strtod with std::from_chars' rules: no leading white space or '+', no hexadecimal form, and
// the value is left alone when nothing could be read or it is out of range.
template <class T, class Read>
std::from_chars_result ReadWithStrtod(const char* first, const char* last, T& value, Read read) {
    std::from_chars_result result{first, std::errc::invalid_argument};
    if (first == last || *first == '+' || IsSpace(*first)) return result;
    const bool negative = *first == '-';
    const char* digits = negative ? first + 1 : first;
    if (digits == last || *digits == '+' || *digits == '-' || IsSpace(*digits)) return result;
    if (last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        value = negative ? T(-0.0) : T(0);  // from_chars reads "0x1" as the 0 before the x
        return {digits + 1, std::errc()};
    }
    char small[64];
    std::string large;
    const size_t n = size_t(last - first);
    char* text = small;
    if (n >= sizeof small) {
        large.assign(first, last);
        text = large.data();
    } else {
        for (size_t i = 0; i < n; ++i) small[i] = first[i];
        small[n] = '\0';
    }
    char* end = nullptr;
    errno = 0;
    const T parsed = read(text, &end);
    if (end == text) return result;
    result.ptr = first + (end - text);
    // strtod also says ERANGE for numbers too small to keep all their digits; from_chars
    // refuses only those that do not fit at all.
    if (errno == ERANGE && (parsed == T(0) || parsed == T(HUGE_VAL) || parsed == T(-HUGE_VAL))) {
        result.ec = std::errc::result_out_of_range;
        return result;
    }
    value = parsed;
    result.ec = std::errc();
    return result;
}

}  // namespace

std::from_chars_result FromCharsByStrtod(const char* first, const char* last, float& value) {
    return ReadWithStrtod(first, last, value, [](const char* s, char** e) { return std::strtof(s, e); });
}

std::from_chars_result FromCharsByStrtod(const char* first, const char* last, double& value) {
    return ReadWithStrtod(first, last, value, [](const char* s, char** e) { return std::strtod(s, e); });
}

std::from_chars_result FromChars(const char* first, const char* last, float& value) {
#if defined(__EMSCRIPTEN__)
    return FromCharsByStrtod(first, last, value);
#else
    return std::from_chars(first, last, value);
#endif
}

std::from_chars_result FromChars(const char* first, const char* last, double& value) {
#if defined(__EMSCRIPTEN__)
    return FromCharsByStrtod(first, last, value);
#else
    return std::from_chars(first, last, value);
#endif
}

}  // namespace sv

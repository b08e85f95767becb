#include "platform/from_chars.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace sv {
namespace {

#if defined(__EMSCRIPTEN__)
// strtod with std::from_chars' rules: no leading white space or '+', no hexadecimal form, and
// the value is left alone when nothing could be read or it is out of range.
template <class T, class Read>
std::from_chars_result ReadWithStrtod(const char* first, const char* last, T& value, Read read) {
    std::from_chars_result result{first, std::errc::invalid_argument};
    if (first == last || *first == '+' || *first == ' ' || (*first >= '\t' && *first <= '\r'))
        return result;
    const char* digits = (*first == '-') ? first + 1 : first;
    if (last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        // from_chars reads "0x1" as the 0 before the x.
        value = (*first == '-') ? T(-0.0) : T(0);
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
    if (errno == ERANGE) {
        result.ec = std::errc::result_out_of_range;
        return result;
    }
    value = parsed;
    result.ec = std::errc();
    return result;
}
#endif

}  // namespace

std::from_chars_result FromChars(const char* first, const char* last, float& value) {
#if defined(__EMSCRIPTEN__)
    return ReadWithStrtod(first, last, value, [](const char* s, char** e) { return std::strtof(s, e); });
#else
    return std::from_chars(first, last, value);
#endif
}

std::from_chars_result FromChars(const char* first, const char* last, double& value) {
#if defined(__EMSCRIPTEN__)
    return ReadWithStrtod(first, last, value, [](const char* s, char** e) { return std::strtod(s, e); });
#else
    return std::from_chars(first, last, value);
#endif
}

}  // namespace sv

// Names for the cases of parameterised tests: readable, and the same on every run (gtest's
// default is an index, and ctest's a dump of the case's bytes). The parts are joined with '_',
// each reduced to letters and digits: "-3" -> "m3", "0.75" -> "0p75", "My age is 12." ->
// "MyAgeIs12".
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace shopvale::test {

inline std::string NamePart(std::string_view text) {
    std::string out;
    bool capital = true;
    for (char c : text) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) {
            capital = true;
            continue;
        }
        out += capital && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        capital = false;
    }
    return out.empty() ? "Empty" : out;
}

template <class T>
std::string NamePart(T value)
    requires std::is_arithmetic_v<T>
{
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", double(value));
        std::string out;
        for (const char* c = buffer; *c; ++c) {
            if (*c == '-') out += 'm';
            else if (*c == '.') out += 'p';
            else if (*c != '+') out += *c;
        }
        return out;
    }
}

template <class... Parts>
std::string CaseName(const Parts&... parts) {
    std::string name;
    ((name += (name.empty() ? "" : "_") + NamePart(parts)), ...);
    return name;
}

}  // namespace shopvale::test

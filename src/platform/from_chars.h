// Reads a floating-point number the way std::from_chars does (no leading spaces or '+', "C"
// locale, the whole range or a prefix of it). The browser's C++ library (emscripten 3.1.6)
// has std::from_chars for integers only, so there the reading goes through strtod.
#pragma once

#include <charconv>

namespace sv {

std::from_chars_result FromChars(const char* first, const char* last, float& value);
std::from_chars_result FromChars(const char* first, const char* last, double& value);

// The strtod-based reading the browser build uses, with std::from_chars' rules (built on every
// target, so it can be held against std::from_chars where that exists).
std::from_chars_result FromCharsByStrtod(const char* first, const char* last, float& value);
std::from_chars_result FromCharsByStrtod(const char* first, const char* last, double& value);

}  // namespace sv

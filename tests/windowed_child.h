// Running the shopvale program in its window from a test.
#pragma once

namespace shopvale::test {

#ifdef __SANITIZE_ADDRESS__
// The GL driver unloads its library at exit with a few blocks still held, which the leak checker
// can then no longer attribute; the windowed child is checked for everything but leaks (the
// headless runs check those).
inline constexpr const char* kWindowedChildEnv = "env ASAN_OPTIONS=detect_leaks=0 ";
#else
inline constexpr const char* kWindowedChildEnv = "";
#endif

}  // namespace shopvale::test

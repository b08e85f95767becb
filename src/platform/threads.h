// Whether this build may start threads of its own. The browser build may not: a page gets
// shared-memory threads only when its server sends cross-origin isolation headers, which a
// plain static server does not. Where the native program hands work to a thread (the save
// writer, the navigation rebuild) the browser does the same work on the main thread, between
// frames.
#pragma once

namespace sv {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreadsAvailable = false;
#else
inline constexpr bool kThreadsAvailable = true;
#endif

// A pause in a loop that waits for another thread: lets the core's other work (and the power
// saving) in without giving the core up.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace sv

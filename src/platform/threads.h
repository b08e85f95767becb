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

}  // namespace sv

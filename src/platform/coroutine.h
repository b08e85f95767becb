// The standard coroutine names, wherever the C++ library keeps them. The browser's library
// (emscripten 3.1.6) has them only in <experimental/coroutine>; this maps the few the routines
// use into std so the same code builds for both targets.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif

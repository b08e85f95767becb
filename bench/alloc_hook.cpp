/*
 * Replaces the plain global new and delete with malloc and free, raising a process-wide and a
 * per-thread count before each allocation. Both counts only grow, so callers subtract two
 * readings. While tracing is on, counting also writes the call stack to standard error.
 */
#include "alloc_hook.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> g_allocations{0};
std::atomic<bool> g_trace{false};
thread_local uint64_t t_allocations = 0;
thread_local bool t_inTrace = false;  // backtrace() may allocate itself

void Count() {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    ++t_allocations;
    if (!g_trace.load(std::memory_order_relaxed) || t_inTrace) return;
    // An allocation made while tracing re-enters Count(), is still counted, then returns above
    // instead of recursing.
    t_inTrace = true;
    void* frames[32];
    const int n = backtrace(frames, 32);
    static const char kHeader[] = "--- allocation\n";
    (void)!write(2, kHeader, sizeof kHeader - 1);
    backtrace_symbols_fd(frames, n, 2);
    t_inTrace = false;
}
}  // namespace

namespace bench {
uint64_t Allocations() { return g_allocations.load(std::memory_order_relaxed); }
uint64_t ThreadAllocations() { return t_allocations; }
void TraceAllocations(bool armed) {
    // Read once, on the first call; later environment changes have no effect.
    static const bool wanted = std::getenv("SHOPVALE_BENCH_ALLOC_TRACE") != nullptr;
    g_trace.store(armed && wanted, std::memory_order_relaxed);
}
}  // namespace bench

void* operator new(std::size_t n) {
    Count();
    // malloc(0) may return null, which would look like failure and throw, so zero bytes becomes
    // one.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Counted once, by the operator it forwards to.
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    Count();
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

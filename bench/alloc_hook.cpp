// The benchmark program's own malloc family: each call is counted, then handed to the C
// library's allocator. Defined in the executable, these override the C library's for every
// shared library too, so Bullet's and Detour's allocations are seen as well as ours.
#include "alloc_hook.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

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
    static const bool wanted = std::getenv("SHOPVALE_BENCH_ALLOC_TRACE") != nullptr;
    g_trace.store(armed && wanted, std::memory_order_relaxed);
}
void TraceNote(const char* line) {
    if (!g_trace.load(std::memory_order_relaxed)) return;
    size_t n = 0;
    while (line[n]) ++n;
    (void)!write(2, line, n);
}
}  // namespace bench

extern "C" {
void* malloc(size_t n) {
    Count();
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t n) {
    Count();
    return __libc_calloc(count, n);
}
void* realloc(void* p, size_t n) {
    Count();  // a grow may move the block: counted like a new one
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t alignment, size_t n) {
    Count();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    Count();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    Count();
    void* p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}

// operator new and delete go through the counted malloc and free.
void* operator new(std::size_t n) {
    if (void* p = malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return malloc(n ? n : 1); }
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }

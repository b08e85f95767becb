// Global operator new/delete for the test binary: plain malloc/free plus a per-thread count.
#include "alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {
constinit thread_local uint64_t t_allocations = 0;

void* CountedAlloc(std::size_t size) {
    ++t_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

uint64_t sv::test::AllocationsOnThisThread() {
    return t_allocations;
}

void* operator new(std::size_t size) {
    return CountedAlloc(size);
}
void* operator new[](std::size_t size) {
    return CountedAlloc(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

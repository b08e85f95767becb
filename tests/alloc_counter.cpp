// Global operator new/delete for the test binary: malloc/free underneath plus a per-thread count.
// Every replaceable form is defined here, so that new and delete always pair up through this
// file (the address sanitizer reports a mismatch when some forms come from elsewhere).
#include "alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {
// Routes each form of operator new through helpers that bump a per-thread counter before they call
// malloc or aligned_alloc, and gives the memory back with free in each form of delete. The plain
// forms turn a null result into std::bad_alloc, while the nothrow forms pass it on.
// AllocationsOnThisThread reads the counter, which delete never lowers, so callers compare two
// readings taken on the same thread.
constinit thread_local uint64_t t_allocations = 0;

void* TryAlloc(std::size_t size) noexcept {
    ++t_allocations;
    // malloc(0) may return null, which Alloc would mistake for running out of memory, so an empty
    // request asks for one byte.
    return std::malloc(size ? size : 1);
}

void* TryAllocAligned(std::size_t size, std::align_val_t align) noexcept {
    ++t_allocations;
    const std::size_t a = static_cast<std::size_t>(align);
    // With 16-byte alignment, 20 bytes become 35 / 16 * 16 = 32. A size of 0 stays 0 and takes the
    // next line's fallback of one full alignment unit.
    const std::size_t rounded = (size + a - 1) / a * a;  // aligned_alloc wants a multiple
    return std::aligned_alloc(a, rounded ? rounded : a);
}

void* Alloc(std::size_t size) {
    if (void* p = TryAlloc(size)) return p;
    throw std::bad_alloc();
}

void* AllocAligned(std::size_t size, std::align_val_t align) {
    if (void* p = TryAllocAligned(size, align)) return p;
    throw std::bad_alloc();
}
}  // namespace

uint64_t sv::test::AllocationsOnThisThread() {
    return t_allocations;
}

void* operator new(std::size_t n) {
    return Alloc(n);
}
void* operator new[](std::size_t n) {
    return Alloc(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return TryAlloc(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return TryAlloc(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return AllocAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return AllocAligned(n, a);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return TryAllocAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return TryAllocAligned(n, a);
}

void operator delete(void* p) noexcept {
    // free accepts null as well as memory from malloc or aligned_alloc, so the sized and aligned
    // forms below can ignore their extra arguments.
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

#include "platform/physics/bullet_memory.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/block_pool.h"

namespace sv::phys {

namespace {

constexpr size_t kGranule = 16;  // size classes step by this; blocks stay 16-byte aligned
constexpr size_t kClasses = kLargestPooled / kGranule;
constexpr uint32_t kUnpooled = 0;

// Sits in front of every block: which free list takes it back.
struct alignas(16) Header {
    uint32_t sizeClass;
};
static_assert(sizeof(Header) == 16, "blocks keep malloc's 16-byte alignment");

std::mutex g_mutex;  // worlds may live on other threads (tests); the lock is uncontended
// Never destroyed: a Bullet object freed while the program exits still has its pool.
BlockPool* const g_pools = new BlockPool[kClasses + 1];
std::atomic<uint64_t> g_system{0};
std::atomic<uint64_t> g_requests{0};

}  // namespace

void* BulletAllocate(size_t size) {
    g_requests.fetch_add(1, std::memory_order_relaxed);
    const uint32_t sizeClass = size <= kLargestPooled ? uint32_t((size + kGranule - 1) / kGranule) : kUnpooled;
    Header* header = nullptr;
    if (sizeClass != kUnpooled) {
        std::lock_guard lock(g_mutex);
        BlockPool& pool = g_pools[sizeClass];
        const uint64_t slabs = pool.slabs();
        header = static_cast<Header*>(pool.Take(sizeof(Header) + size_t(sizeClass) * kGranule));
        g_system.fetch_add(pool.slabs() - slabs, std::memory_order_relaxed);
    } else {
        header = static_cast<Header*>(std::malloc(sizeof(Header) + (size ? size : 1)));
        g_system.fetch_add(1, std::memory_order_relaxed);
    }
    if (!header) return nullptr;
    header->sizeClass = sizeClass;
    return header + 1;
}

void BulletFree(void* block) {
    if (!block) return;
    Header* header = static_cast<Header*>(block) - 1;
    const uint32_t sizeClass = header->sizeClass;
    if (sizeClass == kUnpooled) {
        std::free(header);
        return;
    }
    std::lock_guard lock(g_mutex);
    g_pools[sizeClass].Give(header);
}

uint64_t BulletSystemAllocations() { return g_system.load(std::memory_order_relaxed); }
uint64_t BulletRequests() { return g_requests.load(std::memory_order_relaxed); }

}  // namespace sv::phys

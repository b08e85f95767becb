// Bullet's heap. Every allocation Bullet makes comes here (through its allocator hook): blocks
// up to kLargestPooled bytes are kept when Bullet frees them and handed out again for the next
// request of their size, so a world whose objects come and go (characters through the pool,
// broadphase pairs and their contact algorithms, proxies) stops asking the system for memory
// once it has seen its busiest moment; each size grows by doubling slabs (block_pool.h), so a
// count that creeps past its old peak finds room already there. Larger blocks go straight to
// the system.
// Engine-internal: physics_world.cpp installs it before the first Bullet object exists.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sv::phys {

inline constexpr size_t kLargestPooled = 2048;  // bytes

void* BulletAllocate(size_t size);
void BulletFree(void* block);
// Heap calls so far (slabs of pooled sizes, and large blocks); a steady world adds none.
uint64_t BulletSystemAllocations();
// Blocks Bullet has asked for so far, served from the pool or not.
uint64_t BulletRequests();

}  // namespace sv::phys

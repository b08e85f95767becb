// Recycled blocks of one size, for allocators that must stop asking the heap once a game has
// seen its busiest moment (Bullet's heap, routine frames). A freed block waits on a list and is
// handed out again. An empty list is refilled with a whole slab of as many blocks as the pool
// already holds (at least a few kilobytes' worth), so the holdings double: a count that creeps
// past its old peak -- one more character than ever in the broadphase, one more routine of a
// size -- finds room already there instead of costing a heap call each time.
// A pool owns its slabs and frees them when it goes; the game's own pools live for the whole
// program (blocks come back to them until the very end). Not thread-safe: the caller locks
// where it must.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sv {

class BlockPool {
public:
    BlockPool() = default;
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // Every call with the same pool passes the same size, a multiple of 16 (the blocks keep
    // malloc's alignment). Null when the heap is exhausted.
    void* Take(size_t blockSize);
    void Give(void* block);

    size_t held() const { return held_; }        // blocks in all slabs, out or waiting
    uint64_t slabs() const { return slabCount_; }  // heap calls made so far

private:
    bool Refill(size_t blockSize);

    struct FreeBlock {
        FreeBlock* next;
    };
    struct alignas(16) Slab {
        Slab* next;  // every slab stays reachable from the pool
    };
    FreeBlock* free_ = nullptr;
    Slab* slabList_ = nullptr;
    size_t held_ = 0;
    uint64_t slabCount_ = 0;
};

}  // namespace sv

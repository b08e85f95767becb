#include "platform/block_pool.h"

#include <algorithm>
#include <cstdlib>

namespace sv {

namespace {
constexpr size_t kMinSlabBytes = 4096;
constexpr size_t kMinSlabBlocks = 4;
}  // namespace

BlockPool::~BlockPool() {
    while (slabList_) {
        Slab* next = slabList_->next;
        std::free(slabList_);
        slabList_ = next;
    }
}

void* BlockPool::Take(size_t blockSize) {
    if (!free_ && !Refill(blockSize)) return nullptr;
    FreeBlock* block = free_;
    free_ = block->next;
    return block;
}

void BlockPool::Give(void* block) {
    if (!block) return;
    auto* free = static_cast<FreeBlock*>(block);
    free->next = free_;
    free_ = free;
}

bool BlockPool::Refill(size_t blockSize) {
    const size_t count = std::max({held_, kMinSlabBlocks, kMinSlabBytes / blockSize});
    auto* slab = static_cast<Slab*>(std::malloc(sizeof(Slab) + count * blockSize));
    if (!slab) return false;
    ++slabCount_;
    slab->next = slabList_;
    slabList_ = slab;
    char* first = reinterpret_cast<char*>(slab + 1);
    for (size_t i = count; i-- > 0;) Give(first + i * blockSize);
    held_ += count;
    return true;
}

}  // namespace sv

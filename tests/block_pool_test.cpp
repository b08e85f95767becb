// The recycling block pool behind Bullet's heap and the routine frames: a count that creeps past
// its old peak one block at a time must cost a heap call only when the holdings double, blocks
// must be distinct and aligned, and a block given back must be the next one handed out.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "platform/block_pool.h"

namespace {

TEST(BlockPool, ACreepingPeakCostsAHeapCallOnlyAtEachDoubling) {
    struct Case {
        size_t blockSize;
        size_t peak;
    };
    for (const Case c : {Case{16, 3000}, Case{64, 1000}, Case{2064, 300}}) {
        SCOPED_TRACE(c.blockSize);
        sv::BlockPool pool;
        std::vector<void*> out;
        // Each round takes one block more than the last and gives them all back, as a crowd
        // that is one bigger every so often does.
        for (size_t n = 1; n <= c.peak; ++n) {
            for (size_t i = 0; i < n; ++i) out.push_back(pool.Take(c.blockSize));
            for (void* b : out) pool.Give(b);
            out.clear();
        }
        EXPECT_GE(pool.held(), c.peak);
        EXPECT_LT(pool.held(), 2 * c.peak + 4096 / c.blockSize + 4) << "at most double the peak";
        uint64_t doublings = 0;
        for (size_t h = 1; h < pool.held(); h *= 2) ++doublings;
        EXPECT_LE(pool.slabs(), doublings + 1) << "a heap call per doubling, not per new peak";
    }
}

TEST(BlockPool, BlocksAreDistinctAlignedAndReused) {
    sv::BlockPool pool;
    std::set<void*> seen;
    std::vector<void*> out;
    for (int i = 0; i < 500; ++i) {
        void* b = pool.Take(48);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
        EXPECT_TRUE(seen.insert(b).second) << "handed out twice while out";
        out.push_back(b);
    }
    const char* last = nullptr;  // in address order, no block reaches into the next
    for (void* b : seen) {
        const char* p = static_cast<const char*>(b);
        if (last) {
            EXPECT_GE(p - last, 48);
        }
        last = p;
    }
    const uint64_t slabs = pool.slabs();
    pool.Give(out[123]);
    EXPECT_EQ(pool.Take(48), out[123]) << "the block given back comes out next";
    EXPECT_EQ(pool.slabs(), slabs);
}

}  // namespace

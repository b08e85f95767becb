// Counts heap allocations made through operator new on the calling thread, for tests that check
// a hot path (Event::Invoke, TweenManager::Update) allocates nothing:
//
//   AllocationCounter allocations;
//   event.Invoke(3);
//   EXPECT_EQ(allocations.Count(), 0);
//
// alloc_counter.cpp replaces the global operator new/delete of the test binary to do this.
#pragma once

#include <cstdint>

namespace sv::test {

uint64_t AllocationsOnThisThread();

class AllocationCounter {
  public:
    AllocationCounter() : start_(AllocationsOnThisThread()) {}
    uint64_t Count() const { return AllocationsOnThisThread() - start_; }

  private:
    uint64_t start_;
};

}  // namespace sv::test

// Heap allocation counter for the benchmarks: every operator new of the process is counted.
#pragma once

#include <cstdint>

namespace bench {
uint64_t Allocations();
// Those of the calling thread only (the frame's, without the save writer's or the builders').
uint64_t ThreadAllocations();
// While armed, and when SHOPVALE_BENCH_ALLOC_TRACE is set in the environment, every allocation
// prints its call stack to standard error (to find what a steady frame allocates).
void TraceAllocations(bool armed);
}

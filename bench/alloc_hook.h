// Heap allocation counter for the benchmarks, at the malloc level: every malloc, calloc,
// realloc, memalign, posix_memalign and aligned_alloc of the process is counted, ours (operator
// new comes here too) and the libraries' (Bullet, Detour, the C++ runtime), on every thread.
#pragma once

#include <cstdint>

namespace bench {
uint64_t Allocations();
// Those of the calling thread only (the frame's, without the save writer's or the builders').
uint64_t ThreadAllocations();
// While armed, and when SHOPVALE_BENCH_ALLOC_TRACE is set in the environment, every allocation
// prints its call stack to standard error (to find what a steady frame allocates).
void TraceAllocations(bool armed);
// While tracing, writes a line between the traces (which frame ended, and whether it was steady).
void TraceNote(const char* line);
}

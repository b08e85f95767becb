// Heap allocation counter for the benchmarks: every operator new of the process is counted.
#pragma once

#include <cstdint>

namespace bench {
uint64_t Allocations();
}

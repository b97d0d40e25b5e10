// Counts heap allocations of the whole process, so a benchmark can prove
// that the code it times allocates nothing.
#pragma once

#include <cstdint>

namespace vanisk::bench {

uint64_t allocationCount();

}  // namespace vanisk::bench

// Interposes the C allocator (glibc), through which operator new allocates too.
#include "allocation_counter.h"

#include <atomic>
#include <cstddef>

extern "C" {
// glibc's own names for the functions defined below. The replacements must forward to these, since
// a call to plain malloc from inside malloc would recurse.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
}

namespace {
// Constant-initialised, so it already counts when static constructors allocate before main.
std::atomic<uint64_t> allocations{0};
}

extern "C" {
void* malloc(std::size_t size) {
    // Relaxed order suffices: the counter publishes no other data.
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
}

namespace vanisk::bench {

uint64_t allocationCount() { return allocations.load(std::memory_order_relaxed); }

}  // namespace vanisk::bench

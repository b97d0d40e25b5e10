/*
 * Changes process-wide state through the C library: environment variables and malloc's mmap
 * threshold.
 */
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "system/host_environment.h"

namespace vanisk::cli {

// The 1 replaces a value inherited from the shell.
void setHostEnvironment(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

void useBinaryStandardStreams() {}

void returnLargeBlocksWhenFreed() {
#if defined(__GLIBC__)
    // glibc's own starting threshold, held there.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace vanisk::cli

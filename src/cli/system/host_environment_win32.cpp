#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "system/host_environment.h"

namespace vanisk::cli {

// The plug-in reads its environment with GetEnvironmentVariableA, so the
// process environment block is the place, not the C runtime's copy.
void setHostEnvironment(const char* name, const std::string& value) { SetEnvironmentVariableA(name, value.c_str()); }

void useBinaryStandardStreams() {
    // Raw frames are bytes: no line-end translation on the standard streams.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

// Nothing to set for the Windows heap.
void returnLargeBlocksWhenFreed() {}

}  // namespace vanisk::cli

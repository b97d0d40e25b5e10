// The few services the filter needs from the operating system. The Windows
// build implements them with the Win32 API; other systems get a small
// stand-in so the core runs, and is tested, everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vanisk::platform {

// The separator of the host's paths: '\\' on Windows, '/' elsewhere.
char pathSeparator();

// The folder of the host application's executable, with its trailing
// separator. Returns false (and an empty string) when it cannot be found or
// does not fit in `size` bytes.
bool hostFolder(char* folder, std::size_t size);

// The seed of the noise generator at start: the calendar time in whole
// seconds, unless the host asked for a fixed seed (environment variable
// VANISK_SEED, a decimal number).
uint32_t noiseSeed();

// Opens the debug trace file for writing, truncating it, without following a
// link planted at its path; null when it cannot be opened. The file is the
// host's choice (environment variable VANISK_TRACE) or the platform's fixed
// trace path.
std::FILE* openTraceFile();

}  // namespace vanisk::platform

// How the host passes what the plug-in's ABI has no place for: the noise
// seed (VANISK_SEED) and the trace file (VANISK_TRACE), read by the start and
// run callbacks from the process environment.
#pragma once

#include <string>

namespace vanisk::cli {

void setHostEnvironment(const char* name, const std::string& value);

// Puts standard input and output in binary mode where the system translates
// line ends (Windows); elsewhere nothing to do.
void useBinaryStandardStreams();

// Large blocks (a frame, a borrower's band) go back to the system when they
// are freed. glibc otherwise raises its threshold for them as they are freed
// and keeps what each thread's heap freed at its top: extract, whose search
// measures on every core and whose motion trial then holds its bands on
// others, held the search's leftovers beside the trial's peak (some 150 MB
// at 1080p). Elsewhere nothing to do.
void returnLargeBlocksWhenFreed();

}  // namespace vanisk::cli

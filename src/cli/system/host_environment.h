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

}  // namespace vanisk::cli

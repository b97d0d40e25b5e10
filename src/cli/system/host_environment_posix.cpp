/*
 * Sets variables in the process environment, replacing any value already there.
 */
#include <cstdlib>

#include "system/host_environment.h"

namespace vanisk::cli {

void setHostEnvironment(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

void useBinaryStandardStreams() {}

}  // namespace vanisk::cli

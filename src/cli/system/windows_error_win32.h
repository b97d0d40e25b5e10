// The system's own words for a Win32 error code, as one line.
#pragma once

#include <windows.h>

#include <string>

namespace vanisk::cli {

std::string windowsErrorText(DWORD code);

}  // namespace vanisk::cli

// Paths of the filter's support files, formed from the host folder.
#pragma once

#include <cstddef>

namespace vanisk {

// Writes the host folder followed by `relative`, whose '/' separators become
// the platform's. Returns false, leaving an empty string, when the host folder
// is unknown or the path does not fit in `size` bytes.
bool composeHostPath(char* path, std::size_t size, const char* relative);

}  // namespace vanisk

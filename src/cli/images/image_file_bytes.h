// The whole of a picture file in memory, as both image readers take it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vanisk::cli {

// Throws CliError naming the file and the system's reason when it cannot be
// read.
std::vector<uint8_t> readImageFileBytes(const std::string& path);

}  // namespace vanisk::cli

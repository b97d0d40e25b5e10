/*
 * Reads a file in chunks until no bytes come, so its size need not be known beforehand; an empty
 * file gives an empty vector.
 */
#include "images/image_file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/cli_error.h"

namespace vanisk::cli {

std::vector<uint8_t> readImageFileBytes(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) throw CliError(path + ": " + std::strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    // fread returns 0 both at the end and on failure; only ferror tells them apart.
    if (std::ferror(file.get())) throw CliError(path + ": reading failed: " + std::strerror(errno));
    return bytes;
}

}  // namespace vanisk::cli

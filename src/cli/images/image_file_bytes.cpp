#include "images/image_file_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/cli_error.h"

namespace vanisk::cli {

std::vector<uint8_t> readImageFileBytes(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) throw CliError(path + ": " + std::strerror(errno));
    // Read in place, at the size the file has when opened (and one byte
    // more, where the end shows), grown if the file grows meanwhile.
    std::vector<uint8_t> bytes;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(file.get());
        if (size > 0) bytes.resize(static_cast<size_t>(size) + 1);
        std::rewind(file.get());
    } else {
        std::clearerr(file.get());  // not a file that seeks: read it as it comes
    }
    size_t held = 0;
    for (;;) {
        if (held == bytes.size()) bytes.resize(std::max<size_t>(65536, bytes.size() * 2));
        const size_t got = std::fread(bytes.data() + held, 1, bytes.size() - held, file.get());
        held += got;
        if (got == 0) break;
    }
    if (std::ferror(file.get())) throw CliError(path + ": reading failed: " + std::strerror(errno));
    bytes.resize(held);
    return bytes;
}

}  // namespace vanisk::cli

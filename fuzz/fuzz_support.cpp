#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace vanisk::fuzz {

namespace {

void put32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

const std::string& scratchFolder() {
    // Never destroyed, so the exit handler that removes it can still read it.
    static const std::string* folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vanisk-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) fail("cannot make a scratch folder");
        return new std::string(pattern);
    }();
    static const bool removedAtExit = [] {
        // A killed run leaves one small folder behind.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return true;
    }();
    (void)removedAtExit;
    return *folder;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) fail("cannot write " + path);
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) fail("cannot write " + path);
    std::fclose(file);
}

void removeFile(const std::string& path) { std::remove(path.c_str()); }

std::vector<uint8_t> bmpBytes(int width, int height, const std::vector<uint32_t>& pixels) {
    const int stride = (width * 3 + 3) / 4 * 4;
    const std::size_t size = 54 + static_cast<std::size_t>(stride) * height;
    std::vector<uint8_t> bytes(size, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 2, static_cast<uint32_t>(size));
    put32(bytes, 10, 54);
    put32(bytes, 14, 40);
    put32(bytes, 18, static_cast<uint32_t>(width));
    put32(bytes, 22, static_cast<uint32_t>(height));
    bytes[26] = 1;
    bytes[28] = 24;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const uint32_t pixel = pixels[static_cast<std::size_t>(row) * width + column];
            const std::size_t at = 54 + static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(column) * 3;
            bytes[at] = static_cast<uint8_t>(pixel);
            bytes[at + 1] = static_cast<uint8_t>(pixel >> 8);
            bytes[at + 2] = static_cast<uint8_t>(pixel >> 16);
        }
    }
    return bytes;
}

cli::PluginModule& pluginModule() {
    static cli::PluginModule module((setenv("VANISK_SEED", "12345", 1), cli::linkedPluginEntryPoints()));
    return module;
}

void fail(const std::string& message) {
    std::fprintf(stderr, "fuzz property broken: %s\n", message.c_str());
    std::abort();
}

}  // namespace vanisk::fuzz

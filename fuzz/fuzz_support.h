// What the fuzz targets share: a reader over the fuzzer's bytes, a scratch
// folder for bitmap files, BMP bytes and the plug-in module of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/plugin_host.h"

namespace vanisk::fuzz {

// Hands out the input front to back; past its end every read yields zeros,
// so a short input is still a complete case.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
    int32_t i32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(byte()) << (8 * i);
        return static_cast<int32_t>(value);
    }
    // A setting: mostly small (-16 .. 111), with the high bit a full 32-bit value.
    int32_t setting() {
        const uint8_t b = byte();
        if (b & 0x80) return i32();
        return static_cast<int32_t>(b) - 16;
    }
    // Up to `count` bytes, fewer at the end of the input.
    std::vector<uint8_t> bytes(std::size_t count) {
        const std::size_t available = size_ - position_;
        const std::size_t taken = count < available ? count : available;
        std::vector<uint8_t> result(data_ + position_, data_ + position_ + taken);
        position_ += taken;
        return result;
    }
    std::vector<uint8_t> rest() { return bytes(size_ - position_); }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// A folder of this process, made once, for the files a case writes.
const std::string& scratchFolder();

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
void removeFile(const std::string& path);

// A valid 24-bit bottom-up BMP; pixels 0xRRGGBB, stored rows from the bottom.
std::vector<uint8_t> bmpBytes(int width, int height, const std::vector<uint32_t>& pixels);

// The module linked into the target, registered once per process. Also fixes
// the noise seed, so that a case runs the same every time.
cli::PluginModule& pluginModule();

// Aborts with a message: a broken property is a finding like a crash.
[[noreturn]] void fail(const std::string& message);

}  // namespace vanisk::fuzz

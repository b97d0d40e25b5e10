/*
 * Moves raw bytes between streams or files and memory, with failures thrown as runtime_error
 * naming the stream or path. The stream functions handle one frame per call, its length set by the
 * caller's buffer. The file functions hold the whole content in memory, and the frame variant adds
 * a length check to the plain read.
 */
#include "raw_frames.h"

#include <stdexcept>

namespace vanisk::quality {

bool readFrame(std::FILE* stream, std::vector<uint8_t>& bytes, const std::string& what) {
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), stream);
    // Only an end met before the first byte is a normal one; 10 bytes of a 16-byte frame reach the
    // throw below.
    if (got == 0 && std::feof(stream)) return false;
    if (got != bytes.size()) throw std::runtime_error(what + ": the last frame is cut short");
    return true;
}

void writeFrame(std::FILE* stream, const std::vector<uint8_t>& bytes, const std::string& what) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
        throw std::runtime_error(what + ": write failed");
    }
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) throw std::runtime_error(path + ": cannot open");
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
    // The loop also ends on a read error, and the flag must be taken before fclose.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) throw std::runtime_error(path + ": read failed");
    return bytes;
}

std::vector<uint8_t> readFramesFile(const std::string& path, std::size_t frameBytes, std::size_t& frames) {
    std::vector<uint8_t> bytes = readFile(path);
    // Zero is tested first, as the modulo would divide by it; an empty file passes as 0 frames.
    if (frameBytes == 0 || bytes.size() % frameBytes != 0) {
        throw std::runtime_error(path + ": not a whole number of frames of " + std::to_string(frameBytes) + " bytes");
    }
    frames = bytes.size() / frameBytes;
    return bytes;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw std::runtime_error(path + ": cannot create");
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose runs first, so the file is closed even after a short write and a failed flush is
    // noticed.
    if (std::fclose(file) != 0 || !written) throw std::runtime_error(path + ": write failed");
}

}  // namespace vanisk::quality

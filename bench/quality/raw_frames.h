// Raw BGRA frames through pipes and files, as ffmpeg's rawvideo writes them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vanisk::quality {

// Reads one frame of `bytes.size()` bytes. False at the end of the stream;
// a frame cut short is an error that names `what`.
bool readFrame(std::FILE* stream, std::vector<uint8_t>& bytes, const std::string& what);
void writeFrame(std::FILE* stream, const std::vector<uint8_t>& bytes, const std::string& what = "standard output");

// A whole file of frames of `frameBytes` each.
std::vector<uint8_t> readFramesFile(const std::string& path, std::size_t frameBytes, std::size_t& frames);

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);

}  // namespace vanisk::quality

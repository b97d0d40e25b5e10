// Image sequences: the numbered pictures an editor exports frame by frame
// (VirtualDub's File > Export > Image sequence writes 24-bit BMPs, or PNGs), read as
// frames for commands that take pictures instead of a video.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vanisk::cli {

// The files a pattern such as "frames/shot*.bmp" names: `*` stands for any
// run of characters and `?` for one, in the file name only. Sorted as people
// number them: "shot9" before "shot10". Throws CliError when none matches.
std::vector<std::string> expandImagePattern(const std::string& pattern);

// Orders names with their digit runs compared as numbers.
bool numberedBefore(const std::string& a, const std::string& b);

// A picture in BGRA (bytes B, G, R, 255), rows from the top down.
struct BgraImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Reads an uncompressed 24- or 32-bit BMP (rows stored bottom up or top
// down). Throws CliError naming the file and what is wrong with it.
BgraImage readBmpImage(const std::string& path);

// A picture of the sequence, read by its extension: .png as PNG, anything
// else as BMP. With `rows` (1 or more), `pixels` may hold only the first
// rows (a PNG is inflated no further): what the motion fill's look-ahead
// needs when the bands around the logos end there.
BgraImage readSequenceImage(const std::string& path, int32_t rows = 0);

}  // namespace vanisk::cli

// A preview picture in JPEG, encoded by ffmpeg (there is no JPEG encoder
// of our own). POSIX only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "video/ffmpeg_tools.h"

namespace vanisk::cli {

// Encodes `pixels` (0x..RRGGBB, width x height, top row first) into the file
// at `path` (a temporary one, which may have no extension); `shownAs` names
// it in messages. Throws CliError with ffmpeg's reason when that fails.
void writeJpeg(const FfmpegTools& tools, const std::string& path, const std::string& shownAs, int32_t width,
               int32_t height, const std::vector<uint32_t>& pixels);

}  // namespace vanisk::cli

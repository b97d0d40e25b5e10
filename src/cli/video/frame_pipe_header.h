// The frames' pipe into the encoder as a YUV4MPEG stream: a header line
// names the size, rate, sample aspect and pixel format, and each frame
// follows a "FRAME" line. An encoder reading such a pipe needs none of these
// on its command line, so it can be started before the source is probed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "video/video_probe.h"

namespace vanisk::cli {

// What each frame's bytes follow.
inline constexpr char kYuv4mpegFrameLine[] = "FRAME\n";

// The stream's header, or none for a pixel format the stream cannot name as
// it is (ffmpeg's full-range "yuvj" formats, packed ones). Only what ffmpeg
// also gets from raw frames given their size and rate is said: no interlacing
// and no chroma siting, whose tags would end up in the written stream.
std::optional<std::string> yuv4mpegHeader(const std::string& pixelFormat, int32_t width, int32_t height,
                                          const Rational& frameRate, const Rational& sampleAspect);

}  // namespace vanisk::cli

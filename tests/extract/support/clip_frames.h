// Generated clips as the extraction's frame passes: rendered on the fly, or
// through x264 and back (the realistic case) via a raw file on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "extract/extraction.h"
#include "extract/support/synthetic_clip.h"

namespace vanisk::extract::test {

// Every frame of the clip, rendered again on each pass.
FramePass renderedFrames(const ClipSpec& clip);

// A BGRA frame (stride width * 4) as a 4:2:0 decoder gives it back, without a codec's loss:
// BT.601 limited-range Y per pixel, Cb and Cr averaged over 2x2 blocks and
// scaled back up bilinearly, then back to B, G, R rounded and cut to 0..255. A
// saturated logo's chroma then reaches its neighbours, as on any broadcast.
void subsampleChroma(std::vector<uint8_t>& bgra, int width, int height);

// True when an ffmpeg with libx264 is on the PATH.
bool x264Available();

// Encodes the clip with x264 (yuv420p at `crf`) and decodes it back to raw
// BGRA frames in `rawPath`. False when ffmpeg failed.
bool roundTripThroughX264(const ClipSpec& clip, const std::string& rawPath, int crf = 23);

// The frames of a raw BGRA file, read again on each pass.
FramePass rawFileFrames(const std::string& rawPath, int width, int height);

}  // namespace vanisk::extract::test

// Generated clips as the extraction's frame passes: rendered on the fly, or
// through x264 and back (the realistic case) via a raw file on disk.
#pragma once

#include <string>

#include "extract/extraction.h"
#include "extract/support/synthetic_clip.h"

namespace vanisk::extract::test {

// Every frame of the clip, rendered again on each pass.
FramePass renderedFrames(const ClipSpec& clip);

// True when an ffmpeg with libx264 is on the PATH.
bool x264Available();

// Encodes the clip with x264 (yuv420p at `crf`) and decodes it back to raw
// BGRA frames in `rawPath`. False when ffmpeg failed.
bool roundTripThroughX264(const ClipSpec& clip, const std::string& rawPath, int crf = 23);

// The frames of a raw BGRA file, read again on each pass.
FramePass rawFileFrames(const std::string& rawPath, int width, int height);

}  // namespace vanisk::extract::test

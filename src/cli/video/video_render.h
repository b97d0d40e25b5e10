// `vanisk run` on video files: decode, filter, encode, and the output
// appears only when all of it succeeded. POSIX only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plugin/frame_filter.h"
#include "plugin/plugin_host.h"
#include "video/rectangle_frames.h"
#include "video/video_pipeline.h"
#include "video/video_probe.h"

namespace vanisk::cli {

struct RenderJob {
    std::string input;
    std::string output;
    FilterRunOptions filter;
    EncoderOptions encoder;
    bool quiet = false;
};

void renderVideo(PluginModule& plugin, const RenderJob& job);

// The rectangle-only run: the crop the decoder hands over in BGRA, and the
// filter options for frames of the crop's size.
struct RectangleOnly {
    CropRectangle crop;
    FilterRunOptions filter;  // the job's, with the logo placed in the crop
};

// Whether only the logo's rectangle needs to pass through BGRA: the output is
// yuv420p of even size and the source yuv420p at a steady rate, so the rest
// of the frame goes to the encoder as decoded. None where the full-frame path
// must run, which also reports every setting or start problem as usual.
std::optional<RectangleOnly> planRectangleOnly(PluginModule& plugin, const RenderJob& job, const VideoFacts& facts);

// The checks every command that reads a video makes first: the input is a
// file, and an output (when given) is not the input itself.
void checkVideoInput(const std::string& input, const std::string& output);

}  // namespace vanisk::cli

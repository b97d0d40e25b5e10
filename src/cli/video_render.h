// `vanisk run` on video files: decode, filter, encode, and the output
// appears only when all of it succeeded. POSIX only.
#pragma once

#include <cstdint>
#include <string>

#include "frame_filter.h"
#include "plugin_host.h"
#include "video_pipeline.h"

namespace vanisk::cli {

struct RenderJob {
    std::string input;
    std::string output;
    FilterRunOptions filter;
    EncoderOptions encoder;
    bool quiet = false;
};

struct RenderResult {
    int64_t frames = 0;
};

RenderResult renderVideo(PluginModule& plugin, const RenderJob& job);

// The checks every command that reads a video makes first: the input is a
// file, and an output (when given) is not the input itself.
void checkVideoInput(const std::string& input, const std::string& output);

}  // namespace vanisk::cli

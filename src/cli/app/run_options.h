// The options of `vanisk run`, shared by its raw-frame and video paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/argument_list.h"
#include "app/motion_fill_options.h"
#include "plugin/frame_filter.h"
#include "plugin/plugin_host.h"
#include "system/atomic_output.h"

namespace vanisk::cli {

struct RunCommandOptions {
    FilterRunOptions filter;  // its chain made from --script or several --logo
    std::string scriptFile;   // --script: a processing-settings script
    bool raw = false;
    std::string imagePattern;  // --images: an image sequence in, OUTDIR (`output`) out
    int32_t width = 0;   // with raw: the frame size
    int32_t height = 0;
    std::string input;   // "-": standard input (raw only)
    std::string output;  // "-": standard output (raw only)
    ExistingOutput existing = ExistingOutput::Refuse;  // -y replaces an existing OUTPUT
    bool allowMoved = false;  // a rectangle the filter moves into the frame is meant
    // --motion-fill: where the camera's motion showed them, the pixels the
    // logo hides are borrowed from the frames around; none: the filter's
    // output as it is.
    std::optional<MotionFillRun> motionFill;
};

// Raw BGRA frames in, raw frames out.
int runRawFrames(PluginModule& plugin, const RunCommandOptions& options);

// An image sequence in, 24-bit BMPs of the same names into the folder `output`.
int runImageSequence(PluginModule& plugin, const RunCommandOptions& options);

// Any video file in, any video file out, through ffmpeg.
int runVideoFile(PluginModule& plugin, const RunCommandOptions& options, ArgumentList& videoOptions);

}  // namespace vanisk::cli

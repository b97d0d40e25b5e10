// What `vanisk run` is asked to do with a video file. POSIX only.
#pragma once

#include <optional>
#include <string>

#include "app/motion_fill_options.h"
#include "plugin/frame_filter.h"
#include "system/atomic_output.h"
#include "video/ffmpeg_tools.h"
#include "video/stream_copy.h"

namespace vanisk::cli {

// The exit status of a run whose input was damaged: the output holds every
// frame that could be read, but fewer than the input declares.
constexpr int kDamagedInputStatus = 3;

struct RenderJob {
    std::string input;
    std::string output;
    FilterRunOptions filter;
    EncoderOptions encoder;
    ExistingOutput existing = ExistingOutput::Refuse;
    AudioChoice audio = AudioChoice::Copy;
    bool ignoreDamage = false;  // a damaged input is a note, not a failure
    bool allowMoved = false;    // a rectangle the filter moves into the frame is meant
    bool quiet = false;
    // Borrow the pixels the logo hides from the frames around, where the
    // camera's motion showed them; none: the filter's output as it is.
    std::optional<MotionFillRun> motionFill;
};

}  // namespace vanisk::cli

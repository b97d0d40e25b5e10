// `vanisk run` on video files: decode, filter, encode, and the output
// appears only when all of it succeeded. POSIX only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "motion_fill/motion_fill.h"
#include "plugin/frame_filter.h"
#include "plugin/plugin_host.h"
#include "system/atomic_output.h"
#include "video/frame_decoder.h"
#include "video/frame_encoder.h"
#include "video/rectangle_frames.h"
#include "video/stream_copy.h"
#include "video/video_probe.h"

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
    std::optional<motion_fill::MotionFillSettings> motionFill;
};

// Runs the job; returns the exit status (0, or kDamagedInputStatus). Throws
// CliError for every other failure, leaving no output.
int renderVideo(PluginModule& plugin, const RenderJob& job);

// The rectangle-only run: the crop the decoder hands over in BGRA, the
// format of the whole frames that pass beside it, and the filter options
// for frames of the crop's size.
struct RectangleOnly {
    CropRectangle crop;
    YuvFormat yuv;
    FilterRunOptions filter;  // the job's chain, each instance's logo placed in the crop
    // Logos far apart: the crop is these parts of the frame stacked (as the
    // decoder stacks them), `crop` only its size; empty: `crop` itself.
    std::vector<CropRectangle> stacked;
    // With several instances: each one's rectangle widened to even edges,
    // the parts of the crop that go back into the frame; empty: all of it.
    std::vector<CropPaste> pastes;
};

// Whether only the logo's rectangle needs to pass through BGRA: the output
// keeps the source's planar YUV format (of 8 or 10 bits, any subsampling,
// a matrix and range the crop's conversion can express), the frame's sides
// are even and the rate steady, so the rest of the frame goes to the encoder
// as decoded. None where the full-frame path must run, which also reports
// every setting or start problem as usual.
std::optional<RectangleOnly> planRectangleOnly(PluginModule& plugin, const RenderJob& job, const VideoFacts& facts);

// Whether the job may take the rectangle-only path for some source; false
// when no probe's answer could make it (a trace, an encoder writing RGB).
bool mayRunRectangleOnly(const RenderJob& job);

// The checks every command that reads a video makes first: the input is a
// file, and an output (when given) is not the input itself.
void checkVideoInput(const std::string& input, const std::string& output);

}  // namespace vanisk::cli

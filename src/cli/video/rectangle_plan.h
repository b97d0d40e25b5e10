// Whether a run filters only the logo's rectangle, and how: the crop the
// decoder hands over in BGRA, the parts of it that go back into the frame,
// and the filter's settings for frames of the crop's size. POSIX only.
#pragma once

#include <optional>
#include <vector>

#include "plugin/frame_filter.h"
#include "plugin/plugin_host.h"
#include "video/rectangle_frames.h"
#include "video/render_job.h"
#include "video/video_probe.h"

namespace vanisk::cli {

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

}  // namespace vanisk::cli

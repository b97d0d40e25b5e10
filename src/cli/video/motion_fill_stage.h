// The look-ahead stage of `vanisk run --motion-fill`: each frame's band
// around the logo goes to the borrower before the filter runs, the frame to
// encode waits until the frames `reach` after it are in, and then the pixels
// the logo hid are blended in from those frames where the borrower has them,
// the filter's output staying everywhere else. POSIX only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "motion_fill/motion_fill.h"
#include "plugin/frame_filter.h"
#include "plugin/plugin_host.h"
#include "video/frame_relay.h"

namespace vanisk::cli {

// A logo as the stage sees it: its rectangle in the filtered picture's
// coordinates, the mask of the pixels the filter rebuilds (1), rows from
// the top, and the frames its instance works on (numbered as the filter
// numbers them).
struct MotionFillLogo {
    extract::PixelRect rect;
    std::vector<uint8_t> mask;
    FrameWindow window;
};

// Where the stage finds a frame's pictures: the BGRA picture the filter
// reads (the whole frame or the logo's crop, top row first) and the one it
// wrote, once the filter's step ran.
struct FilteredPictures {
    const uint32_t* source = nullptr;
    const uint32_t* filtered = nullptr;
};

// The logo of each instance of the run's chain, its rectangle moved by
// (-offsetX, -offsetY) into the picture the filter runs on, with the window
// the started filter gives that instance. Throws CliError when a set does
// not load or its rectangle does not fit in the frame.
std::vector<MotionFillLogo> motionFillLogos(PluginModule& plugin, const FilterRunOptions& filter,
                                            const FrameFilter& started, int32_t frameWidth, int32_t frameHeight,
                                            int32_t offsetX, int32_t offsetY);

class MotionFillStage {
public:
    // `frameWords`: the size of a frame to encode. `firstFrame`: the
    // filter's number of the first frame stepped. `repaste`, when the
    // filtered picture is not the frame to encode (the logo's crop in a YUV
    // frame), writes a picture into such a frame; else the picture is the
    // frame. Every buffer is allocated here.
    MotionFillStage(const motion_fill::MotionFillSettings& settings, const std::vector<MotionFillLogo>& logos,
                    int pictureWidth, int pictureHeight, std::size_t frameWords, uint32_t firstFrame,
                    std::function<void(const uint32_t* picture, uint32_t* frame)> repaste = {});

    // The step around the filter's: `pictures` says where the frame's source
    // and filtered pictures are for the frame being stepped. The first
    // `reach` frames it returns are none the encoder may take: the writer
    // (below) drops them, and finish() writes the last ones.
    FrameStep around(FrameStep inner, std::function<FilteredPictures(uint32_t* decoded, const uint32_t* stepped)> pictures);
    // The writer around the encoder's.
    std::function<void(const uint32_t*)> writer(std::function<void(const uint32_t*)> write);
    // Writes the frames still held, in order, once the relay has ended.
    void finish(const std::function<void(const uint32_t*)>& write);
    // Puts the stage into the relay's step and writer.
    void insertInto(FrameRelayStages& stages,
                    std::function<FilteredPictures(uint32_t* decoded, const uint32_t* stepped)> pictures);

private:
    struct Held {
        std::vector<uint32_t> frame;
        std::vector<uint32_t> picture;  // with a repaste only
        // Per logo: its instance worked on the frame and changed some of
        // its masked pixels.
        std::vector<uint8_t> filtered;
    };
    Held& held(int64_t frame) { return held_[static_cast<std::size_t>(frame % static_cast<int64_t>(held_.size()))]; }
    void addSources(const uint32_t* source, int64_t frame);
    // Blends frame t's borrowed pixels into its held frame.
    void complete(int64_t frame);

    int width_;
    int height_;
    int reach_;
    uint32_t firstFrame_;
    std::function<void(const uint32_t*, uint32_t*)> repaste_;
    std::vector<MotionFillLogo> logos_;
    std::vector<std::unique_ptr<motion_fill::MotionFill>> borrowers_;  // one per logo
    std::vector<Held> held_;  // reach + 1 frames
    int64_t stepped_ = 0;     // frames through the step
    int64_t emitted_ = 0;     // frames handed on complete
    int64_t dropped_ = 0;     // early writes the writer dropped
};

}  // namespace vanisk::cli

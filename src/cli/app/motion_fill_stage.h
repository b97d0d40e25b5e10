// The look-ahead of `--motion-fill`, the same for every frame source (raw
// frames, image sequences, video files, the preview): each frame's band
// around the logo goes to the borrower as it comes, the frame to hand on
// waits until the frames `reach` after it are in, and then the pixels the
// logo hid are blended in from those frames where the borrower has them, the
// filter's output staying everywhere else. Frames in, frames out: no reading
// or writing of its own, and no allocation once made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/motion_fill_options.h"
#include "motion_fill/motion_fill.h"
#include "plugin/frame_filter.h"
#include "plugin/plugin_host.h"

namespace vanisk::cli {

// A logo as the stage sees it: its rectangle in the filtered picture's
// coordinates, the mask of the pixels the filter rebuilds (1), rows from
// the top, and the frames its instance works on, numbered from the first
// frame pushed.
struct MotionFillLogo {
    extract::PixelRect rect;
    std::vector<uint8_t> mask;
    FrameWindow window;
    // 1 wherever the logo shows, also where the set's mask leaves a faint
    // pixel to the picture (empty: the mask): never a source.
    std::vector<uint8_t> covered;
    // False for an instance the run leaves to the filter alone: it keeps its
    // rectangle out of the others' sources but borrows nothing itself.
    bool borrows = true;
};

// The logo of each instance of the run's chain, its rectangle moved by
// (-offsetX, -offsetY) into the picture the filter runs on, with the window
// the started filter gives that instance. Throws CliError when a set does
// not load or its rectangle does not fit in the frame. Only the instances
// `fill` names borrow (every one when it names none).
std::vector<MotionFillLogo> motionFillLogos(PluginModule& plugin, const FilterRunOptions& filter,
                                            const FrameFilter& started, const MotionFillRun& fill, int32_t frameWidth,
                                            int32_t frameHeight, int32_t offsetX, int32_t offsetY);

class MotionFillStage {
public:
    // `frameWords`: the size of a frame to hand on. `repaste`, when the
    // filtered picture is not that frame (the logo's crop of a YUV frame),
    // writes a picture into such a frame; else the picture is the frame.
    // Every buffer is allocated here.
    MotionFillStage(const motion_fill::MotionFillSettings& settings, const std::vector<MotionFillLogo>& logos,
                    int pictureWidth, int pictureHeight, std::size_t frameWords,
                    std::function<void(const uint32_t* picture, uint32_t* frame)> repaste = {});

    // The next frame of the clip: `source` and `filtered`, the pictures the
    // filter read and wrote (top row first; the same when the filter passed
    // the frame), and `frame`, the frame to hand on (`filtered` itself
    // without a repaste). Returns the frame `reach` before it, completed, or
    // null while the look-ahead fills; it stays valid until the next call.
    const uint32_t* push(const uint32_t* source, const uint32_t* filtered, const uint32_t* frame);
    // Once the clip has ended: the next frame still held, completed, in
    // order; null when none is left.
    const uint32_t* drain();

    int reach() const { return reach_; }
    std::size_t frameWords() const { return held_.front().frame.size(); }

private:
    struct Held {
        std::vector<uint32_t> frame;
        std::vector<uint32_t> picture;  // with a repaste only
        // Per logo: its instance worked on the frame and changed some of
        // its masked pixels.
        std::vector<uint8_t> filtered;
    };
    Held& held(int64_t frame) { return held_[static_cast<std::size_t>(frame % static_cast<int64_t>(held_.size()))]; }
    // Blends frame t's borrowed pixels into its held frame.
    void complete(int64_t frame);

    int width_;
    int height_;
    int reach_;
    std::function<void(const uint32_t*, uint32_t*)> repaste_;
    std::vector<MotionFillLogo> logos_;
    std::vector<std::unique_ptr<motion_fill::MotionFill>> borrowers_;  // one per logo; null where it does not borrow
    std::vector<Held> held_;  // reach + 1 frames
    int64_t pushed_ = 0;      // frames in
    int64_t emitted_ = 0;     // frames handed on complete
};

}  // namespace vanisk::cli

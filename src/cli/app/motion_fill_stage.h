// The look-ahead of `--motion-fill` for frame sources read once (raw frames,
// image sequences, the preview): each frame's band around the logo goes to
// the borrower as it comes, the frame to hand on waits until the frames
// `reach` after it are in, and then the pixels the logo hid are blended in
// from those frames where the borrower has them, the filter's output staying
// everywhere else. A video file is read twice instead (MotionFillLookAhead),
// with the same result. Frames in, frames out: no reading or writing of its
// own, and no allocation once made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/motion_fill_borrowers.h"
#include "motion_fill/motion_fill.h"

namespace vanisk::cli {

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

    int reach_;
    std::function<void(const uint32_t*, uint32_t*)> repaste_;
    MotionFillBorrowers borrowers_;
    std::size_t pictureWords_;
    std::vector<Held> held_;  // reach + 1 frames
    int64_t pushed_ = 0;      // frames in
    int64_t emitted_ = 0;     // frames handed on complete
};

}  // namespace vanisk::cli

// The look-ahead of `--motion-fill` for frame sources read once (raw frames,
// image sequences, the preview): each frame's band around the logo goes to
// the borrower as it comes, the frame to hand on waits until the frames
// `reach` after it are in, and then the pixels the logo hid are blended in
// from those frames where the borrower has them, the filter's output staying
// everywhere else. A source that can be read twice (a video or raw file, an
// image sequence) is read ahead instead (MotionFillLookAhead), with the same
// result. Frames in, frames out, no allocation once made; the frames wait in
// memory, or in a temporary file where `reach + 1` whole frames would weigh
// too much (standard input at 1080p: 8 MB each, 780 MB at reach 96).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/motion_fill_borrowers.h"
#include "motion_fill/motion_fill.h"
#include "system/spool_file.h"

namespace vanisk::cli {

// Where the frames to hand on wait for the frames after them.
enum class WaitingFrames {
    InMemory,
    // A temporary file (SpoolFile), each read back when its fill is ready:
    // memory holds one frame whatever the reach.
    InTemporaryFile,
};

class MotionFillStage {
public:
    // `frameWords`: the size of a frame to hand on. `repaste`, when the
    // filtered picture is not that frame (the logo's crop of a YUV frame),
    // writes a picture into such a frame; else the picture is the frame.
    // Every buffer is allocated, and the temporary file made, here (throws
    // CliError naming the temporary folder when it cannot be).
    MotionFillStage(const motion_fill::MotionFillSettings& settings, const std::vector<MotionFillLogo>& logos,
                    int pictureWidth, int pictureHeight, std::size_t frameWords,
                    std::function<void(const uint32_t* picture, uint32_t* frame)> repaste = {},
                    WaitingFrames waiting = WaitingFrames::InMemory);

    // The next frame of the clip: `source` and `filtered`, the pictures the
    // filter read and wrote (top row first; the same when the filter passed
    // the frame), and `frame`, the frame to hand on (`filtered` itself
    // without a repaste). Returns the frame `reach` before it, completed, or
    // null while the look-ahead fills; it stays valid until the next call.
    // With the frames in a temporary file, throws CliError when it cannot be
    // written or read.
    const uint32_t* push(const uint32_t* source, const uint32_t* filtered, const uint32_t* frame);
    // Once the clip has ended: the next frame still held, completed, in
    // order; null when none is left.
    const uint32_t* drain();

    int reach() const { return reach_; }
    std::size_t frameWords() const { return frameWords_; }

private:
    struct Held {
        std::vector<uint32_t> frame;    // in memory only
        std::vector<uint32_t> picture;  // with a repaste only
        // Per logo: its instance worked on the frame and changed some of
        // its masked pixels.
        std::vector<uint8_t> filtered;
    };
    std::size_t slotOf(int64_t frame) const {
        return static_cast<std::size_t>(frame % static_cast<int64_t>(held_.size()));
    }
    Held& held(int64_t frame) { return held_[slotOf(frame)]; }
    // Frame t, completed: its borrowed pixels blended into the held frame.
    const uint32_t* complete(int64_t frame);

    int reach_;
    std::function<void(const uint32_t*, uint32_t*)> repaste_;
    MotionFillBorrowers borrowers_;
    std::size_t pictureWords_;
    std::size_t frameWords_;
    std::vector<Held> held_;  // reach + 1 frames
    std::unique_ptr<SpoolFile> spool_;  // the frames, slot by slot as held_, when they wait on disk
    std::vector<uint32_t> readBack_;    // the frame read back from spool_
    int64_t pushed_ = 0;      // frames in
    int64_t emitted_ = 0;     // frames handed on complete
};

}  // namespace vanisk::cli

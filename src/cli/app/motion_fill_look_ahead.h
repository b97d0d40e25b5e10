// The look-ahead of `--motion-fill` for a source that can be read twice (a
// video file): a second reader of the same frames hands over each frame's
// bands alone, `reach` frames ahead of the frame being filtered, so that the
// frame is completed as soon as it is filtered and none waits to be handed
// on. What it holds is the borrowers' bands (2 reach + 1 of them) and one
// picture read ahead, whatever the reach and the frame's size. Frames in,
// frames out; no allocation once made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/motion_fill_borrowers.h"

namespace vanisk::cli {

// What the second reader hands over per frame.
enum class AheadPicture {
    Whole,  // the source picture the filter reads, whole (the logo's crop)
    Bands,  // bands() alone, stacked top down, each at the left of rows bandsWidth() wide
};

class MotionFillLookAhead {
public:
    // `input` names the source in errors.
    MotionFillLookAhead(const motion_fill::MotionFillSettings& settings, const std::vector<MotionFillLogo>& logos,
                        int pictureWidth, int pictureHeight, AheadPicture ahead, std::string input);

    // The parts of the picture the second reader must hand over with Bands,
    // picture coordinates, and the width of their stack.
    const std::vector<extract::PixelRect>& bands() const { return borrowers_.bands(); }
    int bandsWidth() const { return stackWidth_; }

    // Where the pictures ahead come from: reads the next one into its
    // argument, false at the end. Set before the first frame unless bands()
    // is empty: then no logo borrows, and nothing is read.
    void readAheadWith(std::function<bool(uint32_t* picture)> read) { read_ = std::move(read); }

    // The next frame of the run, in order: `source` and `filtered`, the
    // pictures the filter read and wrote (the same when it passed the
    // frame). Blends the borrowed pixels into `picture` (the filtered one or
    // a copy of it); true when it changed something. Throws CliError when
    // the second reader ended before this frame.
    bool complete(const uint32_t* source, const uint32_t* filtered, uint32_t* picture);
    // Once the run's frames ended after `frames`: throws CliError unless the
    // second reader ended there too.
    void finish(int64_t frames);

private:
    // Reads pictures ahead until frame `last` is in or the reader ended.
    void readUpTo(int64_t last);
    [[noreturn]] void throwMismatch(const std::string& runFrames) const;

    MotionFillBorrowers borrowers_;
    AheadPicture ahead_;
    std::string input_;
    int stackWidth_ = 0;
    std::function<bool(uint32_t*)> read_;
    std::vector<uint32_t> picture_;  // the picture read ahead
    std::vector<uint8_t> marks_;     // per logo, for the frame completed
    int64_t added_ = 0;              // pictures read ahead
    bool ended_ = false;             // the second reader ended after `added_`
    int64_t completed_ = 0;          // frames completed
};

}  // namespace vanisk::cli

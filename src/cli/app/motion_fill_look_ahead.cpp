/*
 * Completes each filtered frame at once by keeping a second reader `reach` frames ahead of it.
 * complete() reads ahead, marks the logos whose pixels the filter changed and then blends; it
 * numbers the frames itself, so it must be called once per frame, in order. finish() then compares
 * the two readers' frame counts. When no logo borrows, both return before the reader is called.
 */
#include "app/motion_fill_look_ahead.h"

#include <algorithm>
#include <utility>

#include "app/cli_error.h"

namespace vanisk::cli {

MotionFillLookAhead::MotionFillLookAhead(const motion_fill::MotionFillSettings& settings,
                                         const std::vector<MotionFillLogo>& logos, int pictureWidth,
                                         int pictureHeight, AheadPicture ahead, std::string input)
    : borrowers_(settings, logos, pictureWidth, pictureHeight), ahead_(ahead), input_(std::move(input)) {
    std::size_t words = static_cast<std::size_t>(pictureWidth) * static_cast<std::size_t>(pictureHeight);
    if (ahead_ == AheadPicture::Bands) {
        int rows = 0;
        for (const extract::PixelRect& band : borrowers_.bands()) {
            // The stack is as wide as the widest band and as high as all of them together: bands
            // of 200x50 and 120x40 need 200 x 90 pixels.
            stackWidth_ = std::max(stackWidth_, band.width);
            rows += band.height;
        }
        words = static_cast<std::size_t>(stackWidth_) * static_cast<std::size_t>(rows);
    }
    picture_.assign(words, 0);
    marks_.assign(borrowers_.logoCount(), 0);
}

void MotionFillLookAhead::readUpTo(int64_t last) {
    // added_ is also the number of the next picture: at reach 8, frame 0 reads pictures 0 to 8 and
    // each later frame one more, until the reader ends.
    while (added_ <= last && !ended_) {
        if (!read_(picture_.data())) {
            ended_ = true;
            return;
        }
        if (ahead_ == AheadPicture::Bands) {
            borrowers_.addBands(picture_.data(), stackWidth_, added_);
        } else {
            borrowers_.addPicture(picture_.data(), added_);
        }
        ++added_;
    }
}

bool MotionFillLookAhead::complete(const uint32_t* source, const uint32_t* filtered, uint32_t* picture) {
    const int64_t frame = completed_++;
    if (bands().empty()) return false;  // no logo borrows
    // The frames it may borrow from: up to `reach` after it, or the clip's end.
    readUpTo(frame + borrowers_.reach());
    // Near the clip's end fewer than `reach` later pictures come in, which is fine as long as this
    // frame's own did.
    if (frame >= added_) throwMismatch("more");
    borrowers_.markFiltered(static_cast<uint32_t>(frame), source, filtered, marks_.data());
    return borrowers_.blend(frame, marks_.data(), picture);
}

void MotionFillLookAhead::finish(int64_t frames) {
    if (bands().empty()) return;
    // One more than the run's frames: the reader must have ended by then.
    readUpTo(frames);
    // After 100 frames a matching reader fails on picture number 100, which leaves added_ at 100
    // and ended_ set.
    if (added_ != frames || !ended_) throwMismatch(std::to_string(frames));
}

void MotionFillLookAhead::throwMismatch(const std::string& runFrames) const {
    throw CliError(input_ + ": the look-ahead of --motion-fill read " + (ended_ ? "" : "more than ") +
                   std::to_string(added_) + " frames, the run " + runFrames +
                   "; both decoders must give the same frames");
}

}  // namespace vanisk::cli

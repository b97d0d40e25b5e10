/*
 * Delays the frames in a ring so that each is completed only after the `reach` frames behind it
 * have gone to the borrowers. push() stores the frame with its marks and, once the ring is full,
 * returns the oldest one completed. After the last push(), drain() has to be called until it
 * returns null, or the frames still held are lost.
 */
#include "app/motion_fill_stage.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace vanisk::cli {

MotionFillStage::MotionFillStage(const motion_fill::MotionFillSettings& settings,
                                 const std::vector<MotionFillLogo>& logos, int pictureWidth, int pictureHeight,
                                 std::size_t frameWords, std::function<void(const uint32_t*, uint32_t*)> repaste,
                                 WaitingFrames waiting)
    : reach_(settings.reach),
      repaste_(std::move(repaste)),
      borrowers_(settings, logos, pictureWidth, pictureHeight),
      pictureWords_(static_cast<std::size_t>(pictureWidth) * static_cast<std::size_t>(pictureHeight)),
      frameWords_(frameWords) {
    // Frame n uses slot n % (reach + 1): at reach 2, frame 3 takes slot 0, which frame 0 left when
    // push() of frame 2 handed it on.
    held_.resize(static_cast<std::size_t>(reach_) + 1);
    if (waiting == WaitingFrames::InTemporaryFile) {
        spool_ = std::make_unique<SpoolFile>(frameWords * sizeof(uint32_t), held_.size(),
                                             "that holds the frames waiting for --motion-fill's look-ahead");
        readBack_.assign(frameWords, 0);
    }
    for (Held& slot : held_) {
        if (!spool_) slot.frame.assign(frameWords, 0);
        slot.filtered.assign(borrowers_.logoCount(), 0);
        if (repaste_) slot.picture.assign(pictureWords_, 0);
    }
}

const uint32_t* MotionFillStage::complete(int64_t frame) {
    Held& slot = held(frame);
    uint32_t* waited = slot.frame.data();
    if (spool_) {
        spool_->read(slotOf(frame), readBack_.data());
        waited = readBack_.data();
    }
    // With a repaste the blend goes into the kept filtered picture, and the waiting frame is
    // rewritten only if something was blended; without one the frame is blended in place.
    uint32_t* picture = repaste_ ? slot.picture.data() : waited;
    const bool blended = borrowers_.blend(frame, slot.filtered.data(), picture);
    if (blended && repaste_) repaste_(slot.picture.data(), waited);
    return waited;
}

const uint32_t* MotionFillStage::push(const uint32_t* source, const uint32_t* filtered, const uint32_t* frame) {
    const int64_t number = pushed_++;
    borrowers_.addPicture(source, number);
    Held& slot = held(number);
    if (spool_) {
        spool_->write(slotOf(number), frame);
    } else {
        std::copy(frame, frame + frameWords_, slot.frame.begin());
    }
    if (repaste_) std::copy(filtered, filtered + pictureWords_, slot.picture.begin());
    // The marks are taken now because the source picture is not kept here until blend() needs
    // them, `reach` frames later.
    borrowers_.markFiltered(static_cast<uint32_t>(number), source, filtered, slot.filtered.data());
    if (number < reach_) return nullptr;
    // The frame `reach` back now has every frame it may borrow from.
    return drain();
}

const uint32_t* MotionFillStage::drain() {
    // A clip of 3 frames at reach 8 gets null from every push(), and all three frames come out
    // here.
    if (emitted_ == pushed_) return nullptr;
    return complete(emitted_++);
}

}  // namespace vanisk::cli

// Borrowing the picture under a static logo from the frames around: the
// host adds each frame's band in order and, once the frames `reach` ahead of
// frame t are in (or the clip has ended), asks for frame t's fill. Everything
// is sized when the borrower is made; adding and borrowing allocate nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "motion_fill/band_alignment.h"
#include "motion_fill/band_frame.h"
#include "motion_fill/borrowed_fill.h"
#include "motion_fill/motion_model.h"

namespace vanisk::motion_fill {

// Frames up to this far are accepted by the accepted residual alone.
inline constexpr int kSteadyDistance = 24;
// The longest reach: a slow move (half a pixel a frame) shows the middle of
// a logo some 50 pixels wide only after as many frames.
inline constexpr int kMaxMotionReach = 96;

struct MotionFillSettings {
    int reach = 24;             // frames looked at on either side of the frame filled
    int margin = 48;            // the band: the logo's rectangle grown by this many pixels
    int maskGrowth = 2;         // a source pixel this close to the logo is not borrowed
    int sources = 3;            // frames combined per pixel, the nearest first
    double acceptedResidual = 6.0;  // mean luma difference of the aligned surroundings
    // Beyond kSteadyDistance frames the accepted residual grows by this many
    // levels a frame: the light, the parallax and the codec's noise drift
    // apart with time even where the alignment holds, and a fixed limit
    // would refuse exactly the far frames a slow move needs.
    double residualGrowth = 0.15;
    int feather = 3;            // pixels over which borrowed colours fade into the filter's
    int rampFrames = 3;         // frames over which a pixel's weight may rise to full
    MotionKind kind = MotionKind::similarity;
};

// An empty text, or what is wrong with the settings.
std::string motionFillSettingsError(const MotionFillSettings& settings);

// The band the borrower keeps of each frame: the rectangle grown by the
// margin, inside the frame.
PixelRect bandAround(const PixelRect& logo, int frameWidth, int frameHeight, int margin);

class MotionFill {
public:
    // `mask`: logo-rectangle sized, rows from the top, nonzero where the
    // logo covers the picture (the pixels to borrow). The settings must be
    // valid (motionFillSettingsError) and the rectangle inside the frame.
    // `otherLogos` (frame coordinates): static logos beside this one, whose
    // pixels within the band are neither borrowed nor aligned on. `covered`
    // (as `mask`; null: the mask): every pixel the logo shows in, a
    // translucent one too, which is no source either.
    MotionFill(const MotionFillSettings& settings, int frameWidth, int frameHeight, const PixelRect& logo,
               const uint8_t* mask, std::ptrdiff_t maskStride, const std::vector<PixelRect>& otherLogos = {},
               const uint8_t* covered = nullptr);

    // The area every added frame must cover, frame coordinates.
    const PixelRect& band() const { return band_; }
    int reach() const { return settings_.reach; }

    // Adds the next frame of the clip, the logo still in it: numbers follow
    // one another from the first frame added. A frame that follows no
    // earlier one in one shot (a cut) links to nothing.
    void addFrame(const FrameView& frame);
    // Adds the next frame as addFrame does, taking its link to the frame
    // before from `measured`, which has just added the same frame: a
    // borrower of the same band, logo and alignment settings (another reach,
    // say), so that comparing reaches measures the motion once.
    void addFrameLinkedAs(const FrameView& frame, const MotionFill& measured);
    // Before the first frame: this borrower keeps no pictures of its own but
    // reads them from `measured`, which must have a reach at least as long
    // and add every frame before this one takes it with addFrameLinkedAs.
    // Comparing reaches then holds the frames once, not once per reach.
    void shareFramesOf(const MotionFill& measured);
    // Tells the borrower that frames do not continue the shot (a seek, a
    // gap): the next frame added starts afresh.
    void breakShot() { shotBroken_ = true; }

    // The fill of frame t, among the frames held: the frames up to `reach`
    // after it must have been added unless the clip ended. Frames are asked
    // for in order; the result stays valid until the next call.
    const BorrowedFill& borrow(int64_t frame);

    // The oldest and newest frames held.
    int64_t oldestFrame() const;
    int64_t newestFrame() const { return newest_; }

private:
    BandFrame& slot(int64_t frame) { return ring_[static_cast<std::size_t>(frame % static_cast<int64_t>(ring_.size()))]; }
    const BandFrame& slot(int64_t frame) const {
        return ring_[static_cast<std::size_t>(frame % static_cast<int64_t>(ring_.size()))];
    }
    // The frame's pictures: this borrower's own, or the measuring one's.
    const BandFrame& pictures(int64_t frame) const { return framesOf_ != nullptr ? framesOf_->slot(frame) : slot(frame); }
    bool held(int64_t frame) const { return frame >= oldestFrame() && frame <= newest_ && frame >= 0; }
    // `measured`: the borrower whose link to take, or null to measure it.
    void storeFrame(const FrameView& frame, const MotionFill* measured);
    bool linkToPrevious(const BandFrame& current, const BandFrame& previous, AffineMap& map);
    // `fromSamples`: from's, gathered. `residual`, when given, gets the
    // accepted map's mean difference.
    bool refineAndAccept(const BandFrame& from, const AlignedSamples& fromSamples, const BandFrame& to, AffineMap& map,
                         bool matchBlocksFirst, double accepted, double* residual = nullptr);
    // The largest residual accepted for a source this many frames away.
    double acceptedAt(int distance) const;
    // Whether the map puts some pixel still short of sources on an open one.
    bool showsAnyNeeded(const AffineMap& map) const;
    int sampleFrom(const BandFrame& source, const AffineMap& map);
    void combineSamples(bool continuesLast);
    void featherWeights();

    MotionFillSettings settings_;
    PixelRect band_;
    BandMasks masks_;
    std::vector<BandFrame> ring_;  // 2 reach + 1 frames
    const MotionFill* framesOf_ = nullptr;  // set: ring_ holds the links alone
    int64_t newest_ = -1;
    int64_t first_ = -1;
    bool shotBroken_ = false;

    // Per pixel to fill, in the rectangle's order: the masked pixels.
    std::vector<int> fillPixels_;          // index into the rectangle
    struct BandPoint {
        int x = 0, y = 0;
    };
    std::vector<BandPoint> fillPoints_;    // the same pixels, band coordinates
    std::vector<uint8_t> samples_;         // sources x 3 bytes per fill pixel
    std::vector<uint8_t> sampleCounts_;
    std::vector<uint8_t> previousWeights_;  // per rectangle pixel, before feathering
    int64_t lastBorrowed_ = -1;
    AlignedSamples aligned_;  // of the frame aligned from: the one filled or linked
    std::vector<PointMatch> matches_;
    std::vector<double> fitScratch_;
    std::vector<int32_t> weightSums_;       // (width + 1) x (height + 1)
    BorrowedFill fill_;
};

}  // namespace vanisk::motion_fill

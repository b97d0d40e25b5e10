// One paste place of the motion trial over one stretch, fed a frame at a
// time as the stretch is read: the place's clean crop, the logo pasted on
// it, the band around it through a borrower per reach, and the scored
// frames with the filter's output and each reach's borrowing blended in.
// It holds what the borrowers keep (2 reach + 1 bands of the longest) and
// the scored crops, never the stretch: at 1080p a stretch of the trial is
// hundreds of megabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "motion_fill/motion_fill.h"
#include "tune/run_score.h"
#include "tune/tune.h"

namespace vanisk::tune {

struct PlaceStretch {
    std::size_t place = 0;  // index into the samples' places
    std::size_t run = 0;    // seeds the paste's noise, apart from the search's runs
    PixelRect band;         // the borrowers' band around the place, frame coordinates
    int frames = 0;         // in the stretch
    int scoredFirst = 0;    // the first scored frame (it only leads in)
    int scored = 0;         // frames scored from there
};

class PlaceBorrowing {
public:
    // `reaches`: those measured, in order; the longest measures the motion,
    // the others read its pictures and links.
    PlaceBorrowing(const TuneSamples& samples, const TuneOptions& options, const CodecNoise& noise,
                   const TuneSettings& settings, const Evaluator& evaluate, const std::vector<int>& reaches,
                   const PlaceStretch& stretch);
    PlaceBorrowing(const PlaceBorrowing&) = delete;
    PlaceBorrowing& operator=(const PlaceBorrowing&) = delete;

    // A frame in two steps: addFrame takes the stretch's next frame
    // (numbered from 0 in `frame.number`'s stead; it must cover the band)
    // and measures its motion, then borrowAtReach for every reach, in any
    // order or at once, lets that reach's borrower take it and fill the
    // frame now `reach` old.
    void addFrame(const FrameView& frame);
    void borrowAtReach(std::size_t reach);
    // After the stretch's last frame, for every reach: the fills of the
    // frames still waiting for theirs.
    void endAtReach(std::size_t reach);
    // Then: the filter alone's score, and each reach's.
    std::vector<RunScore> scores() const;

private:
    // Frame t's fill from reach r's borrower, when t is asked for: blended
    // into the filter's output once that is there, kept until then.
    void blend(std::size_t r, int64_t t);
    void blendAndScore(std::size_t r, int64_t t, const motion_fill::BorrowedFill& fill);
    void filterScored();

    const TuneSettings& settings_;
    const Evaluator& evaluate_;
    std::vector<int> reaches_;
    PlaceStretch stretch_;
    PixelRect place_;
    PasteStream paste_;
    std::vector<motion_fill::MotionFill> borrowers_;
    std::size_t measuring_ = 0;
    // The frames the borrowers are fed and asked for, as a run asks them.
    int64_t firstAsked_ = 0;
    int64_t lastScored_ = 0;
    int64_t firstFed_ = 0;
    int64_t lastFed_ = 0;
    int64_t next_ = 0;  // the next frame's index in the stretch
    int64_t firstNumber_ = 0;  // the stretch's first frame's number
    std::vector<uint32_t> truth_;   // the current frame's crop
    std::vector<uint8_t> picture_;  // the current frame's band, pasted
    FrameView view_;                // of it, numbered in the stretch
    bool fed_ = false;              // whether the borrowers take the current frame
    CropRun scoredTruth_;
    CropRun scoredPasted_;
    CropRun filtered_;
    bool haveFiltered_ = false;
    // Per reach: the frame being blended, and the score of those blended.
    std::vector<std::vector<uint32_t>> blending_;
    std::vector<RunScorer> scorers_;
    // Per reach, the fills asked for before the filter's output was there.
    std::vector<std::vector<std::pair<int64_t, motion_fill::BorrowedFill>>> waiting_;
};

}  // namespace vanisk::tune

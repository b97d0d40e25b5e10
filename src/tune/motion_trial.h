// Whether the motion fill (the hidden picture borrowed from the frames
// around, where the camera's motion showed it) helps on this clip, measured
// as the settings are: on the clip's own pastes. A pasted place moves with
// the camera as the real logo's does, so what the frames around show of it
// is what they would show of the picture behind the logo. The filter runs
// on the pastes with the chosen settings, the borrowing on the band around
// each place, and both are scored against the clean picture.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "motion_fill/motion_fill.h"
#include "tune/codec_noise.h"
#include "tune/run_score.h"
#include "tune/tune.h"

namespace vanisk::tune {

// The reaches tried, in order: the motion fill's default (which a run
// needs no option for), a short one, which holds fewer frames and stays
// with the nearest, and two long ones, which a slow move needs to show the
// middle of the logo. Each counts as one setting of the budget.
inline constexpr int kMotionReaches[] = {24, 8, 48, 96};
inline constexpr int kLongestMotionReach = 96;
static_assert(kLongestMotionReach <= motion_fill::kMaxMotionReach);
// The frames scored in a stretch (the first only leading in): those in its
// middle, the longest reach's frames on either side there to borrow from.
inline constexpr int kMotionScoredFrames = 32;
// A stretch read for the trial is this many frames long at most.
inline constexpr int kMotionStretchFrames = kMotionScoredFrames + 2 * kLongestMotionReach;
// The fill is turned on only for a gain above this (dB), and only where
// the added flicker is no higher than the filter's alone.
inline constexpr double kMotionGainNeeded = 0.3;
// The added flicker on the pastes varies by a few hundredths of a level,
// or a percent or two of itself, from one draw of frames to another: a
// rise within that is none.
inline constexpr double kMotionFlickerSlack = 0.02;
inline constexpr double kMotionFlickerShare = 0.02;
// Another reach is chosen over the default only when it does better by
// more than this (dB of the objective).
inline constexpr double kOtherReachGain = 0.1;

struct MotionChoice {
    bool measured = false;
    bool on = false;
    int reach = 0;          // the best reach measured; the one chosen when on
    Measurement without;    // the chosen settings alone
    Measurement with;       // the same with the motion fill at `reach`
    int scoredFrames = 0;   // per place
    int candidates = 0;     // reaches measured
};

class MotionTrial {
public:
    // `reaches`: how many of kMotionReaches to measure (those the budget
    // leaves; 0 measures nothing). `noise` is what the settings' search
    // measured, so the pastes are degraded as its were.
    MotionTrial(const TuneSamples& samples, const TuneSettings& settings, const Evaluator& evaluate,
                const TuneOptions& options, const CodecNoise& noise, int reaches);
    ~MotionTrial();
    MotionTrial(const MotionTrial&) = delete;
    MotionTrial& operator=(const MotionTrial&) = delete;

    // The part of the frame each view handed to addStretch must cover: the
    // bands around the places.
    const PixelRect& area() const { return area_; }
    int reaches() const { return reaches_; }

    // Measures on a stretch of consecutive frames: kMotionScoredFrames of
    // them from `scoredFirst` on (the first only leading in; -1: those in
    // the middle), borrowing from all. Returns an empty string, or what is
    // wrong with the views (fewer than two, one that does not cover the
    // area); nothing is measured then.
    std::string addStretch(const std::vector<FrameView>& frames, int scoredFirst = -1);

    // The same a frame at a time, as a reader hands them: beginStretch with
    // the number of frames to come, each of them in order with addFrame, and
    // endStretch to measure. Only what the borrowers keep is held, never the
    // stretch. An error (fewer than two frames, a frame that does not cover
    // the area, a stretch that ended before its frames were all handed)
    // drops the stretch: nothing of it is measured.
    std::string beginStretch(int frames, int scoredFirst = -1);
    std::string addFrame(const FrameView& frame);
    std::string endStretch();
    void dropStretch();

    // The reach with the best objective (PSNR − flickerWeight × flicker), and
    // whether it gains enough to be turned on.
    MotionChoice choice() const;

private:
    struct OpenStretch;
    // The batched frames through every place, each place on a thread.
    void takeBatch();
    // Runs work(0) .. work(tasks - 1) on threads; a failure drops the open
    // stretch and is rethrown.
    void forEach(std::size_t tasks, const std::function<void(std::size_t)>& work);

    const TuneSamples& samples_;
    TuneSettings settings_;
    const Evaluator& evaluate_;
    const TuneOptions& options_;
    CodecNoise noise_;
    int reaches_;
    std::vector<PixelRect> bands_;  // per place
    PixelRect area_;
    std::size_t stretches_ = 0;
    int scoredFrames_ = 0;
    // [candidate][place]: candidate 0 is the filter alone, then the reaches.
    std::vector<std::vector<RunScore>> scores_;
    std::unique_ptr<OpenStretch> open_;  // the stretch being handed, if any
};

}  // namespace vanisk::tune

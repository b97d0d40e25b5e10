// Finding the static logos in a clip's sampled frames and writing a bitmap
// set for each: the whole job behind `vanisk extract`, as frames in and
// results out.
//
// The caller samples frames spread over the clip and hands them over twice,
// in the same order: the first pass finds the logos' rectangles, the second
// reads only each rectangle with a ring around it (a host may pass crops that
// cover every fit's `LogoFit::readArea`). Then, where the caller can read
// frames between the samples, a few short runs place the edges of the
// segments where each logo shows. Memory depends on the frame size, the
// number of logos and the number of samples, never on the clip's length.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "extract/frame_view.h"
#include "extract/logo_fit.h"
#include "extract/logo_search.h"
#include "extract/logo_segments.h"
#include "extract/logo_set.h"

namespace vanisk::extract {

enum class ExtractionFailure {
    None,
    TooFewFrames,  // the clip is too short, or the logo shows too rarely
    NoStaticLogo,
    LogoChanges,   // animated or moving
    BadRectangle,  // the rectangle given lies outside the frame or is empty
};

struct ExtractionOptions {
    std::optional<PixelRect> rectangle;  // fit inside this rectangle instead of searching
    SearchSettings search;
    FitSettings fit;
    SetSettings set;
    SegmentSettings segments;
    int maxLogos = 4;  // the strongest logos found that are fitted; the others are named in a note
};

struct ExtractionResult {
    ExtractionFailure failure = ExtractionFailure::None;
    std::string reason;  // for a failure: one line saying why
    LogoSet set;
    // The frame window of a logo that shows in one segment, for the
    // filter's --start and --end; 0 and 0: the whole clip, or several
    // segments (one instance each, in `windows`).
    int64_t windowStart = 0;
    int64_t windowEnd = 0;
    FitMethod method = FitMethod::Line;
    int framesRead = 0;  // sampled frames of the first pass (of the second with a given rectangle)
    int framesUsed = 0;  // frames the estimate rests on
    int framesShowing = 0;
    int64_t firstShowing = -1;  // numbers of the first and last sampled frame showing the logo
    int64_t lastShowing = -1;
    std::vector<LogoSegment> segments;   // where the logo shows, edges narrowed where frames could be read between samples
    std::vector<SegmentWindow> windows;  // the filter's window for each segment ({0, 0, 0, 0}: the whole clip)
    std::vector<std::string> notes;
};

// Every logo of the clip, strongest first.
struct Extraction {
    ExtractionFailure failure = ExtractionFailure::None;
    std::string reason;  // for a failure: one line saying why (the strongest logo's)
    std::vector<ExtractionResult> logos;
    std::vector<std::string> notes;  // logos found but left out, and why
    int framesRead = 0;
    int edgeProbes = 0;  // runs read between the samples to place segment edges
};

// The steps one by one, for hosts that drive the passes themselves.
// After a search that failed, `result.failure` is set and there is no fit.
ExtractionResult failedSearch(const SearchOutcome& outcome);
ExtractionResult finishExtraction(LogoFit& fit, int framesRead, const ExtractionOptions& options);
// False, with `reason`, when a given rectangle is no use on frames of this size.
bool checkRectangle(const PixelRect& rectangle, int frameWidth, int frameHeight, std::string& reason);

// Hands every sampled frame to `take`, in the same order on every call;
// returns false when the frames could not be read (the extraction then stops).
using FramePass = std::function<bool(const std::function<void(const FrameView&)>& take)>;

// Hands up to `count` consecutive frames from frame `first` on to `take`
// (fewer at the clip's end); returns false when they could not be read.
using FrameRun = std::function<bool(int64_t first, int count, const std::function<void(const FrameView&)>& take)>;

// The segments of a fitted logo from the frames its fit saw, their edges
// narrowed on runs from `readRun` (when given), and their windows.
void placeSegments(const LogoFit& fit, ExtractionResult& result, const SegmentSettings& settings,
                   const FrameRun& readRun, int& probes);

// Both passes: calls `readFrames` twice (once with a given rectangle), then
// `readRun` for the segments' edges when it is given.
Extraction extractLogos(int frameWidth, int frameHeight, const FramePass& readFrames,
                        const ExtractionOptions& options = {}, const FrameRun& readRun = {});

// The strongest logo only.
ExtractionResult extractLogo(int frameWidth, int frameHeight, const FramePass& readFrames,
                             const ExtractionOptions& options = {});

}  // namespace vanisk::extract

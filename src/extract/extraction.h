// Finding a static logo in a clip's sampled frames and writing its bitmap
// set: the whole job behind `vanisk extract`, as frames in and a result out.
//
// The caller samples frames spread over the clip and hands them over twice,
// in the same order: the first pass finds the logo's rectangle, the second
// reads only the rectangle with a ring around it (a host may pass crops that
// cover `LogoFit::readArea`). Memory depends on the frame size and on the
// number of samples, never on the clip's length.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "extract/frame_view.h"
#include "extract/logo_fit.h"
#include "extract/logo_search.h"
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
};

struct ExtractionResult {
    ExtractionFailure failure = ExtractionFailure::None;
    std::string reason;  // for a failure: one line saying why
    LogoSet set;
    // The frame window of a logo that shows in part of the clip only, for
    // the filter's --start and --end; 0 and 0: the whole clip.
    int64_t windowStart = 0;
    int64_t windowEnd = 0;
    FitMethod method = FitMethod::Line;
    int framesRead = 0;  // sampled frames of the first pass (of the second with a given rectangle)
    int framesUsed = 0;  // frames the estimate rests on
    int framesShowing = 0;
    int64_t firstShowing = -1;  // numbers of the first and last sampled frame showing the logo
    int64_t lastShowing = -1;
    std::vector<std::string> notes;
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

// Both passes: calls `readFrames` twice (once with a given rectangle).
ExtractionResult extractLogo(int frameWidth, int frameHeight, const FramePass& readFrames,
                             const ExtractionOptions& options = {});

}  // namespace vanisk::extract

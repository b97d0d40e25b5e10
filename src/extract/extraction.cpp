#include "extract/extraction.h"

#include <algorithm>
#include <cstdio>

#include "extract/extraction_thresholds.h"

namespace vanisk::extract {

namespace {

// Everything but the failure and its reason keeps its default, so callers that know the frame
// count add it afterwards.
ExtractionResult failed(ExtractionFailure failure, std::string reason) {
    ExtractionResult result;
    result.failure = failure;
    result.reason = std::move(reason);
    return result;
}

}  // namespace

ExtractionResult failedSearch(const SearchOutcome& outcome) {
    // NoStaticLogo is the fallback for a search failure that is neither of the two tested below.
    // Call this only for a failed search, as it yields a failure even for None.
    ExtractionFailure failure = ExtractionFailure::NoStaticLogo;
    if (outcome.failure == SearchFailure::TooFewFrames) failure = ExtractionFailure::TooFewFrames;
    if (outcome.failure == SearchFailure::LogoChanges) failure = ExtractionFailure::LogoChanges;
    ExtractionResult result = failed(failure, outcome.reason);
    result.framesRead = outcome.framesRead;
    return result;
}

bool checkRectangle(const PixelRect& rectangle, int frameWidth, int frameHeight, std::string& reason) {
    // Emptiness is tested first because the containment test would accept a rectangle of zero
    // width inside the frame.
    if (rectangle.width <= 0 || rectangle.height <= 0) {
        reason = "the rectangle is empty";
        return false;
    }
    // Touching the border is allowed: in a frame 720 wide, x 680 with width 40 ends at 720 and
    // passes, while x 700 ends at 740 and is refused.
    if (!rectContains(PixelRect{0, 0, frameWidth, frameHeight}, rectangle)) {
        reason = "the rectangle reaches outside the " + std::to_string(frameWidth) + "x" +
                 std::to_string(frameHeight) + " frame";
        return false;
    }
    return true;
}

namespace {

// Whether the logo shows around `frame`, by the majority of a few frames
// there: one frame alone may hide it (a flash, a white sky).
int presenceAround(const LogoFit& fit, const FrameRun& readRun, int64_t frame) {
    // A rectangle the user gave has no edges to tell the logo by.
    if (fit.edges.empty()) return -1;
    const int probeFrames = kExtractionThresholds.probeFrames;
    int seen = 0, shows = 0;
    const bool read = readRun(std::max<int64_t>(0, frame - probeFrames / 2), probeFrames, [&](const FrameView& view) {
        if (!viewCovers(view, fit.readArea)) return;
        ++seen;
        if (presenceScore(fit, view) >= fit.settings.presentScore) ++shows;
    });
    if (!read || seen == 0) return -1;
    return shows * 2 > seen ? 1 : 0;
}

}  // namespace

void placeSegments(const LogoFit& fit, ExtractionResult& result, const SegmentSettings& settings,
                   const FrameRun& readRun, int& probes) {
    std::vector<PresenceSample> samples;
    samples.reserve(fit.showing.size());
    for (const auto& [frame, there] : fit.showing) samples.push_back(PresenceSample{frame, there});
    result.segments = findLogoSegments(std::move(samples), settings);
    if (readRun)
        probes += refineSegmentEdges(
            result.segments, [&](int64_t frame) { return presenceAround(fit, readRun, frame); }, 1, 20,
            settings.shortestBreak);
    result.windows = segmentWindows(result.segments, settings);
    if (result.windows.empty()) result.windows.push_back(SegmentWindow{});
    // One window is the instance's own frame window; several are one
    // instance each, which the settings alone cannot say.
    const bool one = result.windows.size() == 1;
    result.windowStart = one ? result.windows.front().start : 0;
    result.windowEnd = one ? result.windows.front().end : 0;
}

ExtractionResult finishExtraction(LogoFit& fit, int framesRead, const ExtractionOptions& options) {
    LogoEstimate estimate = finishLogoFit(fit);
    if (estimate.failure != FitFailure::None) {
        const bool changes = estimate.failure == FitFailure::LogoChanges;
        // In a rectangle the user drew, a spot with no logo over a busy
        // picture looks the same to the fit as a logo that changes.
        const std::string reason =
            changes && options.rectangle
                ? "no steady logo in the given rectangle (an animated logo, or none there): " + estimate.changeDetail
                : estimate.reason;
        ExtractionResult result =
            failed(changes ? ExtractionFailure::LogoChanges : ExtractionFailure::TooFewFrames, reason);
        result.framesRead = framesRead;
        return result;
    }
    ExtractionResult result;
    result.set = buildLogoSet(estimate, options.set);
    // A searched pattern that fits as barely opaque is picture detail that
    // held still for a while, or a logo too faint to be worth a set; in a
    // rectangle the user drew it is a spot with no logo. Refuse rather than
    // write a set that would only blur the picture there.
    // A clip that never changes there tells no opacity: its set is kept.
    if (estimate.method != FitMethod::Still && result.set.opacityMax < kExtractionThresholds.faintestLogo) {
        char opacity[16];
        std::snprintf(opacity, sizeof opacity, "%.2f", result.set.opacityMax);
        const std::string reason =
            options.rectangle ? "no logo in the given rectangle: at most " + std::string(opacity) + " opaque"
                              : "no static logo found in " + std::to_string(framesRead) +
                                    " frames (the most persistent pattern, at " + std::to_string(estimate.area.x) +
                                    "," + std::to_string(estimate.area.y) + ", is at most " + opacity + " opaque)";
        ExtractionResult refused = failed(ExtractionFailure::NoStaticLogo, reason);
        refused.framesRead = framesRead;
        return refused;
    }
    result.method = estimate.method;
    result.framesRead = framesRead;
    result.framesUsed = estimate.framesUsed;
    result.framesShowing = estimate.framesShowing;
    result.firstShowing = estimate.firstShowing;
    result.lastShowing = estimate.lastShowing;
    result.notes = estimate.notes;
    if (result.set.adjustedPixels > 0)
        result.notes.push_back(std::to_string(result.set.adjustedPixels) +
                               " logo pixels were moved one level off the black key so that the filter corrects them");
    int probes = 0;
    placeSegments(fit, result, options.segments, {}, probes);
    return result;
}

namespace {

std::string placeOf(const PixelRect& box) {
    return std::to_string(box.width) + "x" + std::to_string(box.height) + " at " + std::to_string(box.x) + "," +
           std::to_string(box.y);
}

// Which sampled frames show a logo inside a rectangle the user gave: the
// search run there alone. Empty when it finds none (every frame is fitted).
std::vector<uint8_t> framesShowingInRectangle(int frameWidth, int frameHeight, const FramePass& readFrames,
                                              const ExtractionOptions& options) {
    SearchSettings settings = options.search;
    settings.within = *options.rectangle;
    LogoSearch search = beginLogoSearch(frameWidth, frameHeight, settings);
    if (!readFrames([&](const FrameView& frame) { addSearchFrame(search, frame); })) return {};
    const SearchOutcome outcome = finishLogoSearch(search);
    if (outcome.failure != SearchFailure::None) return {};
    return outcome.logos.front().presence;
}

Extraction failedExtraction(ExtractionFailure failure, std::string reason, int framesRead = 0) {
    Extraction extraction;
    extraction.failure = failure;
    extraction.reason = std::move(reason);
    extraction.framesRead = framesRead;
    return extraction;
}

// The first pass: the logos to fit, searched or the rectangle given. Holds
// a failure when there is nothing to fit.
struct FirstPass {
    Extraction failure;  // failure.failure None: go on
    std::vector<FoundLogo> found;
    PixelRect picture;  // the frame without bars; empty with a given rectangle
    std::vector<std::string> notes;
    int framesRead = 0;
};

FirstPass findLogos(int frameWidth, int frameHeight, const FramePass& readFrames, const ExtractionOptions& options) {
    FirstPass pass;
    if (options.rectangle) {
        std::string reason;
        if (!checkRectangle(*options.rectangle, frameWidth, frameHeight, reason)) {
            pass.failure = failedExtraction(ExtractionFailure::BadRectangle, reason);
            return pass;
        }
        pass.found.push_back(
            FoundLogo{*options.rectangle, {}, framesShowingInRectangle(frameWidth, frameHeight, readFrames, options)});
        return pass;
    }
    const int smallestFrame = kExtractionThresholds.smallestFrame;
    if (frameWidth < smallestFrame || frameHeight < smallestFrame) {
        pass.failure = failedExtraction(ExtractionFailure::NoStaticLogo,
                                        "frames of " + std::to_string(frameWidth) + "x" +
                                            std::to_string(frameHeight) + " are too small to search for a logo");
        return pass;
    }
    LogoSearch search = beginLogoSearch(frameWidth, frameHeight, options.search);
    if (!readFrames([&](const FrameView& frame) { addSearchFrame(search, frame); })) {
        pass.failure = failedExtraction(ExtractionFailure::TooFewFrames, "the frames could not be read");
        return pass;
    }
    const SearchOutcome outcome = finishLogoSearch(search);
    if (outcome.failure != SearchFailure::None) {
        const ExtractionResult failed = failedSearch(outcome);
        pass.failure = failedExtraction(failed.failure, failed.reason, failed.framesRead);
        return pass;
    }
    pass.found = outcome.logos;
    if (pass.found.empty()) pass.found.push_back(FoundLogo{outcome.box, outcome.edges, {}});
    pass.picture = outcome.picture;
    pass.notes = outcome.notes;
    // The rectangle to give holds the margin the fit would add round a found box.
    const PixelRect frame{0, 0, frameWidth, frameHeight};
    for (const FoundLogo& logo : pass.found)
        for (const PixelRect& part : logo.leftOut) {
            const PixelRect both = grownInside(boundingRect(logo.box, part), options.fit.margin, frame);
            pass.notes.push_back("a fainter pattern, " + placeOf(part) + ", shows with the logo found " +
                                 placeOf(logo.box) + " but was left out of its rectangle: if it belongs to the "
                                 "logo, give --rect " + std::to_string(both.x) + "," + std::to_string(both.y) + "," +
                                 std::to_string(both.width) + "," + std::to_string(both.height));
        }
    pass.framesRead = outcome.framesRead;
    return pass;
}

// Keeps the strongest `maxLogos` of the logos found, naming the others.
void keepStrongest(std::vector<FoundLogo>& found, int maxLogos, std::vector<std::string>& notes) {
    const size_t kept = static_cast<size_t>(std::max(1, maxLogos));
    if (found.size() <= kept) return;
    for (size_t i = kept; i < found.size(); ++i)
        notes.push_back("a weaker logo, " + placeOf(found[i].box) + ", was left out: at most " +
                        std::to_string(maxLogos) + " logos are fitted");
    found.resize(kept);
}

// One fit per logo found, leaving out (with a note) those with no picture
// around them. False, with `failure`, when that leaves none.
bool beginFits(int frameWidth, int frameHeight, const FirstPass& pass, const ExtractionOptions& options,
               std::vector<LogoFit>& fits, Extraction& extraction) {
    FitSettings fitSettings = options.fit;
    // A rectangle the user drew already holds its margin.
    if (options.rectangle) fitSettings.margin = 0;
    // The crops kept for the robust fits share one budget.
    fitSettings.keptBytes /= pass.found.size();
    const std::string noRing = "the rectangle leaves no picture around it to compare the logo with";
    for (const FoundLogo& logo : pass.found) {
        LogoFit fit = beginLogoFit(frameWidth, frameHeight, logo.box, logo.edges, fitSettings, pass.picture);
        // The frames the search saw showing this logo are the ones fitted.
        fit.presence = logo.presence;
        if (fit.ring.columns.size() < kExtractionThresholds.fewestRingPixels) {
            if (fits.empty() && &logo == &pass.found.back()) {
                extraction = failedExtraction(
                    options.rectangle ? ExtractionFailure::BadRectangle : ExtractionFailure::NoStaticLogo, noRing,
                    pass.framesRead);
                return false;
            }
            extraction.notes.push_back("a logo found, " + placeOf(logo.box) + ", was left out: " + noRing);
            continue;
        }
        fits.push_back(std::move(fit));
    }
    return true;
}

// Each fit finished into a logo of the extraction; the strongest one's
// failure is the extraction's when none is left.
void finishFits(std::vector<LogoFit>& fits, int framesRead, const ExtractionOptions& options,
                const FrameRun& readRun, Extraction& extraction) {
    ExtractionResult firstFailure;
    for (LogoFit& fit : fits) {
        ExtractionResult result = finishExtraction(fit, framesRead, options);
        if (result.failure != ExtractionFailure::None) {
            if (firstFailure.failure == ExtractionFailure::None) firstFailure = result;
            if (fits.size() > 1)
                extraction.notes.push_back("a logo found, " + placeOf(fit.area) + ", was left out: " + result.reason);
            continue;
        }
        if (readRun) placeSegments(fit, result, options.segments, readRun, extraction.edgeProbes);
        extraction.logos.push_back(std::move(result));
    }
    if (extraction.logos.empty()) {
        extraction.failure = firstFailure.failure;
        extraction.reason = firstFailure.reason;
        extraction.notes.clear();
    }
}

}  // namespace

Extraction extractLogos(int frameWidth, int frameHeight, const FramePass& readFrames,
                        const ExtractionOptions& options, const FrameRun& readRun) {
    FirstPass pass = findLogos(frameWidth, frameHeight, readFrames, options);
    if (pass.failure.failure != ExtractionFailure::None) return pass.failure;
    Extraction extraction;
    extraction.notes = pass.notes;
    keepStrongest(pass.found, options.maxLogos, extraction.notes);
    std::vector<LogoFit> fits;
    if (!beginFits(frameWidth, frameHeight, pass, options, fits, extraction)) return extraction;

    int framesRead = pass.framesRead;
    int secondPass = 0;
    if (!readFrames([&](const FrameView& frame) {
            ++secondPass;
            for (LogoFit& fit : fits) addFitFrame(fit, frame);
        }))
        return failedExtraction(ExtractionFailure::TooFewFrames, "the frames could not be read", framesRead);
    if (options.rectangle) {
        framesRead = secondPass;
        if (secondPass < options.search.minimumFrames)
            return failedExtraction(ExtractionFailure::TooFewFrames,
                                    "the clip is too short: " + std::to_string(secondPass) +
                                        " frames sampled, at least " + std::to_string(options.search.minimumFrames) +
                                        " needed",
                                    framesRead);
    }
    extraction.framesRead = framesRead;
    finishFits(fits, framesRead, options, readRun, extraction);
    return extraction;
}

ExtractionResult extractLogo(int frameWidth, int frameHeight, const FramePass& readFrames,
                             const ExtractionOptions& options) {
    Extraction extraction = extractLogos(frameWidth, frameHeight, readFrames, options);
    if (extraction.failure != ExtractionFailure::None) {
        ExtractionResult result = failed(extraction.failure, extraction.reason);
        result.framesRead = extraction.framesRead;
        return result;
    }
    ExtractionResult result = std::move(extraction.logos.front());
    result.notes.insert(result.notes.end(), extraction.notes.begin(), extraction.notes.end());
    return result;
}

}  // namespace vanisk::extract

#include "extract/extraction.h"

#include <cstdio>

namespace vanisk::extract {

namespace {

ExtractionResult failed(ExtractionFailure failure, std::string reason) {
    ExtractionResult result;
    result.failure = failure;
    result.reason = std::move(reason);
    return result;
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

}  // namespace

ExtractionResult failedSearch(const SearchOutcome& outcome) {
    ExtractionFailure failure = ExtractionFailure::NoStaticLogo;
    if (outcome.failure == SearchFailure::TooFewFrames) failure = ExtractionFailure::TooFewFrames;
    if (outcome.failure == SearchFailure::LogoChanges) failure = ExtractionFailure::LogoChanges;
    ExtractionResult result = failed(failure, outcome.reason);
    result.framesRead = outcome.framesRead;
    return result;
}

bool checkRectangle(const PixelRect& rectangle, int frameWidth, int frameHeight, std::string& reason) {
    if (rectangle.width <= 0 || rectangle.height <= 0) {
        reason = "the rectangle is empty";
        return false;
    }
    if (!rectContains(PixelRect{0, 0, frameWidth, frameHeight}, rectangle)) {
        reason = "the rectangle reaches outside the " + std::to_string(frameWidth) + "x" +
                 std::to_string(frameHeight) + " frame";
        return false;
    }
    return true;
}

ExtractionResult finishExtraction(LogoFit& fit, int framesRead, const ExtractionOptions& options) {
    LogoEstimate estimate = finishLogoFit(fit);
    if (estimate.failure != FitFailure::None) {
        ExtractionResult result = failed(estimate.failure == FitFailure::LogoChanges ? ExtractionFailure::LogoChanges
                                                                                     : ExtractionFailure::TooFewFrames,
                                         estimate.reason);
        result.framesRead = framesRead;
        return result;
    }
    ExtractionResult result;
    result.set = buildLogoSet(estimate, options.set);
    // A searched pattern that fits as barely opaque is picture detail that
    // held still for a while, or a logo too faint to be worth a set: refuse
    // rather than write one. A rectangle the user drew is fitted as it is.
    constexpr double kFaintestLogo = 0.15;
    if (!options.rectangle && estimate.method != FitMethod::Still && result.set.opacityMax < kFaintestLogo) {
        char opacity[16];
        std::snprintf(opacity, sizeof opacity, "%.2f", result.set.opacityMax);
        ExtractionResult refused = failed(ExtractionFailure::NoStaticLogo,
                                          "no static logo found in " + std::to_string(framesRead) +
                                              " frames (the most persistent pattern, at " +
                                              std::to_string(estimate.area.x) + "," + std::to_string(estimate.area.y) +
                                              ", is at most " + opacity + " opaque)");
        refused.framesRead = framesRead;
        return refused;
    }
    result.settings = proposeSettings(result.set, estimate.windowStart, estimate.windowEnd);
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
    if (estimate.windowStart != 0 || estimate.windowEnd != 0)
        result.notes.push_back("the logo shows only in part of the clip: frames " +
                               std::to_string(estimate.firstShowing) + " to " + std::to_string(estimate.lastShowing) +
                               " of the samples");
    return result;
}

ExtractionResult extractLogo(int frameWidth, int frameHeight, const FramePass& readFrames,
                             const ExtractionOptions& options) {
    PixelRect box;
    PixelRect picture;
    std::vector<LogoEdge> edges;
    std::vector<std::string> searchNotes;
    std::vector<uint8_t> presence;
    int framesRead = 0;
    if (options.rectangle) {
        std::string reason;
        if (!checkRectangle(*options.rectangle, frameWidth, frameHeight, reason))
            return failed(ExtractionFailure::BadRectangle, reason);
        box = *options.rectangle;
        presence = framesShowingInRectangle(frameWidth, frameHeight, readFrames, options);
    } else {
        // Below this the half-resolution grid has no bands to search.
        constexpr int kSmallestFrame = 16;
        if (frameWidth < kSmallestFrame || frameHeight < kSmallestFrame)
            return failed(ExtractionFailure::NoStaticLogo, "frames of " + std::to_string(frameWidth) + "x" +
                                                               std::to_string(frameHeight) +
                                                               " are too small to search for a logo");
        LogoSearch search = beginLogoSearch(frameWidth, frameHeight, options.search);
        if (!readFrames([&](const FrameView& frame) { addSearchFrame(search, frame); }))
            return failed(ExtractionFailure::TooFewFrames, "the frames could not be read");
        const SearchOutcome outcome = finishLogoSearch(search);
        if (outcome.failure != SearchFailure::None) return failedSearch(outcome);
        box = outcome.box;
        picture = outcome.picture;
        edges = outcome.edges;
        searchNotes = outcome.notes;
        presence = outcome.logos.front().presence;
        framesRead = outcome.framesRead;
    }
    FitSettings fitSettings = options.fit;
    // A rectangle the user drew already holds its margin.
    if (options.rectangle) fitSettings.margin = 0;
    LogoFit fit = beginLogoFit(frameWidth, frameHeight, box, edges, fitSettings, picture);
    // The frames the search saw showing the logo are the ones fitted.
    fit.presence = std::move(presence);
    // The picture behind the logo is judged from the pixels around it.
    constexpr size_t kFewestRingPixels = 12;
    if (fit.ring.columns.size() < kFewestRingPixels)
        return failed(options.rectangle ? ExtractionFailure::BadRectangle : ExtractionFailure::NoStaticLogo,
                      "the rectangle leaves no picture around it to compare the logo with");
    int secondPass = 0;
    if (!readFrames([&](const FrameView& frame) {
            ++secondPass;
            addFitFrame(fit, frame);
        }))
        return failed(ExtractionFailure::TooFewFrames, "the frames could not be read");
    if (options.rectangle) {
        framesRead = secondPass;
        if (secondPass < options.search.minimumFrames)
            return failed(ExtractionFailure::TooFewFrames, "the clip is too short: " + std::to_string(secondPass) +
                                                               " frames sampled, at least " +
                                                               std::to_string(options.search.minimumFrames) +
                                                               " needed");
    }
    ExtractionResult result = finishExtraction(fit, framesRead, options);
    if (result.failure == ExtractionFailure::None)
        result.notes.insert(result.notes.end(), searchNotes.begin(), searchNotes.end());
    return result;
}

}  // namespace vanisk::extract

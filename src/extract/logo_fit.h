// The second pass: per pixel and channel, the line c = slope * x + offset
// that ties the frame value c under the logo to the picture x behind it;
// opacity is 1 - slope and the logo over black (alpha * colour) is offset.
// x is predicted, pixel by pixel, from the ring around the area on the frames
// where the ring straight across the pixel is flat (local_line_fit.h); where
// such frames are few, slope and offset come from the spread and mean of the
// values over all frames showing the logo, against those of the ring.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "extract/frame_view.h"
#include "extract/logo_search.h"
#include "extract/ring_plane.h"

namespace vanisk::extract {

struct FitSettings {
    int margin = 6;                 // pixels fitted around the found box
    int ringWidth = 3;
    double ringRoughness = 3.0;     // RMS distance of the ring from its plane that counts as flat for a still picture
    double presentScore = 0.4;      // share of the logo's edges a frame must show
    int minimumLineFrames = 12;     // frames with a flat ring across a pixel needed for its line fit
    int minimumSpreadFrames = 24;   // frames showing the logo needed for the spread fit
    double stillSpread = 5.0;       // below this spread of the picture (levels) nothing separates opacity from it
    size_t keptBytes = size_t{192} << 20;  // crops of the ring area kept for the robust fit
};

enum class FitMethod {
    Line,    // robust line fit, per pixel on the frames flat around it
    Spread,  // spread and mean against the ring's
    Still,   // the picture behind the logo hardly changes: no opacity
};

enum class FitFailure {
    None,
    TooFewFrames,
    LogoChanges,
};

// What the fit found, over `area` (pixel p = row * width + column, top down).
struct LogoEstimate {
    FitFailure failure = FitFailure::None;
    std::string reason;
    // With LogoChanges: what shows it ("231 of its 493 pixels follow no
    // fixed opacity"), for a message that names what the user gave.
    std::string changeDetail;
    PixelRect area;
    FitMethod method = FitMethod::Line;
    std::vector<float> slope;         // [p * 3 + channel], channels B, G, R
    std::vector<float> offset;
    std::vector<uint8_t> unexplained; // [p]: the values follow no line (moving parts, codec damage)
    std::vector<float> scatter;       // [p], line fit: how far the luma values scatter about the line; empty otherwise
    std::vector<uint8_t> changing;    // [p]: so far off any line that the logo itself must change there
    std::vector<uint8_t> stillLogo;   // [p], method Still: pixels standing out from the plane of their ring
    double pictureSpread = 0;         // median over the area of the picture's standard deviation
    int framesSeen = 0;
    int framesShowing = 0;            // frames whose score says the logo is there
    int framesUsed = 0;               // frames the estimate rests on
    int framesFlat = 0;               // frames flat around some pixel, kept for the line fit (used or dropped)
    int64_t firstShowing = -1;        // frame numbers, -1 when none
    int64_t lastShowing = -1;
    int64_t windowStart = 0;          // a frame window for the filter: 0 and 0 = the whole clip
    int64_t windowEnd = 0;
    std::vector<std::string> notes;
};

struct LogoFit {
    int frameWidth = 0;
    int frameHeight = 0;
    FitSettings settings;
    PixelRect area;      // fitted pixels
    PixelRect ringArea;  // with the ring
    PixelRect readArea;  // what every second-pass frame must cover: the ring area and the blocks the edges' score reads
    std::vector<LogoEdge> edges;
    RingGeometry ring;
    std::vector<double> pixelU, pixelV;  // plane coordinates of the area's pixels
    size_t cropBytes = 0;
    size_t capacity = 0;
    std::vector<uint8_t> crops;     // kept frames showing the logo, the ring area, B G R
    std::vector<RingPlane> planes;  // the ring's plane of each kept frame
    uint64_t framesKept = 0;
    uint64_t randomState = 0x9e3779b97f4a7c15u;
    std::vector<double> sum, sumSquares;          // [p * 3 + channel] over frames showing the logo
    std::vector<double> ringSum, ringSumSquares;  // [ring pixel * 3 + channel]
    std::vector<double> lumaSum, lumaSumSquares;  // [p], then [area pixels + ring pixel]
    int spreadFrames = 0;
    std::vector<std::pair<int64_t, bool>> showing;  // frame number, logo there
    // When not empty: per frame handed to addFitFrame, in order, 1 when it
    // shows the logo (the search's verdict, FoundLogo::presence); frames
    // marked 0 or beyond its end are not fitted. Empty: each frame's edges decide.
    std::vector<uint8_t> presence;
    size_t framesOffered = 0;
};

// Starts the fit around a found box (its edges score each frame), or around
// a rectangle the user gave (`edges` empty: every frame counts as showing it).
// The fit and its ring stay inside `picture` (the frame without bars; an
// empty one is the whole frame).
LogoFit beginLogoFit(int frameWidth, int frameHeight, const PixelRect& box, const std::vector<LogoEdge>& edges,
                     const FitSettings& settings = {}, const PixelRect& picture = {});

// The share of the logo's edges the frame shows, 0..1 (1 without edges).
double presenceScore(const LogoFit& fit, const FrameView& frame);

// Adds one sampled frame; it must cover fit.readArea, or it is skipped.
void addFitFrame(LogoFit& fit, const FrameView& frame);

LogoEstimate finishLogoFit(LogoFit& fit);

}  // namespace vanisk::extract

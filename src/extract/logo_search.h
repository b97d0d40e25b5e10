// The first pass: where are the static logos? Over the sampled frames, logo
// edges keep their place and their sign while the picture behind them
// changes. Evidence is counted per scene, not per frame: within one shot
// everything that holds still looks like a logo, so a shot is one
// observation however long it lasts, and a cell is judged by the mean over
// the scenes of its gradient there, each scene's mean clipped so that no one
// scene decides. The picture's own gradients point every way across scenes
// and average away; a logo's stay. A passage where a translucent logo does not
// show (white text over a white sky) weakens its evidence, it does not veto
// it. Each colour channel is judged on its own: over backgrounds darker and
// brighter than it, a saturated logo's luma edge changes its sign, while the
// channel in which the logo is extreme keeps it.
//
// Per sampled frame the search also keeps which cells held an edge of which
// sign (four bits a cell), so that each logo found gets its own presence,
// frame by frame: an ad break, a logo coming in late and a second logo in
// another corner each come out on their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "extract/frame_view.h"

namespace vanisk::extract {

struct SearchSettings {
    int edgeLevel = 5;          // smallest gradient of an edge in one frame, levels of a channel
    int sceneCap = 20;          // a scene's mean gradient counts up to this many levels
    double logoScore = 3.5;     // least mean over the scenes of a logo edge's clipped gradient, levels
    double sceneNoise = 1.2;    // and at least this many times sceneCap / sqrt(scenes): the picture's own
                                // gradients average away only as the scenes grow in number
    double fewScenesScore = 6;  // the least with fewer than fewestScenes scenes
    int sceneChange = 8;        // median change of the picture from a scene's first frame that starts a new one
    int minimumFrames = 32;     // fewer samples: the clip is too short
    int fewestScenes = 3;       // fewer scenes: the still picture cannot be told from a logo
    int mostLogos = 4;          // logos reported at most
    double presentShare = 0.3;  // a frame shows a logo when this share of its edges is there
    // Searched instead of the outer quarters when not empty: a rectangle the
    // user gave, to learn which frames show the logo in it. A logo may then
    // fill the rectangle.
    PixelRect within;
};

enum class SearchFailure {
    None,
    TooFewFrames,
    NoStaticLogo,
    LogoChanges,
};

// One edge of the logo on the half-resolution grid: the cell, the channel
// (0 blue, 1 green, 2 red), the gradient's direction (0 horizontal, 1
// vertical) and its sign over the clip.
struct LogoEdge {
    int hx = 0;
    int hy = 0;
    int channel = 1;
    int axis = 0;
    int sign = 1;
};

// One static logo of the frame.
struct FoundLogo {
    PixelRect box;  // the logo's edges, in frame pixels
    std::vector<LogoEdge> edges;
    std::vector<uint8_t> presence;  // per sampled frame, in the order they were added: 1 when the frame shows this logo
    double strength = 0;            // its edges' evidence summed: the order of the logos
    bool cut = false;               // a fainter pattern goes on past the box
    // Fainter patterns near the box that show with the logo, but not steadily
    // enough to be joined to it (or that would make it larger than a logo), in
    // frame pixels: perhaps a part of the logo, left out of the box.
    std::vector<PixelRect> leftOut{};
};

struct SearchOutcome {
    SearchFailure failure = SearchFailure::None;
    std::string reason;        // for a failure: one line saying why
    PixelRect box;             // the strongest logo's edges, in frame pixels (logos[0].box)
    PixelRect picture;         // the frame without letterbox or pillarbox bars
    std::vector<LogoEdge> edges;  // logos[0].edges
    std::vector<FoundLogo> logos;  // every static logo found, strongest first
    std::vector<int64_t> frameNumbers;  // per sampled frame, in the order they were added: its number in the clip
    std::vector<std::string> notes;     // what the user should know about the search
    int framesRead = 0;
    int scenes = 0;
    int framesShowingLogo = 0;  // of logos[0]
};

// The running state; plain data, moved or copied like any record.
struct LogoSearch {
    int frameWidth = 0;
    int frameHeight = 0;
    int hw = 0;  // half-resolution grid
    int hh = 0;
    SearchSettings settings;
    // The cells searched, the outer quarters of the picture: per row, the
    // spans [begin, end) and where the row's cells start in a frame's edge bits.
    struct Span {
        int row, begin, end;
        size_t first;
    };
    std::vector<Span> spans;
    size_t bandCells = 0;
    std::vector<int32_t> bandIndex;  // per cell: its place among the searched cells, -1 outside them
    std::vector<int32_t> sceneSums;  // per cell, channel and axis: the gradient summed over the scene's frames
    int sceneFrames = 0;
    std::vector<float> evidence;     // per cell, channel and axis: the scenes' clipped mean gradients summed
    int scenes = 0;
    std::vector<uint8_t> sceneKey;   // the scene's first frame, green, every fourth cell each way
    std::vector<uint8_t> edgeBits;   // per frame read, four bits per searched cell: x+, x-, y+, y-
    std::vector<uint8_t> rowPeak, columnPeak;  // brightest channel seen per row and column
    std::vector<uint8_t> plane;                // the current frame at half resolution
    std::vector<uint8_t> rowBits;
    int framesRead = 0;
    // Per frame handed over (skipped ones too): its number in the clip, the
    // scene it belongs to and its place among the frames read (-1 when skipped).
    std::vector<int64_t> frameNumbers;
    std::vector<int> frameScene;
    std::vector<int> frameRead;
};

LogoSearch beginLogoSearch(int frameWidth, int frameHeight, const SearchSettings& settings = {});

// Adds one sampled frame; a view that does not cover the whole frame is skipped.
void addSearchFrame(LogoSearch& search, const FrameView& frame);

SearchOutcome finishLogoSearch(LogoSearch& search);

}  // namespace vanisk::extract

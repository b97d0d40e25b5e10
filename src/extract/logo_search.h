// The first pass: where is the static logo? Over the sampled frames, logo
// edges keep their place and their sign while the picture behind them
// changes, so the search counts, per cell of the half-resolution picture, in
// how many groups of samples the cell held an edge of the same sign in most
// of the group's frames. Each colour channel is counted on its own: over
// backgrounds darker and brighter than it, a saturated logo's luma edge
// changes its sign, while the channel in which the logo is extreme keeps it. A group takes every fourth sample of a block of consecutive ones, so
// that it spans several shots: an edge that holds still through one shot is
// not taken for a logo's, while a logo that shows in part of the clip still
// fills whole groups.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "extract/frame_view.h"

namespace vanisk::extract {

struct SearchSettings {
    int groupFrames = 16;       // samples per group (at most 128)
    int interleave = 4;         // groups filled in turn from one block of consecutive samples
    int edgeLevel = 5;          // smallest gradient of an edge in one frame, levels of a channel
    double persistence = 0.6;   // share of a group's frames in which a logo edge shows, with one sign
    double contrary = 0.15;     // largest share of its frames in which it shows with the other sign
    double groupShare = 0.4;    // share of the groups in which a cell must be a logo edge
    int minimumFrames = 32;     // fewer samples: the clip is too short
    double presentShare = 0.3;  // a group shows the logo when this share of its edges is there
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
};

struct SearchOutcome {
    SearchFailure failure = SearchFailure::None;
    std::string reason;        // for a failure: one line saying why
    PixelRect box;             // the strongest logo's edges, in frame pixels (logos[0].box)
    PixelRect picture;         // the frame without letterbox or pillarbox bars
    std::vector<LogoEdge> edges;  // logos[0].edges
    std::vector<FoundLogo> logos;  // every static logo found, strongest first
    std::vector<int64_t> frameNumbers;  // per sampled frame, in the order they were added: its number in the clip
    int framesRead = 0;
    int groups = 0;
    int groupsShowingLogo = 0;
};

// The running state; plain data, moved or copied like any record.
struct LogoSearch {
    int frameWidth = 0;
    int frameHeight = 0;
    int hw = 0;  // half-resolution grid
    int hh = 0;
    SearchSettings settings;
    std::vector<uint8_t> inBand;  // cells searched: the outer quarters of the picture
    // Per group being filled (interleave of them), twelve planes of one byte
    // per cell: per channel, in how many of its frames the cell held an edge,
    // by direction and sign (x+, x-, y+, y-).
    std::vector<std::vector<uint8_t>> groupCounts;
    std::vector<int> framesInGroup;
    std::vector<int32_t> clipSums;  // per cell, channel and axis: the edges' signs summed over the clip
    std::vector<uint16_t> edgeGroups;               // per cell: groups in which it was a logo edge
    std::vector<std::vector<uint64_t>> groupEdges;  // per group: its edge cells, one bit each
    std::vector<uint8_t> rowPeak, columnPeak;       // brightest channel seen per row and column
    std::vector<uint8_t> plane;                     // the current frame at half resolution
    int framesRead = 0;
    // Per frame handed over (skipped ones too): its number in the clip and
    // the group it went into (-1 while that group is open, or when skipped).
    std::vector<int64_t> frameNumbers;
    std::vector<int> frameGroup;
    std::vector<std::vector<size_t>> pendingFrames;  // per group being filled: its frames' indices
};

LogoSearch beginLogoSearch(int frameWidth, int frameHeight, const SearchSettings& settings = {});

// Adds one sampled frame; a view that does not cover the whole frame is skipped.
void addSearchFrame(LogoSearch& search, const FrameView& frame);

SearchOutcome finishLogoSearch(LogoSearch& search);

}  // namespace vanisk::extract

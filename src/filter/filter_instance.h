// The per-instance record: settings, bitmap blocks, start-up tables and the
// state carried from frame to frame.
//
// The host allocates it zero-filled at the size the filter definition
// declares and may copy it byte for byte (the editor clones filter chains that
// way), so it is one flat block whose only indirections are the bitmap blocks
// and the per-pixel tables. A record that is not between start and end owns no
// heap block, which keeps such copies safe.
#pragma once

#include <cstdint>

namespace vanisk {

class PreviewInterface;

// A frame pixel 0x00RRGGBB; the top byte is ignored when read.
using Pixel32 = uint32_t;

constexpr int kBitmapPathSize = 1024;  // bitmapPath holds up to 1023 characters
constexpr int kCorrectionLutSize = 256 * 256;
constexpr int kBlendTableSize = 256 * 256;

// Red, green and blue as signed ints: a key colour, a pixel split into its
// channels, a colour-corrected pixel.
struct RgbColour {
    int32_t red;
    int32_t green;
    int32_t blue;
};

// One loaded bitmap of the set. Its key colour lives in the instance
// (blackKey, whiteKey, interpKey).
struct MaskBitmap {
    uint8_t* fileBlock;  // the file in memory, owned (unless shared, see interpBitmap)
    uint8_t* pixels;     // start of the pixel data inside fileBlock
};

// Distances to the nearest keep pixels of a masked interior pixel, and their
// frame byte offsets from the frame's first stored row.
struct NeighbourSpan {
    int32_t downDistance;
    int32_t downOffset;
    int32_t rightDistance;
    int32_t rightOffset;
    int32_t upDistance;
    int32_t upOffset;
    int32_t leftDistance;
    int32_t leftOffset;
};

// A masked pixel's place in the correction tables: its column, and for each
// channel the offset of the 256-entry table that maps the frame value to the
// corrected one.
struct CorrectionEntry {
    int32_t column;
    uint32_t red;
    uint32_t green;
    uint32_t blue;
};

// 16.16 fixed-point channels of the budgeted blur's work buffers.
struct FixedTriple {
    uint32_t red;
    uint32_t green;
    uint32_t blue;
};

struct FilterInstance {
    PreviewInterface* previewInterface;
    MaskBitmap blackBitmap;
    MaskBitmap whiteBitmap;
    MaskBitmap interpBitmap;  // shares blackBitmap's block when interpMaskKind is 2
    int32_t maskWidth;
    int32_t maskHeight;
    int32_t maskStride;
    char bitmapPath[kBitmapPathSize];
    int32_t debugOutput;
    int32_t logoX;
    int32_t logoY;
    int32_t alpha;
    int32_t side;
    uint32_t startFrame;
    uint32_t endFrame;
    uint32_t fadeIn;
    uint32_t fadeOut;
    NeighbourSpan* neighbourSpans;
    int32_t* keepMask;
    int32_t* colEdgeMap;
    int32_t* rowEdgeMap;
    FixedTriple* blurWorkA;
    FixedTriple* blurWorkB;
    RgbColour* correctedColours;
    Pixel32* previousFill;
    int32_t* passState;
    int32_t* featherMap;
    // Scratch for a stage during its call (the interpolation passes: one int
    // per rectangle pixel and one per column; the fill's budget map at a
    // split); nothing in it outlives a call.
    int32_t* stageScratch;
    // The interior pixels whose rowEdgeMap or colEdgeMap entry is not 0, as
    // table indices in row order, interiorEdgeCount of them: the scene-change
    // measurement visits these instead of scanning both maps.
    int32_t* edgePixels;
    int32_t interiorEdgeCount;
    int32_t t1;
    int32_t t2;
    int32_t t3;
    int32_t b2;
    int32_t b3;
    int32_t bb;
    int32_t sceneChange;
    int32_t edgeCount;
    RgbColour blackKey;
    RgbColour whiteKey;
    RgbColour interpKey;
    // The record's values of these two are a CorrectionMode and an
    // InterpMaskKind; a script line may carry any other value, so the fields
    // are plain ints.
    int32_t correctionMode;
    int32_t interpMaskKind;
    int32_t whiteLevel;
    uint8_t correctionLut[kCorrectionLutSize];  // frame value * 256 + black-bitmap value
    int32_t feather;
    int32_t maxBlackDeviation;
    int32_t noiseLevel;
    // The destination buffer of the previous frame, only compared with the
    // next one (never read through): a buffer that comes back is likely
    // still in the cache, which decides how the frame is copied.
    uintptr_t lastDestination;
    // The correction of the masked pixels, the only ones the blend reads, as
    // tables built at start: 256 entries per distinct (channel, black value,
    // white value) among them, the identity first; the masked pixels in row
    // order, correctionRowStarts[m] .. correctionRowStarts[m + 1] for row m.
    // Without them (a set with too many distinct pairs) every frame computes
    // the correction of the whole rectangle.
    uint8_t* correctionTables;
    CorrectionEntry* correctionEntries;
    int32_t* correctionRowStarts;
    // The final blend's mix of every (reference, current) channel pair at
    // blendTableFactor, reference * 256 + current; built by the first frame
    // that blends at a factor, again only when the factor changes (fades).
    // A factor of 0 blends nothing, so 0 means not built.
    uint8_t* blendTable;
    double blendTableFactor;
    // The runs of masked pixels, row by row (see tables/masked_runs.h).
    int32_t* maskedRuns;
    int32_t* maskedRunRowStarts;
    // Budget maps as the blur walks them (see stages/budgeted_blur.h), each
    // blurRunTableSize ints: split during a frame from the pass state, and
    // split at start for the maps that stay the same from frame to frame,
    // the fill's on frames that reuse it and the feather map; those two are
    // split again only when the settings they were split for change.
    int32_t* frameBlurRuns;
    int32_t* reuseBlurRuns;
    int32_t* featherBlurRuns;
    int32_t reuseRunsSplit;  // 0: reuseBlurRuns not split yet
    int32_t reuseRunsB2;
    int32_t reuseRunsB3;
    int32_t featherRunsSplit;  // 0: featherBlurRuns not split yet
    int32_t featherRunsIterations;
};

// The record's value of a side setting.
enum Side : int32_t { kSideNone = 0, kSideNorth = 1, kSideEast = 2, kSideSouth = 3, kSideWest = 4 };

// How the frame's colours under the logo are corrected, as a bitmap load
// derives it from the set.
enum CorrectionMode : int32_t {
    kCorrectionNone = 0,
    kCorrectionBlackAndWhiteLevel = 1,  // the black bitmap and whiteLevel
    kCorrectionBlackAndWhite = 2,       // the black and the white bitmap
};

// Which bitmap marks the pixels to rebuild.
enum InterpMaskKind : int32_t {
    kMaskNone = 0,
    kMaskBitmap = 1,        // a mask file ending in 2
    kMaskBlackBitmap = 2,   // the black bitmap doubles as the mask
    kMaskExperimental = 3,  // a mask file ending in 3: nothing is rebuilt
};

static_assert(sizeof(CorrectionMode) == sizeof(int32_t) && sizeof(InterpMaskKind) == sizeof(int32_t),
              "the values stand in the record's 32-bit fields");

}  // namespace vanisk

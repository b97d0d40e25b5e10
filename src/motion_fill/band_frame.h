// What is kept of each frame: the band around the logo's rectangle, its
// colours and a small pyramid of its luma for the motion search; and the
// masks of the band, which are the same in every frame because the logo is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "extract/frame_view.h"
#include "motion_fill/motion_model.h"

namespace vanisk::motion_fill {

using extract::FrameView;
using extract::PixelRect;

// Full, half and quarter resolution.
inline constexpr int kLumaLevels = 3;

struct LumaPlane {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> values;  // rows from the top

    uint8_t at(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }
};

struct BandFrame {
    int64_t number = -1;
    std::vector<uint8_t> colours;  // B, G, R, X per band pixel, rows from the top
    std::array<LumaPlane, kLumaLevels> luma;
    // Where this frame's band points lie in the previous frame, when the two
    // follow one another in one shot.
    AffineMap toPrevious;
    bool linkedToPrevious = false;
};

// The masks of a band, in band coordinates.
struct BandMasks {
    int width = 0;
    int height = 0;
    PixelRect logo;  // the logo's rectangle in band coordinates
    // Per level, 1 where a pixel lies within the grown mask (or covers such a
    // pixel at a coarser level): neither a source nor a surrounding to align.
    std::array<std::vector<uint8_t>, kLumaLevels> blocked;
    std::array<int, kLumaLevels> openPixels{};  // pixels not blocked, per level
    // Level 0: 1 where the bilinear footprint of a pixel (it and the pixels
    // right of it, below it and both, where the band has them) holds a
    // blocked one, so that whether a sample there shows the scene costs one
    // read.
    std::vector<uint8_t> footprintBlocked;
    // Summed blocked pixels of level 0, (width + 1) x (height + 1), so that
    // whether a block is clear costs four reads.
    std::vector<int32_t> blockedSums;
    // Logo-rectangle sized: 1 where the pixel is to be borrowed.
    std::vector<uint8_t> fill;

    bool blockedAt(int level, int x, int y) const {
        return blocked[level][static_cast<std::size_t>(y) * levelWidth(level) + x] != 0;
    }
    int levelWidth(int level) const { return (width + (1 << level) - 1) >> level; }
    int levelHeight(int level) const { return (height + (1 << level) - 1) >> level; }
    // True when no pixel of [x, x + w) x [y, y + h) at level 0 is blocked; the
    // rectangle must lie inside the band.
    bool clear(int x, int y, int w, int h) const {
        const std::size_t stride = static_cast<std::size_t>(width) + 1;
        const auto sum = [&](int column, int row) { return blockedSums[static_cast<std::size_t>(row) * stride + column]; };
        return sum(x + w, y + h) - sum(x, y + h) - sum(x + w, y) + sum(x, y) == 0;
    }
};

// The band's masks from the logo's masks (logo-rectangle sized, rows from
// the top, `maskStride` apart): `mask`, nonzero where a pixel is to be
// borrowed, and `covered`, nonzero wherever the logo shows at all (null: the
// same as `mask`), which grown by `growth` pixels is neither a source nor a
// surrounding. `alsoBlocked` (band coordinates, grown alike) are other areas
// that do not show the scene as it moves, such as another static logo
// within the band.
BandMasks makeBandMasks(int bandWidth, int bandHeight, const PixelRect& logoInBand, const uint8_t* mask,
                        std::ptrdiff_t maskStride, int growth, const std::vector<PixelRect>& alsoBlocked = {},
                        const uint8_t* covered = nullptr);

// Sizes a frame's buffers for the band once, before any frame.
void sizeBandFrame(BandFrame& frame, int bandWidth, int bandHeight);

// Copies the band out of the frame and builds its luma pyramid; `frame` must
// cover `band` (frame coordinates) and `target` be sized for it.
void loadBand(const FrameView& frame, const PixelRect& band, BandFrame& target);

}  // namespace vanisk::motion_fill

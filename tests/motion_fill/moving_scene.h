// Generated clips for the motion fill's tests: a textured scene seen through
// a camera whose map per frame is known, an opaque logo burnt in, and the
// clean frames kept as the truth the borrowed pixels are held against.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "extract/frame_view.h"
#include "motion_fill/borrowed_fill.h"
#include "motion_fill/motion_fill.h"
#include "motion_fill/motion_model.h"

namespace vanisk::motion_fill::testing {

// A smooth random texture, B, G, R per pixel.
struct Texture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgr;
};
Texture makeTexture(int width, int height, uint32_t seed);

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;

    uint8_t* at(int x, int y) { return bgra.data() + 4 * (static_cast<std::size_t>(y) * width + x); }
    const uint8_t* at(int x, int y) const { return bgra.data() + 4 * (static_cast<std::size_t>(y) * width + x); }
    extract::FrameView view(int64_t number) const {
        return extract::FrameView{bgra.data(), width, height, static_cast<std::ptrdiff_t>(width) * 4, number, 0, 0};
    }
};

// The frame that shows texture point camera(x, y) at each pixel (x, y),
// sampled bilinearly.
Picture renderFrame(const Texture& texture, int width, int height, const AffineMap& camera);

// A logo-rectangle sized mask: 1 inside the ellipse the rectangle holds
// (`ellipse`), or everywhere.
std::vector<uint8_t> logoMask(const extract::PixelRect& logo, bool ellipse);

// The frame with the masked pixels of the rectangle painted one opaque colour.
Picture burnLogo(const Picture& clean, const extract::PixelRect& logo, const std::vector<uint8_t>& mask);

struct FillError {
    int borrowed = 0;      // masked pixels with a weight
    int masked = 0;
    double meanError = 0;  // over the borrowed pixels and channels
    int largestError = 0;
};
// How the borrowed pixels of a fill compare with the clean frame.
FillError fillError(const BorrowedFill& fill, const Picture& clean, const std::vector<uint8_t>& mask);

// Runs a borrower over the frames as a host would, each frame's fill asked
// for once the frames `reach` after it are in; the fills in frame order.
std::vector<BorrowedFill> borrowOverClip(const MotionFillSettings& settings, const std::vector<Picture>& frames,
                                         const extract::PixelRect& logo, const std::vector<uint8_t>& mask,
                                         int64_t firstNumber = 0);

}  // namespace vanisk::motion_fill::testing

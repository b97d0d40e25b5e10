// Generated clips for the tuning's tests: moving content in five scenes with
// cuts between them, a logo of known opacity and colour burnt in, and noise
// added after the burn-in, as a codec adds its error after the broadcaster
// keyed the logo in. The clean clip is the same picture with the same error
// where the logo does not show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tune/frame_view.h"
#include "tune/logo_model.h"

namespace vanisk::tune::test {

enum class LogoKind { TranslucentWhiteText, OpaqueEmblem, BoxUnderText, SaturatedRed, FadingText };
const char* logoKindName(LogoKind kind);

// α and L per pixel and channel ((row * width + column) * 3 + channel, rows
// from the top), and the mask: the visible logo grown by a pixel, with two
// unmasked pixels all round.
struct KnownLogo {
    int width = 0;
    int height = 0;
    std::vector<double> opacity;
    std::vector<double> colour;
    std::vector<uint8_t> mask;
};
KnownLogo makeKnownLogo(LogoKind kind, int width, int height);

// The set a perfect capture gives: over black (key 0), over white (key
// 0xffffff), and the mask (white where rebuilt).
BitmapSetPictures bitmapSetOf(const KnownLogo& logo);
// Writes STEM0.bmp, STEM1.bmp and STEM2.bmp into the folder; returns the
// path of STEM0.bmp.
std::string writeBitmapSet(const std::string& folder, const std::string& stem, const BitmapSetPictures& set);

struct GeneratedClip {
    int width = 0;
    int height = 0;
    int frames = 0;
    int sceneLength = 0;  // a cut every sceneLength frames
    PixelRect logoRect;
    std::vector<uint32_t> withLogo;  // frames x width x height, 0x00RRGGBB, rows from the top
    std::vector<uint32_t> clean;     // the same frames and noise without the logo

    const uint32_t* frame(const std::vector<uint32_t>& pixels, int index) const {
        return pixels.data() + static_cast<std::size_t>(index) * static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(height);
    }
};
GeneratedClip makeClip(const KnownLogo& logo, PixelRect where, int width, int height, int frames, double noiseSigma,
                       uint64_t seed);

// Views of `count` frames from `first` on, of the clip with the logo or of
// the clean one.
std::vector<FrameView> clipViews(const GeneratedClip& clip, int first, int count, bool clean = false);

}  // namespace vanisk::tune::test

// Generated clips with a logo of known opacity and colour burnt in, for the
// extraction's tests and benchmark: scenes of moving gradients, textures and
// shapes with cuts between them and a little noise, and over them
// c = (1 - alpha) x + alpha L.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vanisk::extract::test {

// A logo layer: per pixel its opacity and colour (B, G, R, 0..255).
struct LogoLayer {
    int width = 0;
    int height = 0;
    std::vector<float> alpha;   // [row * width + column], rows top down
    std::vector<float> colour;  // [(row * width + column) * 3 + channel]
    float alphaAt(int column, int row) const { return alpha[static_cast<size_t>(row) * width + column]; }
};

enum class LogoKind {
    TranslucentWhiteText,
    OpaqueEmblem,
    BoxUnderText,
    PureRed,
    FadingText,
};

const char* logoKindName(LogoKind kind);
LogoLayer makeLogo(LogoKind kind);
// White text of opacity `alpha` in 5 x 7 glyphs of `scale` pixels a cell
// (T, V, N, E, W, S, 2, 4 and space), a glyph and a cell of space each.
LogoLayer translucentWhiteText(const std::string& text, int scale, double alpha);

struct LogoPlacement {
    LogoLayer logo;
    int x = 0;
    int y = 0;
    int64_t fromFrame = 0;        // shown in frames fromFrame .. toFrame - 1
    int64_t toFrame = INT64_MAX;
};

// A logo of `kind` with its top-left pixel at (x, y), shown in frames from .. to - 1.
LogoPlacement placedLogo(LogoKind kind, int x, int y, int64_t from = 0, int64_t to = INT64_MAX);

struct ClipSpec {
    int width = 640;
    int height = 360;
    int frames = 240;
    int sceneLength = 20;   // frames between cuts
    double noise = 2.0;     // standard deviation of the picture's noise, levels
    uint32_t seed = 1;
    bool still = false;     // one still picture, only noise changing
    int barHeight = 0;      // black letterbox bars of this height at the top and bottom
    bool textured = false;  // every scene a moving texture: the ring around a logo is never flat
    std::vector<LogoPlacement> logos;  // burnt in in order
};

// Burns `placed` into the clip: into every scene when `every` is 0 or 1, else
// into all but the last of every `every` scenes.
void burnInScenes(ClipSpec& clip, const LogoPlacement& placed, int every);

// Frame `index` of the clip in BGRA, rows top down, stride width * 4.
void renderFrame(const ClipSpec& clip, int index, std::vector<uint8_t>& bgra);
// The same frame without any logo.
void renderBackground(const ClipSpec& clip, int index, std::vector<uint8_t>& bgra);

}  // namespace vanisk::extract::test

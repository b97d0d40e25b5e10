/*
 * Draws a logo as per-pixel opacity and colour, burns it into a computed moving picture, and
 * yields the clip both with and without it. makeKnownLogo comes first; its result feeds
 * bitmapSetOf, for the pictures over black and white, and makeClip, for the frames, which
 * clipViews then exposes without copying the pixels. Shapes, scenes and lattice noise are pure
 * functions of position and time, and the added noise comes from one seeded sequence, so the same
 * arguments give the same clip. Rows run from the top throughout, and colours are packed as
 * 0x00RRGGBB.
 */
#include "generated_clip.h"

#include <algorithm>
#include <cmath>

#include "support/test_support.h"
#include "tune/logo_paste.h"

namespace vanisk::tune::test {

namespace {

// Coverage of a shape over a pixel, from 4 x 4 samples: anti-aliased edges.
template <typename Inside>
double coverage(int column, int row, Inside inside) {
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy) {
        // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel each way, so the result moves
        // in steps of 1/16 and a shape ending halfway across a pixel gives exactly 0.5.
        for (int sx = 0; sx < 4; ++sx) hits += inside(column + (sx + 0.5) / 4, row + (sy + 0.5) / 4) ? 1 : 0;
    }
    return hits / 16.0;
}

// Block letters: strokes two pixels wide in cells seven wide, a vertical
// stroke on each side and horizontal ones at the top, middle or bottom.
bool insideText(double x, double y, int width, int height) {
    const double left = 5, top = 6, right = width - 6, bottom = height - 6;
    if (x < left || x >= right || y < top || y >= bottom) return false;
    // For x = 20 this is cell 2 with cx = 1, the left stroke of the third letter. The cast
    // truncates, which equals rounding down here because x is at least left.
    const int cell = static_cast<int>((x - left) / 7);
    const double cx = x - left - cell * 7;
    if (cx >= 5.5) return false;  // the space between letters
    if (cx < 2 || cx >= 3.5) {
        // Every third cell keeps just the top two rows of its left stroke, and odd cells have no
        // right stroke, so the letters differ from one another.
        if (cx < 2) return cell % 3 != 2 || y < top + 2;
        return cell % 2 == 0;
    }
    // What remains is cx from 2 to 3.5, the gap between the two side strokes, which the horizontal
    // strokes bridge.
    const double cy = y - top;
    const double mid = (bottom - top) / 2;
    switch (cell % 3) {
        case 0: return cy < 2 || cy >= bottom - top - 2;
        case 1: return std::fabs(cy - mid) < 1;
        default: return cy < 2;
    }
}

// Stores straight colour, not multiplied by alpha; a fully transparent pixel gets colour 0, so its
// colour carries no meaning.
void setPixel(KnownLogo& logo, int column, int row, double alpha, const double colour[3]) {
    const std::size_t k = static_cast<std::size_t>(row) * static_cast<std::size_t>(logo.width) + column;
    for (int c = 0; c < 3; ++c) {
        logo.opacity[k * 3 + c] = alpha;
        logo.colour[k * 3 + c] = alpha > 0 ? colour[c] : 0;
    }
}

uint32_t rgb(double r, double g, double b) {
    // The clamp has to come before the cast: noise can push a level below 0 or above 255, and an
    // unclamped value would spill into the neighbouring channels once shifted.
    auto level = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
    return level(r) << 16 | level(g) << 8 | level(b);
}

// A smooth pseudo-random field: values on a grid of `cell` pixels, blended.
double valueNoise(double x, double y, double cell, uint32_t salt) {
    auto lattice = [salt](int64_t i, int64_t j) {
        // Hashes the grid point, so neighbouring cells compute the same value for a shared corner
        // and the field has no seams. The salt gives a different field on the same grid; the low
        // 16 bits are scaled to 0 to 1.
        uint64_t h = static_cast<uint64_t>(i) * 0x9e3779b97f4a7c15ull ^ static_cast<uint64_t>(j) * 0xc2b2ae3d27d4eb4full ^
                     salt;
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9ull;
        h ^= h >> 32;
        return static_cast<double>(h & 0xffff) / 65535.0;
    };
    const double gx = x / cell, gy = y / cell;
    // Rounds down rather than towards zero, so negative coordinates work too: x = -3 with cell 6
    // gives i = -1 and fx = 0.5.
    const int64_t i = static_cast<int64_t>(std::floor(gx)), j = static_cast<int64_t>(std::floor(gy));
    const double fx = gx - std::floor(gx), fy = gy - std::floor(gy);
    // The weights flatten out at 0 and 1, which hides creases along the grid lines; fx = 0.25
    // becomes 0.15625.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = lattice(i, j) * (1 - sx) + lattice(i + 1, j) * sx;
    const double bottom = lattice(i, j + 1) * (1 - sx) + lattice(i + 1, j + 1) * sx;
    return top * (1 - sy) + bottom * sy;
}

// The picture: five scenes of different kinds, each moving.
uint32_t content(int scene, double x, double y, double t) {
    switch (scene % 5) {
        case 0:  // smooth gradients drifting right
            return rgb(90 + 70 * std::sin((x - 2 * t) / 37.0) + 0.2 * y, 110 + 0.35 * x - 0.2 * y,
                       150 + 60 * std::cos((y + t) / 29.0));
        case 1: {  // detail: fine waves moving both ways
            const double v = std::sin(x / 2.3 + t / 1.7) * std::cos(y / 3.1 - t / 2.9);
            return rgb(120 + 60 * v, 100 + 50 * std::sin((x + y) / 5.0 - t / 3.0), 90 + 40 * v);
        }
        case 2: {  // flat background with moving blocks
            double r = 60, g = 140, b = 70;
            for (int k = 0; k < 6; ++k) {
                // Even blocks move right 3 pixels a frame and odd ones left 2, wrapping every 360
                // pixels; the -20 lets them enter from beyond the left edge. Adding 400 keeps the
                // fmod argument positive for odd blocks while t stays below 215. Block 0 starts at
                // 400 mod 360 - 20 = 20.
                const double bx = std::fmod(30.0 * k + (k % 2 == 0 ? 3 : -2) * t + 400, 360) - 20;
                const double by = 10 + 27.0 * k + 5 * std::sin(t / 7.0 + k);
                if (x >= bx && x < bx + 34 && y >= by && y < by + 18) {
                    r = 40 + 35 * k;
                    g = 220 - 30 * k;
                    b = 120 + 20 * k;
                }
            }
            return rgb(r, g, b);
        }
        case 3: {  // a textured surface panning
            // Both fields are read at the same shifted position, so coarse and fine texture move
            // as one surface, 3 pixels left and 1 up per frame.
            const double n = valueNoise(x + 3 * t, y + t, 6, 77);
            const double m = valueNoise(x + 3 * t, y + t, 23, 91);
            return rgb(60 + 150 * n, 80 + 100 * m, 50 + 120 * n * m);
        }
        default: {  // a dark scene with a slow light
            // The light swings 40 pixels either side of x = 160 and falls to 1/e about 55 pixels
            // from its centre.
            const double d = std::hypot(x - 160 - 40 * std::sin(t / 9.0), y - 90);
            const double light = std::exp(-d * d / 3000.0);
            return rgb(18 + 120 * light, 16 + 90 * light, 24 + 60 * light);
        }
    }
}

}  // namespace

const char* logoKindName(LogoKind kind) {
    switch (kind) {
        case LogoKind::TranslucentWhiteText: return "translucent white text";
        case LogoKind::OpaqueEmblem: return "opaque emblem";
        case LogoKind::BoxUnderText: return "translucent box under opaque text";
        case LogoKind::SaturatedRed: return "saturated red logo";
        case LogoKind::FadingText: return "text fading across";
    }
    return "?";
}

KnownLogo makeKnownLogo(LogoKind kind, int width, int height) {
    KnownLogo logo;
    logo.width = width;
    logo.height = height;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    logo.opacity.assign(pixels * 3, 0.0);
    logo.colour.assign(pixels * 3, 0.0);
    const double white[3] = {255, 255, 255};
    const double blue[3] = {40, 90, 200};
    const double red[3] = {255, 0, 0};
    const double dark[3] = {16, 16, 16};
    auto text = [&](double x, double y) { return insideText(x, y, width, height); };
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const double inText = coverage(column, row, text);
            switch (kind) {
                case LogoKind::TranslucentWhiteText: setPixel(logo, column, row, 0.45 * inText, white); break;
                case LogoKind::OpaqueEmblem: {
                    const double cx = width / 2.0, cy = height / 2.0, radius = height / 2.0 - 4;
                    const double disc = coverage(column, row, [&](double x, double y) {
                        return std::hypot(x - cx, (y - cy)) < radius;
                    });
                    const double bar = coverage(column, row, [&](double x, double y) {
                        return std::fabs(y - cy) < 3 && x > 5 && x < width - 5;
                    });
                    // The disc wins wherever it covers any part of a pixel; the bar is not blended
                    // in beneath its soft edge.
                    if (disc > 0) {
                        setPixel(logo, column, row, disc, blue);
                    } else {
                        setPixel(logo, column, row, bar, white);
                    }
                    break;
                }
                case LogoKind::BoxUnderText: {
                    const double box = coverage(column, row, [&](double x, double y) {
                        return x >= 4 && x < width - 4 && y >= 4 && y < height - 4;
                    });
                    const double boxAlpha = 0.5 * box;
                    // Text laid over a half-opaque box. With inText 0.5 inside the box, alpha is
                    // 0.5 + 0.5 * 0.5 = 0.75.
                    const double alpha = inText + boxAlpha * (1 - inText);
                    double colour[3];
                    for (int c = 0; c < 3; ++c) {
                        // Divides by alpha because setPixel wants straight colour: the same pixel
                        // gives (0.5 * 255 + 0.25 * 16) / 0.75, about 175.3.
                        colour[c] = alpha > 0 ? (inText * white[c] + boxAlpha * (1 - inText) * dark[c]) / alpha : 0;
                    }
                    setPixel(logo, column, row, alpha, colour);
                    break;
                }
                case LogoKind::SaturatedRed: setPixel(logo, column, row, 0.85 * inText, red); break;
                case LogoKind::FadingText:
                    // Opacity rises from 0.2 at the first column to 0.9 at the last, so the width
                    // must be at least 2.
                    setPixel(logo, column, row, (0.2 + 0.7 * column / (width - 1.0)) * inText, white);
                    break;
            }
        }
    }
    // The mask: every visible pixel grown by one, two pixels clear of the edge.
    logo.mask.assign(pixels, 0);
    // These bounds leave the two-pixel border at 0 and also keep the 3 x 3 neighbourhood inside
    // the arrays.
    for (int row = 2; row < height - 2; ++row) {
        for (int column = 2; column < width - 2; ++column) {
            bool visible = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const std::size_t k =
                        static_cast<std::size_t>(row + dy) * static_cast<std::size_t>(width) + (column + dx);
                    // One channel above 0.02 in any of the nine pixels is enough.
                    for (int c = 0; c < 3; ++c) visible = visible || logo.opacity[k * 3 + c] > 0.02;
                }
            }
            logo.mask[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + column] = visible ? 1 : 0;
        }
    }
    return logo;
}

BitmapSetPictures bitmapSetOf(const KnownLogo& logo) {
    BitmapSetPictures set;
    set.width = logo.width;
    set.height = logo.height;
    const std::size_t pixels = static_cast<std::size_t>(logo.width) * static_cast<std::size_t>(logo.height);
    for (std::size_t k = 0; k < pixels; ++k) {
        double overBlack[3], overWhite[3];
        for (int c = 0; c < 3; ++c) {
            const double alpha = logo.opacity[k * 3 + c];
            overBlack[c] = alpha * logo.colour[k * 3 + c];
            // White minus black is (1 - alpha) * 255, so the pair determines the opacity, up to
            // rounding to whole levels. White at 0.45 gives 115 over black and 255 over white.
            overWhite[c] = overBlack[c] + (1 - alpha) * 255;
        }
        set.black.push_back(rgb(overBlack[0], overBlack[1], overBlack[2]));
        set.white.push_back(rgb(overWhite[0], overWhite[1], overWhite[2]));
        set.mask.push_back(logo.mask[k] != 0 ? 0xffffffu : 0u);
    }
    return set;
}

std::string writeBitmapSet(const std::string& folder, const std::string& stem, const BitmapSetPictures& set) {
    const std::vector<uint32_t>* pictures[] = {&set.black, &set.white, &set.mask};
    for (int index = 0; index < 3; ++index) {
        // An empty picture writes no file, so a set may hold the mask alone; the returned path
        // then names STEM2.bmp.
        if (pictures[index]->empty()) continue;
        vanisk::test::Picture picture(set.width, set.height);
        for (int row = 0; row < set.height; ++row) {
            for (int column = 0; column < set.width; ++column) {
                // Turns the rows over: the set's top row goes to the picture's last one.
                picture.at(set.height - 1 - row, column) =
                    (*pictures[index])[static_cast<std::size_t>(row) * static_cast<std::size_t>(set.width) + column];
            }
        }
        vanisk::test::writeBmp(folder + "/" + stem + std::to_string(index) + ".bmp", picture);
    }
    return folder + "/" + stem + (set.black.empty() ? "2" : "0") + ".bmp";
}

GeneratedClip makeClip(const KnownLogo& logo, PixelRect where, int width, int height, int frames, double noiseSigma,
                       uint64_t seed) {
    GeneratedClip clip;
    clip.width = width;
    clip.height = height;
    clip.frames = frames;
    // Division rounds down, so leftover frames start a sixth scene that repeats the first: 32
    // frames give scenes of 6, and frames 30 and 31 show scene 0 again.
    clip.sceneLength = std::max(1, frames / 5);
    // Just the position is taken from where; the size is the logo's own.
    clip.logoRect = PixelRect{where.x, where.y, logo.width, logo.height};
    const std::size_t framePixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    clip.clean.resize(framePixels * static_cast<std::size_t>(frames));
    clip.withLogo.resize(clip.clean.size());
    // One sequence serves all frames in loop order, and pixels under the logo draw extra numbers.
    // Changing the logo or the loop order therefore changes the noise of later pixels, in the
    // clean clip as well.
    NormalNumbers normal(seed);
    for (int f = 0; f < frames; ++f) {
        const int scene = f / clip.sceneLength;
        const double t = f - scene * clip.sceneLength;
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                const uint32_t picture = content(scene, column, row, t);
                double x[3], burnt[3];
                for (int c = 0; c < 3; ++c) x[c] = (picture >> (16 - 8 * c)) & 0xffu;
                for (int c = 0; c < 3; ++c) burnt[c] = x[c];
                const int lx = column - where.x, ly = row - where.y;
                // Checked while still signed, since a negative offset would become a huge index
                // after the cast. Parts of the logo outside the frame are simply never visited.
                if (lx >= 0 && ly >= 0 && lx < logo.width && ly < logo.height) {
                    const std::size_t k = static_cast<std::size_t>(ly) * static_cast<std::size_t>(logo.width) + lx;
                    for (int c = 0; c < 3; ++c) {
                        const double alpha = logo.opacity[k * 3 + c];
                        // Rounded to whole levels before the noise is added: white at 0.45 over
                        // level 100 gives 169.75, stored as 170.
                        burnt[c] = std::round((1 - alpha) * x[c] + alpha * logo.colour[k * 3 + c]);
                    }
                }
                // The codec's error: the same in both clips where the logo
                // does not show; under it, the clean clip's error carries
                // over as much as the picture shows through, and the rest
                // is the logo's own.
                double noise[3], logoNoise[3];
                for (int c = 0; c < 3; ++c) {
                    noise[c] = noiseSigma * normal.next();
                    logoNoise[c] = noise[c];
                }
                if (lx >= 0 && ly >= 0 && lx < logo.width && ly < logo.height) {
                    const std::size_t k = static_cast<std::size_t>(ly) * static_cast<std::size_t>(logo.width) + lx;
                    for (int c = 0; c < 3; ++c) {
                        const double keep = 1 - logo.opacity[k * 3 + c];
                        // With no opacity, the noise stays identical and no number is drawn, so
                        // both clips hold equal values there.
                        if (keep >= 1) continue;
                        // The two weights, squared, add up to 1, so independent draws keep the
                        // same spread as elsewhere. Opacity 0.6 keeps 0.4 of the clean error and
                        // adds about 0.917 of a new one.
                        logoNoise[c] = keep * noise[c] + noiseSigma * std::sqrt(1 - keep * keep) * normal.next();
                    }
                }
                const std::size_t at = static_cast<std::size_t>(f) * framePixels +
                                       static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + column;
                clip.clean[at] = rgb(x[0] + noise[0], x[1] + noise[1], x[2] + noise[2]);
                clip.withLogo[at] = rgb(burnt[0] + logoNoise[0], burnt[1] + logoNoise[1], burnt[2] + logoNoise[2]);
            }
        }
    }
    return clip;
}

// The views point into the clip's own buffers, so the clip must outlive them and its vectors must
// not be resized. The range is not checked: first to first + count must lie within the clip's
// frames.
std::vector<FrameView> clipViews(const GeneratedClip& clip, int first, int count, bool clean) {
    std::vector<FrameView> views;
    for (int f = first; f < first + count; ++f) {
        FrameView view;
        view.pixels = reinterpret_cast<const uint8_t*>(clip.frame(clean ? clip.clean : clip.withLogo, f));
        view.width = clip.width;
        view.height = clip.height;
        // In bytes, at four per pixel, with no padding between rows.
        view.stride = static_cast<ptrdiff_t>(clip.width) * 4;
        view.number = f;
        views.push_back(view);
    }
    return views;
}

}  // namespace vanisk::tune::test

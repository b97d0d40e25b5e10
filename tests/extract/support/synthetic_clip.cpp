/*
 * Computes frames purely from a ClipSpec: no state outlives a call, and random values are hashes
 * of a seed and a counter, so the same spec and index give the same bytes on each pass.
 * renderFrame has renderBackground choose and paint the scene, then lays the bars and finally the
 * logos over that buffer. Logo layers are built separately, by painting coverage into a blank
 * layer, and reach the frame through the clip's placements. burnInScenes turns the clip's length
 * and scene length into frame ranges at once, so both must be set before it is called.
 */
#include "extract/support/synthetic_clip.h"

#include <algorithm>
#include <cmath>

namespace vanisk::extract::test {

namespace {

// Each step is reversible (the multipliers are odd), so different inputs never share an output; 0
// stays 0.
uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Uniform in [0, 1) from a seed and a counter.
double unit(uint32_t seed, uint32_t n) { return hash32(seed * 0x9e3779b9u + hash32(n)) / 4294967296.0; }

// 5 x 7 glyphs, one string of 35 cells per character, '#' set.
const char* glyph(char c) {
    switch (c) {
        case 'T': return "######..#....#....#....#....#....#..";
        case 'V': return "#...##...##...##...##...#.#.#..#...";
        case '2': return ".###.#...#....#...#...#...#...#####";
        case '4': return "...#...##..#.#.#..#.#####...#....#.";
        case 'N': return "#...###..##.#.##..###...##...##...#";
        case 'E': return "######....####.#....#....#....#####";
        case 'W': return "#...##...##...##.#.##.#.##.#.#.#.#.";
        case 'S': return ".#####....#.....###.....#....#####.";
        // A character without a glyph, the space included, draws nothing but still takes its six
        // cells of width.
        default: return "...................................";
    }
}

// Coverage of the text's cells at a point, supersampled 4 x 4 per pixel;
// the text is placed half a pixel off the grid so its edges are soft.
double textCoverage(const std::string& text, int scale, int column, int row) {
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
            const double px = column + (sx + 0.5) / 4.0 - 0.5;
            const double py = row + (sy + 0.5) / 4.0 - 0.5;
            // The half pixel shift puts the first samples at -0.375 and -0.125. The cast below
            // truncates towards zero and would count them in cell 0, so they are dropped first.
            if (px < 0 || py < 0) continue;
            const int cellX = static_cast<int>(px / scale);
            const int cellY = static_cast<int>(py / scale);
            // Five cells of glyph and one of gap. At scale 3, column 18 has samples at 17.625 and
            // 17.875 in the gap (cell 5) and at 18.125 and 18.375 in cell 6, the next character's
            // first.
            const int character = cellX / 6;
            const int gx = cellX % 6;
            if (character >= static_cast<int>(text.size()) || gx >= 5 || cellY >= 7) continue;
            hits += glyph(text[character])[cellY * 5 + gx] == '#' ? 1 : 0;
        }
    }
    return hits / 16.0;
}

// Here pixel `column` spans column to column + 1, without the text's half pixel shift, so a centre
// of 20 is the exact middle of a 40 pixel layer.
double discCoverage(double cx, double cy, double radius, int column, int row) {
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const double dx = column + (sx + 0.5) / 4.0 - cx;
            const double dy = row + (sy + 0.5) / 4.0 - cy;
            hits += dx * dx + dy * dy <= radius * radius ? 1 : 0;
        }
    return hits / 16.0;
}

LogoLayer blankLayer(int width, int height) {
    LogoLayer layer;
    layer.width = width;
    layer.height = height;
    layer.alpha.assign(static_cast<size_t>(width) * height, 0.0f);
    layer.colour.assign(static_cast<size_t>(width) * height * 3, 0.0f);
    return layer;
}

void paint(LogoLayer& layer, int column, int row, double alpha, double blue, double green, double red) {
    const size_t p = static_cast<size_t>(row) * layer.width + column;
    // Over what is already there, as a painter would layer them.
    const double under = layer.alpha[p];
    // Colours are stored unmultiplied, hence the division by `out` below. White at 0.5 over a box
    // of opacity 0.5 and blue 60 gives opacity 0.75 and blue (127.5 + 15) / 0.75 = 190. Where
    // nothing is painted, the return avoids dividing by zero.
    const double out = alpha + under * (1 - alpha);
    if (out <= 0) return;
    const double colours[3] = {blue, green, red};
    for (int ch = 0; ch < 3; ++ch)
        layer.colour[p * 3 + ch] =
            static_cast<float>((alpha * colours[ch] + under * (1 - alpha) * layer.colour[p * 3 + ch]) / out);
    layer.alpha[p] = static_cast<float>(out);
}

double clampLevel(double v) { return std::clamp(v, 0.0, 255.0); }

// The picture behind the logo: a scene made from its number.
struct Scene {
    // 0 is the gradient alone, 1 adds shapes, 2 adds texture everywhere, 3 adds shapes and texture
    // in the middle third of the rows.
    int kind;
    double base[3], dx[3], dy[3], drift[3];
    double frequencyX, frequencyY, textureAmplitude, textureSpeed;
    struct Shape {
        double x, y, vx, vy, radius, colour[3];
        bool square;
    } shapes[6];
    // From 2 to 5, so it stays within the array.
    int shapeCount;
};

// Values are drawn by a running counter, so their order is part of the result: a draw added or
// moved changes what the later ones yield for existing seeds.
Scene makeScene(const ClipSpec& clip, int number) {
    const uint32_t seed = clip.seed * 7919u + static_cast<uint32_t>(number);
    uint32_t n = 0;
    auto next = [&] { return unit(seed, n++); };
    Scene scene{};
    scene.kind = static_cast<int>(next() * 4);
    for (int ch = 0; ch < 3; ++ch) {
        scene.base[ch] = 20 + 215 * next();
        // Slopes are levels per pixel, scaled by the frame size so that a channel changes by at
        // most 100 levels across the frame in each direction.
        scene.dx[ch] = (next() - 0.5) * 200.0 / clip.width;
        scene.dy[ch] = (next() - 0.5) * 200.0 / clip.height;
        scene.drift[ch] = (next() - 0.5) * 3.0;
    }
    scene.frequencyX = 0.02 + 0.1 * next();
    scene.frequencyY = 0.02 + 0.1 * next();
    scene.textureAmplitude = 20 + 40 * next();
    scene.textureSpeed = 0.5 + 2 * next();
    scene.shapeCount = 2 + static_cast<int>(next() * 4);
    for (int s = 0; s < scene.shapeCount; ++s) {
        Scene::Shape& shape = scene.shapes[s];
        shape.x = next() * clip.width;
        shape.y = next() * clip.height;
        shape.vx = (next() - 0.5) * 16;
        shape.vy = (next() - 0.5) * 10;
        shape.radius = 10 + next() * clip.height / 5.0;
        for (double& c : shape.colour) c = 255 * next();
        shape.square = next() < 0.5;
    }
    return scene;
}

// `t` counts frames within the scene and drives the motion; `index` counts frames of the clip and
// only seeds the noise, so a picture held at one `t` still gets fresh noise.
void renderScene(const ClipSpec& clip, const Scene& scene, int t, int index, std::vector<uint8_t>& bgra) {
    bgra.resize(static_cast<size_t>(clip.width) * clip.height * 4);
    const uint32_t noiseSeed = clip.seed * 31u + static_cast<uint32_t>(index) * 2654435761u;
    // Uniform noise of width w has a standard deviation of w / sqrt(12). The default of 2 levels
    // therefore needs a span of about 6.93, or 3.46 either way.
    const double noiseSpan = clip.noise * std::sqrt(12.0);
    // The texture is a product of a column wave and a row wave, so the column part is computed
    // once per frame instead of once per pixel.
    std::vector<double> across(static_cast<size_t>(clip.width));
    for (int column = 0; column < clip.width; ++column)
        across[column] = scene.textureAmplitude * std::sin(column * scene.frequencyX + t * scene.textureSpeed);
    for (int row = 0; row < clip.height; ++row) {
        uint8_t* out = bgra.data() + static_cast<size_t>(row) * clip.width * 4;
        const double wave = std::sin(row * scene.frequencyY + t * 0.07);
        const bool textured = scene.kind == 2 || (scene.kind == 3 && row > clip.height / 3 && row < 2 * clip.height / 3);
        // The channel's level at column 0. The 3 * t term slides the gradient three pixels to the
        // left per frame, on top of the slow drift in level.
        double start[3];
        for (int ch = 0; ch < 3; ++ch)
            start[ch] = scene.base[ch] + scene.drift[ch] * t + scene.dx[ch] * (3 * t - clip.width / 2.0) +
                        scene.dy[ch] * (row - clip.height / 2.0);
        for (int column = 0; column < clip.width; ++column, out += 4) {
            const double texture = textured ? across[column] * wave : 0.0;
            // One hash serves all three channels, which take ten separate bits each: 0 to 9, 10 to
            // 19 and 20 to 29.
            const uint32_t pixelNoise = hash32(noiseSeed ^ static_cast<uint32_t>(row * clip.width + column));
            for (int ch = 0; ch < 3; ++ch) {
                // Taking the absolute value folds at 0, so -30 becomes 30; the steps below fold at
                // 255, so 300 becomes 210 and 600 first wraps to 90.
                double v = std::fabs(start[ch] + scene.dx[ch] * column + texture);
                // The scene's levels fold back into range instead of clipping flat.
                if (v >= 510) v = std::fmod(v, 510.0);
                if (v > 255) v = 510 - v;
                const double noise = (((pixelNoise >> (ch * 10)) & 1023) / 1023.0 - 0.5) * noiseSpan;
                // Clamping comes before the 0.5 for rounding: the largest value is then 255.5,
                // which the cast cuts to 255.
                out[ch] = static_cast<uint8_t>(clampLevel(v + noise) + 0.5);
            }
            out[3] = 255;
        }
    }
    if (scene.kind != 1 && scene.kind != 3) return;
    for (int s = 0; s < scene.shapeCount; ++s) {
        const Scene::Shape& shape = scene.shapes[s];
        const double cx = shape.x + shape.vx * t;
        const double cy = shape.y + shape.vy * t;
        // Clipping to the frame matters because shapes move by up to 8 pixels across and 5 down
        // per frame and can leave the picture.
        const int left = std::max(0, static_cast<int>(cx - shape.radius));
        const int right = std::min(clip.width - 1, static_cast<int>(cx + shape.radius));
        const int top = std::max(0, static_cast<int>(cy - shape.radius));
        const int bottom = std::min(clip.height - 1, static_cast<int>(cy + shape.radius));
        for (int row = top; row <= bottom; ++row) {
            uint8_t* out = bgra.data() + (static_cast<size_t>(row) * clip.width + left) * 4;
            for (int column = left; column <= right; ++column, out += 4) {
                const double dx = column - cx, dy = row - cy;
                if (!shape.square && dx * dx + dy * dy > shape.radius * shape.radius) continue;
                // Shapes overwrite the noisy pixels, so their insides are flat and their edges
                // hard; a later shape covers an earlier one.
                for (int ch = 0; ch < 3; ++ch) out[ch] = static_cast<uint8_t>(std::lround(shape.colour[ch]));
            }
        }
    }
}

}  // namespace

const char* logoKindName(LogoKind kind) {
    switch (kind) {
        case LogoKind::TranslucentWhiteText: return "translucent_white_text";
        case LogoKind::OpaqueEmblem: return "opaque_emblem";
        case LogoKind::BoxUnderText: return "translucent_box_under_opaque_text";
        case LogoKind::PureRed: return "pure_red";
        case LogoKind::FadingText: return "fading_text";
    }
    return "unknown";
}

LogoLayer translucentWhiteText(const std::string& text, int scale, double alpha) {
    // The half pixel shift spills the bottom cells into one more row, hence the + 1. No extra
    // column is needed, as each glyph ends in a blank cell. "TV24" at scale 3 gives 72 x 22.
    LogoLayer layer = blankLayer(static_cast<int>(text.size()) * 6 * scale, 7 * scale + 1);
    for (int row = 0; row < layer.height; ++row)
        for (int column = 0; column < layer.width; ++column)
            paint(layer, column, row, alpha * textCoverage(text, scale, column, row), 255, 255, 255);
    return layer;
}

LogoLayer makeLogo(LogoKind kind) {
    switch (kind) {
        case LogoKind::TranslucentWhiteText: return translucentWhiteText("TV24", 3, 0.45);
        case LogoKind::OpaqueEmblem: {
            LogoLayer layer = blankLayer(40, 40);
            for (int row = 0; row < layer.height; ++row)
                for (int column = 0; column < layer.width; ++column) {
                    // Radius 19 about the middle leaves a transparent margin of one pixel. The
                    // inner disc is painted second, and its soft edge blends into the outer colour
                    // while the opacity stays 1.
                    paint(layer, column, row, discCoverage(20, 20, 19, column, row), 40, 180, 230);
                    paint(layer, column, row, discCoverage(20, 20, 12, column, row), 200, 80, 20);
                }
            return layer;
        }
        case LogoKind::BoxUnderText: {
            LogoLayer layer = blankLayer(84, 32);
            for (int row = 1; row < layer.height - 1; ++row)
                for (int column = 1; column < layer.width - 1; ++column) paint(layer, column, row, 0.5, 60, 30, 20);
            // The size of four glyphs at scale 3. Shifted by (6, 5), the last pixel lands at (77,
            // 26), inside the box, which ends at (82, 30).
            for (int row = 0; row < 22; ++row)
                for (int column = 0; column < 72; ++column)
                    if (column + 6 < layer.width - 1 && row + 5 < layer.height - 1)
                        paint(layer, column + 6, row + 5, textCoverage("NEWS", 3, column, row), 255, 255, 255);
            return layer;
        }
        case LogoKind::PureRed: {
            LogoLayer layer = blankLayer(48, 30);
            for (int row = 0; row < layer.height; ++row)
                for (int column = 0; column < layer.width; ++column) {
                    const double disc = discCoverage(15, 15, 13, column, row);
                    const double bar = (column >= 26 && column < 46 && row >= 9 && row < 21) ? 1.0 : 0.0;
                    // The disc reaches column 27 and the bar starts at 26. Taking the larger
                    // coverage keeps the overlap at 0.7; painting the two in turn would raise it
                    // to 0.91.
                    paint(layer, column, row, 0.7 * std::max(disc, bar), 0, 0, 255);
                }
            return layer;
        }
        case LogoKind::FadingText: {
            LogoLayer layer = blankLayer(72, 22);
            for (int row = 0; row < layer.height; ++row)
                for (int column = 0; column < layer.width; ++column) {
                    // Rises from 0.2 at column 0 to 0.9 at column 71, so the same letters are
                    // faint on the left and strong on the right.
                    const double opacity = 0.2 + 0.7 * column / (layer.width - 1.0);
                    paint(layer, column, row, opacity * textCoverage("NEWS", 3, column, row), 240, 240, 240);
                }
            return layer;
        }
    }
    // A value outside the enum gives an empty layer, for which renderFrame draws nothing.
    return {};
}

void renderBackground(const ClipSpec& clip, int index, std::vector<uint8_t>& bgra) {
    if (clip.still) {
        // A smooth picture: nothing in it looks like a logo's edge.
        Scene scene = makeScene(clip, 0);
        // Set after makeScene has drawn its values, so the gradient is the one scene 0 would have
        // anyway. `still` also wins over `textured`, which is not looked at here.
        scene.kind = 0;
        renderScene(clip, scene, 0, index, bgra);
        return;
    }
    // With scenes of 20 frames, frame 45 is scene 2 at t = 5. A length of 0 or less counts as 1,
    // which avoids a division by zero and makes each frame its own scene.
    const int number = index / std::max(1, clip.sceneLength);
    Scene scene = makeScene(clip, number);
    // This replaces the drawn kind, so the scene loses its shapes as well.
    if (clip.textured) scene.kind = 2;
    renderScene(clip, scene, index % std::max(1, clip.sceneLength), index, bgra);
}

void renderFrame(const ClipSpec& clip, int index, std::vector<uint8_t>& bgra) {
    renderBackground(clip, index, bgra);
    for (int row = 0; row < clip.height; ++row) {
        // With a bar height of 0 this skips each row. The bars go over the finished background, so
        // they carry no noise, and before the logos, so a logo can lie on a bar.
        if (row >= clip.barHeight && row < clip.height - clip.barHeight) continue;
        uint8_t* out = bgra.data() + static_cast<size_t>(row) * clip.width * 4;
        for (int column = 0; column < clip.width; ++column, out += 4) out[0] = out[1] = out[2] = 16;
    }
    for (const LogoPlacement& placement : clip.logos) {
        if (index < placement.fromFrame || index >= placement.toFrame) continue;
        const LogoLayer& logo = placement.logo;
        for (int row = 0; row < logo.height; ++row) {
            const int y = placement.y + row;
            // A placement may hang over any edge of the frame; only the part inside is blended.
            if (y < 0 || y >= clip.height) continue;
            for (int column = 0; column < logo.width; ++column) {
                const int x = placement.x + column;
                if (x < 0 || x >= clip.width) continue;
                const size_t p = static_cast<size_t>(row) * logo.width + column;
                const double alpha = logo.alpha[p];
                if (alpha <= 0) continue;
                uint8_t* out = bgra.data() + (static_cast<size_t>(y) * clip.width + x) * 4;
                // Blends with what the buffer holds now, so a later logo covers an earlier one.
                // White at 0.45 over level 100 gives 55 + 114.75, rounded to 170. The fourth byte
                // stays 255.
                for (int ch = 0; ch < 3; ++ch)
                    out[ch] = static_cast<uint8_t>(
                        std::lround((1 - alpha) * out[ch] + alpha * logo.colour[p * 3 + ch]));
            }
        }
    }
}

LogoPlacement placedLogo(LogoKind kind, int x, int y, int64_t from, int64_t to) {
    LogoPlacement placement;
    placement.logo = makeLogo(kind);
    placement.x = x;
    placement.y = y;
    placement.fromFrame = from;
    placement.toFrame = to;
    return placement;
}

void burnInScenes(ClipSpec& clip, const LogoPlacement& placed, int every) {
    // This branch keeps the placement's own frame range; the loop below replaces it.
    if (every <= 1) {
        clip.logos.push_back(placed);
        return;
    }
    // Uses the same lower limit as renderBackground, so the ranges start and end on the cuts.
    const int64_t length = std::max(1, clip.sceneLength);
    for (int64_t from = 0; from < clip.frames; from += every * length) {
        LogoPlacement shown = placed;
        shown.fromFrame = from;
        // With `every` 3 and scenes of 20 frames the logo shows in frames 0 to 39 and 60 to 99.
        // The last range may run past the clip's end, where no frame asks for it.
        shown.toFrame = from + (every - 1) * length;
        clip.logos.push_back(std::move(shown));
    }
}

}  // namespace vanisk::extract::test

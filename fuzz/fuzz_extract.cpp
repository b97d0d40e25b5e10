// The extraction over small made-up clips: the search and the fit must read
// only inside the frames they are handed, whatever their size and content,
// and a set they return must fit its rectangle. One input describes a clip:
//   bytes 0, 1    frame width and height, 1 .. 64
//   byte 2        sampled frames, 1 .. 40
//   byte 3        bit 0: blend a logo in; bit 1: small search and fit
//                 settings; bit 2: the given rectangle from raw signed bytes
//                 (it may lie outside the frame); bit 3: also drive the
//                 passes step by step, the second one on crops of the fit's
//                 read area, and compare with the whole frames' result
//   bytes 4 .. 7  the given rectangle: x, y, width, height
//   bytes 8 .. 11 the logo's rectangle, inside the frame
//   bytes 12 .. 16 the logo's opacity, colour B, G, R and shape
//   bytes 17 .. 25 the settings (used with bit 1)
//   then 4 bytes per frame (how its picture is made), and the rest of the
//   input is the picture material the frames draw from.
// Each clip is extracted twice: searched, and fitted in the given rectangle.
// Every frame, and every crop, lies in a buffer of its own, exactly its size.
#include <algorithm>
#include <string>
#include <vector>

#include "extract/extraction.h"
#include "fuzz_support.h"

namespace {

using vanisk::extract::ExtractionFailure;
using vanisk::extract::ExtractionOptions;
using vanisk::extract::ExtractionResult;
using vanisk::extract::FrameView;
using vanisk::extract::PixelRect;
using vanisk::fuzz::fail;
using vanisk::fuzz::FuzzInput;

// Turns the input bytes into a clip and checks what the extraction makes of it. The entry point
// decodes the bytes in a fixed order, paints the frames, blends a logo in if asked, and extracts
// the clip first by search and then in the given rectangle. Both results pass through checkResult,
// which holds the rules of a returned set. When the step-by-step drive is on, extractOnCrops
// repeats each extraction through the separate begin, add and finish calls, and checkSameSet
// demands the same set from both ways. A broken rule ends in fail.
struct Clip {
    int width = 0;
    int height = 0;
    std::vector<std::vector<uint8_t>> frames;  // B G R X, rows top down
};

// Frame f of a clip (or of its crops), numbered as a 25-frame step would
// sample it.
FrameView frameView(const uint8_t* pixels, int width, int height, size_t f) {
    // The view borrows the pixels, so the buffer must outlive its use. The stride is in bytes with
    // no padding between rows, and frame 3 gets the number 75. The origin is left alone here;
    // extractOnCrops sets it for its crops.
    FrameView view;
    view.pixels = pixels;
    view.width = width;
    view.height = height;
    view.stride = static_cast<ptrdiff_t>(width) * 4;
    view.number = static_cast<int64_t>(f) * 25;
    return view;
}

uint8_t clampLevel(int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// Needs a positive width and height. Since x stays below width, the modulus for the size is at
// least 1 and the right edge stays inside: with width 10 and x 3, the rectangle is 1 to 7 columns
// wide. The rows work alike.
PixelRect rectInside(FuzzInput& input, int width, int height) {
    PixelRect rect;
    rect.x = input.byte() % width;
    rect.y = input.byte() % height;
    rect.width = 1 + input.byte() % (width - rect.x);
    rect.height = 1 + input.byte() % (height - rect.y);
    return rect;
}

// Fills one frame: material from the input, a plane, noise or a flat colour.
void paintFrame(std::vector<uint8_t>& frame, int width, int height, const uint8_t how[4],
                const std::vector<uint8_t>& material) {
    // The seed comes from the frame's own three bytes, so equal bytes repeat the same noise. The
    // product wraps in 32 bits, and the added 1 keeps the state from starting at zero when all
    // three are zero.
    uint32_t state = static_cast<uint32_t>(how[1] | how[2] << 8 | how[3] << 16) * 2654435761u + 1;
    // The offset into the material, from two bytes: 1 and 2 give 258. Frames with different
    // offsets can so show different parts of the same material.
    const size_t start = static_cast<size_t>(how[1] << 8 | how[2]);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            uint8_t* pixel = &frame[(static_cast<size_t>(row) * width + column) * 4];
            for (int channel = 0; channel < 3; ++channel) {
                const size_t at = (static_cast<size_t>(row) * width + column) * 3 + channel;
                switch (how[0] % 4) {
                    case 0:
                        // The index counts three channels per pixel and wraps round the material.
                        // Without the test for empty material the modulus would be zero.
                        pixel[channel] = material.empty() ? static_cast<uint8_t>(at * 37)
                                                          : material[(start + at) % material.size()];
                        break;
                    case 1:
                        // The slopes are signed around 128: a byte of 144 adds one level per
                        // column, 112 takes one away, and 128 is flat. The sum can leave 0..255
                        // well before the far edge, hence the clamp.
                        pixel[channel] = clampLevel(how[1] + column * (how[2] - 128) / 16 +
                                                    row * (how[3] - 128) / 16 + channel * 17);
                        break;
                    case 2:
                        // The state runs on through channels, pixels and rows. The level is taken
                        // from the top byte, as the low bits of such a generator repeat after
                        // short periods.
                        state = state * 1664525u + 1013904223u;
                        pixel[channel] = static_cast<uint8_t>(state >> 24);
                        break;
                    default: pixel[channel] = how[1 + channel]; break;
                }
            }
            pixel[3] = static_cast<uint8_t>(how[0]);
        }
    }
}

// Blends in place and does no bounds checks, so the logo must lie inside the frame, as rectInside
// makes it. In a patterned shape the low two bits set the cell height and the next two the cell
// width, each 1, 2, 4 or 8 pixels: shape 133 gives cells of 2 x 2, every other one left out.
void blendLogo(std::vector<uint8_t>& frame, int width, const PixelRect& logo, int opacity, const uint8_t colour[3],
               uint8_t shape) {
    for (int row = logo.y; row < logo.y + logo.height; ++row) {
        for (int column = logo.x; column < logo.x + logo.width; ++column) {
            // Shape 0..127 solid; above, a pattern of bars and holes.
            if (shape >= 128 && (((row - logo.y) >> (shape & 3)) + ((column - logo.x) >> (shape >> 2 & 3))) % 2) continue;
            uint8_t* pixel = &frame[(static_cast<size_t>(row) * width + column) * 4];
            // Adding 127 rounds to the nearest level: opacity 128 with colour 255 over 0 gives
            // 32767 / 255 = 128. The largest sum, 65152, still gives 255, so no clamp is needed.
            // The fourth byte stays as painted.
            for (int channel = 0; channel < 3; ++channel)
                pixel[channel] =
                    static_cast<uint8_t>((opacity * colour[channel] + (255 - opacity) * pixel[channel] + 127) / 255);
        }
    }
}

void checkOneLine(const std::string& text) {
    if (text.find('\n') != std::string::npos) fail("a reason spans lines: " + text);
}

// The frame count is checked for failures too. A failure must then bring a reason on one line, and
// its set is not looked at; everything further down applies to successes only.
void checkResult(const ExtractionResult& result, const Clip& clip, const ExtractionOptions& options) {
    if (result.framesRead < 0 || result.framesRead > static_cast<int>(clip.frames.size()))
        fail("more frames read than the clip has");
    if (result.failure != ExtractionFailure::None) {
        if (result.reason.empty()) fail("a failure without a reason");
        checkOneLine(result.reason);
        return;
    }
    for (const std::string& note : result.notes) checkOneLine(note);
    const vanisk::extract::LogoSet& set = result.set;
    const PixelRect& rect = set.rectangle;
    if (rect.width <= 0 || rect.height <= 0) fail("an empty rectangle was found");
    if (!vanisk::extract::rectContains(PixelRect{0, 0, clip.width, clip.height}, rect))
        fail("the set's rectangle reaches outside the frame");
    // Applies only to an extraction in a given rectangle: the set may be smaller than that
    // rectangle but must not reach beyond it.
    if (options.rectangle && !vanisk::extract::rectContains(*options.rectangle, rect))
        fail("the set's rectangle reaches outside the given one");
    const size_t pixels = static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height);
    auto checkPicture = [&](const vanisk::extract::BgrPicture& picture, const char* name) {
        if (picture.width != rect.width || picture.height != rect.height || picture.bytes.size() != pixels * 3)
            fail(std::string("the picture ") + name + " does not have the rectangle's size");
    };
    checkPicture(set.mask, "mask");
    // A full set needs both logo pictures at the rectangle's size, while any other mode must leave
    // both empty.
    if (set.mode == vanisk::extract::SetMode::Full) {
        checkPicture(set.overBlack, "over black");
        checkPicture(set.overWhite, "over white");
    } else if (!set.overBlack.bytes.empty() || !set.overWhite.bytes.empty()) {
        fail("a mask-only set holds logo pictures");
    }
    if (set.opacity.size() != pixels) fail("the opacity does not cover the rectangle");
    int masked = 0;
    for (int row = 0; row < rect.height; ++row) {
        for (int column = 0; column < rect.width; ++column) {
            const uint8_t* pixel = set.mask.pixel(column, row);
            const bool white = pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
            const bool black = pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0;
            if (!white && !black) fail("a mask pixel is neither white nor black");
            masked += white;
            // Two rows and two columns at each edge must be black, so a rectangle four pixels wide
            // or high can have no masked pixel at all. The border setting drawn from the input
            // starts at 2 to agree with this.
            const bool border = row < 2 || column < 2 || row >= rect.height - 2 || column >= rect.width - 2;
            if (border && white) fail("the mask reaches into the two-pixel border");
            const float opacity = set.opacity[static_cast<size_t>(row) * rect.width + column];
            // Written as a negated range so that a NaN, which fails both comparisons, is caught as
            // well.
            if (!(opacity >= 0.0f && opacity <= 1.0f)) fail("an opacity outside 0..1");
        }
    }
    if (masked != set.maskedPixels) fail("the masked pixels are miscounted");
}

// Runs the whole extraction through its callback, which replays the same frames in the same order
// at each request. The request count starts anew with each call, and a third request fails. The
// result is checked before it is returned, so callers hold only results that passed.
ExtractionResult extract(const Clip& clip, const ExtractionOptions& options) {
    int passes = 0;
    const ExtractionResult result = vanisk::extract::extractLogo(
        clip.width, clip.height,
        [&](const std::function<void(const FrameView&)>& take) {
            if (++passes > 2) fail("the frames were asked for more than twice");
            for (size_t f = 0; f < clip.frames.size(); ++f) {
                take(frameView(clip.frames[f].data(), clip.width, clip.height, f));
            }
            return true;
        },
        options);
    checkResult(result, clip, options);
    return result;
}

// The kind of failure must agree, while the wording of the reason may differ. Two equal failures
// end the comparison, as there is no set to compare; otherwise rectangle, mode and picture bytes
// must match exactly.
void checkSameSet(const ExtractionResult& cropped, const ExtractionResult& whole) {
    if (cropped.failure != whole.failure) fail("crops of the read area fail otherwise than whole frames: " + cropped.reason);
    if (cropped.failure != ExtractionFailure::None) return;
    const PixelRect& a = cropped.set.rectangle;
    const PixelRect& b = whole.set.rectangle;
    if (a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height || cropped.set.mode != whole.set.mode ||
        cropped.set.mask.bytes != whole.set.mask.bytes || cropped.set.overBlack.bytes != whole.set.overBlack.bytes ||
        cropped.set.overWhite.bytes != whole.set.overWhite.bytes)
        fail("crops of the read area give another set than whole frames");
}

// The passes as a host drives them: the search on whole frames, the fit on
// crops of exactly its read area.
void extractOnCrops(const Clip& clip, const ExtractionOptions& options, const ExtractionResult& whole) {
    using namespace vanisk::extract;
    PixelRect box, picture;
    std::vector<LogoEdge> edges;
    std::vector<uint8_t> presence;
    int framesRead = 0;
    FitSettings fitSettings = options.fit;
    if (options.rectangle) {
        std::string reason;
        if (!checkRectangle(*options.rectangle, clip.width, clip.height, reason)) return;
        box = *options.rectangle;
        fitSettings.margin = 0;
        // The frames fitted are those the search, run inside the rectangle
        // alone, sees showing a logo there (all of them when it sees none).
        SearchSettings within = options.search;
        within.within = box;
        LogoSearch search = beginLogoSearch(clip.width, clip.height, within);
        for (size_t f = 0; f < clip.frames.size(); ++f) {
            addSearchFrame(search, frameView(clip.frames[f].data(), clip.width, clip.height, f));
        }
        const SearchOutcome outcome = finishLogoSearch(search);
        if (outcome.failure == SearchFailure::None) presence = outcome.logos.front().presence;
    } else {
        if (clip.width < 16 || clip.height < 16) return;
        LogoSearch search = beginLogoSearch(clip.width, clip.height, options.search);
        for (size_t f = 0; f < clip.frames.size(); ++f) {
            addSearchFrame(search, frameView(clip.frames[f].data(), clip.width, clip.height, f));
        }
        const SearchOutcome outcome = finishLogoSearch(search);
        if (outcome.failure != SearchFailure::None) return;
        if (!rectContains(PixelRect{0, 0, clip.width, clip.height}, outcome.box))
            fail("the search's box reaches outside the frame");
        // With several logos the budgets and the one returned depend on all
        // of them; the property is checked on a clip of one.
        if (outcome.logos.size() > 1) return;
        box = outcome.box;
        picture = outcome.picture;
        edges = outcome.edges;
        if (!outcome.logos.empty()) presence = outcome.logos.front().presence;
        framesRead = outcome.framesRead;
    }
    LogoFit fit = beginLogoFit(clip.width, clip.height, box, edges, fitSettings, picture);
    fit.presence = presence;
    const PixelRect read = fit.readArea;
    if (!rectContains(PixelRect{0, 0, clip.width, clip.height}, read)) fail("the read area reaches outside the frame");
    if (!rectContains(read, fit.area)) fail("the fitted area reaches outside the read area");
    if (fit.ring.columns.size() < 12) return;
    for (size_t f = 0; f < clip.frames.size(); ++f) {
        std::vector<uint8_t> crop(static_cast<size_t>(read.width) * read.height * 4);
        for (int row = 0; row < read.height; ++row)
            std::copy_n(&clip.frames[f][(static_cast<size_t>(read.y + row) * clip.width + read.x) * 4],
                        static_cast<size_t>(read.width) * 4, &crop[static_cast<size_t>(row) * read.width * 4]);
        FrameView view = frameView(crop.data(), read.width, read.height, f);
        view.originX = read.x;
        view.originY = read.y;
        addFitFrame(fit, view);
    }
    if (options.rectangle) {
        framesRead = static_cast<int>(clip.frames.size());
        if (framesRead < options.search.minimumFrames) return;
    }
    const ExtractionResult cropped = finishExtraction(fit, framesRead, options);
    checkResult(cropped, clip, options);
    checkSameSet(cropped, whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    Clip clip;
    clip.width = 1 + input.byte() % 64;
    clip.height = 1 + input.byte() % 64;
    const int frameCount = 1 + input.byte() % 40;
    const uint8_t flags = input.byte();
    PixelRect given;
    if (flags & 4) {
        given = PixelRect{static_cast<int8_t>(input.byte()), static_cast<int8_t>(input.byte()),
                          static_cast<int8_t>(input.byte()), static_cast<int8_t>(input.byte())};
    } else {
        given = rectInside(input, clip.width, clip.height);
    }
    const PixelRect logo = rectInside(input, clip.width, clip.height);
    const int opacity = input.byte();
    const uint8_t colour[3] = {input.byte(), input.byte(), input.byte()};
    const uint8_t shape = input.byte();
    ExtractionOptions options;
    uint8_t settings[9];
    for (uint8_t& setting : settings) setting = input.byte();
    if (flags & 2) {
        options.search.minimumFrames = 1 + settings[0] % 40;
        options.search.sceneCap = 1 + settings[1] % 40;
        options.search.sceneChange = 1 + settings[2] % 16;
        options.fit.minimumLineFrames = 1 + settings[3] % 12;
        options.fit.minimumSpreadFrames = 1 + settings[4] % 24;
        options.fit.margin = settings[5] % 7;
        options.fit.ringWidth = 1 + settings[6] % 4;
        options.set.border = 2 + settings[7] % 3;
        options.set.maskGrowth = settings[8] % 3;
    }
    std::vector<uint8_t> how(static_cast<size_t>(frameCount) * 4);
    for (uint8_t& byte : how) byte = input.byte();
    const std::vector<uint8_t> material = input.rest();
    for (int f = 0; f < frameCount; ++f) {
        clip.frames.emplace_back(static_cast<size_t>(clip.width) * clip.height * 4);
        paintFrame(clip.frames.back(), clip.width, clip.height, &how[static_cast<size_t>(f) * 4], material);
        if (flags & 1) blendLogo(clip.frames.back(), clip.width, logo, opacity, colour, shape);
    }

    const ExtractionResult searched = extract(clip, options);
    if (flags & 8) extractOnCrops(clip, options, searched);
    options.rectangle = given;
    const ExtractionResult fitted = extract(clip, options);
    if (flags & 8) extractOnCrops(clip, options, fitted);
    if (fitted.failure == ExtractionFailure::BadRectangle) {
        std::string reason;
        if (vanisk::extract::checkRectangle(given, clip.width, clip.height, reason) &&
            fitted.reason.find("no picture around it") == std::string::npos)
            fail("a usable rectangle was refused: " + fitted.reason);
    }
    return 0;
}

/*
 * Works out where a logo's rectangle lies in a planar YUV frame and converts BGRA pixels into that
 * place, leaving the other samples alone. yuvFormatFor() turns the probed names into a layout, a
 * range and matrix rows, or refuses them. evenCropAround() and groupOverlapping() choose the
 * rectangles, and cropBands() finds the rows of each plane that hold one. pasteBgraIntoBands()
 * does the conversion in integers; pasteBgraIntoYuv() is the same for a whole frame in memory.
 */
#include "video/rectangle_frames.h"

#include <algorithm>
#include <cmath>

namespace vanisk::cli {

namespace {

struct LayoutName {
    const char* name;
    int chromaShiftX;
    int chromaShiftY;
    int bits;
    bool fullRange;  // ffmpeg's "yuvj" names: full range whatever the tag says
};

// Full-range H.264 and JPEG-based clips decode as "yuvj" formats.
constexpr LayoutName kLayouts[] = {
    {"yuv420p", 1, 1, 8, false},      {"yuv422p", 1, 0, 8, false},      {"yuv444p", 0, 0, 8, false},
    {"yuv420p10le", 1, 1, 10, false}, {"yuv422p10le", 1, 0, 10, false}, {"yuv444p10le", 0, 0, 10, false},
    {"yuvj420p", 1, 1, 8, true},      {"yuvj422p", 1, 0, 8, true},      {"yuvj444p", 0, 0, 8, true},
};

// Kr and Kb of the matrices ffprobe names; the rest of each row follows.
struct MatrixName {
    const char* name;
    double red;
    double blue;
};

constexpr MatrixName kMatrices[] = {
    {"bt709", 0.2126, 0.0722},  {"fcc", 0.30, 0.11},          {"smpte240m", 0.212, 0.087},
    {"bt2020nc", 0.2627, 0.0593},
};

// swscale's own rounded BT.601 rows, which it also takes for untagged
// frames: the crop then converts exactly as the whole frame would.
bool isBt601(const std::string& matrix) {
    return matrix.empty() || matrix == "unknown" || matrix == "smpte170m" || matrix == "bt470bg";
}

// Fraction bits of the integer coefficients. The largest sums, four full-range 10-bit pixels plus
// the chroma zero, come to about 134 million, well within int32_t.
constexpr int kShift = 15;

int32_t blue(uint32_t pixel) { return static_cast<int32_t>(pixel & 0xffu); }
int32_t green(uint32_t pixel) { return static_cast<int32_t>((pixel >> 8) & 0xffu); }
int32_t red(uint32_t pixel) { return static_cast<int32_t>((pixel >> 16) & 0xffu); }

// One row of the matrix in integers: for 8-bit R, G, B and `sumShift` bits
// of summed pixels, a sample of the format's depth and range.
struct IntegerRow {
    int32_t red, green, blue;
    int32_t offset;  // the range's zero, rounding included
    int shift;
    int32_t maximum;

    // The clamp is needed even for valid pixels: pure blue in full-range 8-bit has a blue
    // difference of 127.5 + 128, which rounding takes to 256, one above the maximum.
    int32_t apply(int32_t r, int32_t g, int32_t b) const {
        const int32_t value = (red * r + green * g + blue * b + offset) >> shift;
        return value < 0 ? 0 : value > maximum ? maximum : value;
    }
};

// Scales a matrix row from 8-bit input to the sample's range. The offset carries the zero level
// and half a unit, so the shift in apply() rounds to nearest. Limited 8-bit luma has scale 219 and
// zero 16: white comes out as 235 and black as 16.
IntegerRow integerRow(const double row[3], double scale, int32_t zero, int sumShift, int32_t maximum) {
    const double unit = std::ldexp(scale / 255.0, kShift);
    const int shift = kShift + sumShift;
    return {static_cast<int32_t>(std::lround(row[0] * unit)), static_cast<int32_t>(std::lround(row[1] * unit)),
            static_cast<int32_t>(std::lround(row[2] * unit)), (zero << shift) + (1 << (shift - 1)), shift, maximum};
}

// `index` counts samples, not bytes. Deeper samples take two bytes, low byte first as the "le"
// formats have them: 940 (0x3ac) is stored as 0xac, 0x03.
void putSample(uint8_t* plane, std::size_t index, int bits, int32_t value) {
    if (bits == 8) {
        plane[index] = static_cast<uint8_t>(value);
    } else {
        plane[2 * index] = static_cast<uint8_t>(value & 0xff);
        plane[2 * index + 1] = static_cast<uint8_t>(value >> 8);
    }
}

}  // namespace

std::optional<YuvFormat> yuvFormatFor(const std::string& pixelFormat, const std::string& matrix,
                                      const std::string& range) {
    YuvFormat format;
    const LayoutName* layout = nullptr;
    for (const LayoutName& candidate : kLayouts) {
        if (pixelFormat == candidate.name) layout = &candidate;
    }
    if (layout == nullptr) return std::nullopt;
    format.pixelFormat = layout->name;
    format.chromaShiftX = layout->chromaShiftX;
    format.chromaShiftY = layout->chromaShiftY;
    format.bits = layout->bits;
    // A "yuvj" name wins over the range tag. Otherwise a missing or unknown tag is taken as
    // limited range like "tv", and a tag that is none of these is refused, since a wrong guess
    // would shift the patch's brightness against the frame around it.
    if (range == "pc" || layout->fullRange) {
        format.fullRange = true;
    } else if (!(range.empty() || range == "unknown" || range == "tv")) {
        return std::nullopt;
    }
    // Returns with the matrix rows that YuvFormat starts out with.
    if (isBt601(matrix)) return format;
    for (const MatrixName& candidate : kMatrices) {
        if (matrix != candidate.name) continue;
        const double kr = candidate.red, kb = candidate.blue, kg = 1.0 - kr - kb;
        const double luma[3] = {kr, kg, kb};
        // Each difference row adds up to zero, so a grey pixel gets exactly the chroma zero. For
        // bt709, kg is 0.7152 and the blue row is about -0.1146, -0.3854, 0.5.
        const double blueDifference[3] = {-kr / (2 * (1 - kb)), -kg / (2 * (1 - kb)), 0.5};
        const double redDifference[3] = {0.5, -kg / (2 * (1 - kr)), -kb / (2 * (1 - kr))};
        for (int i = 0; i < 3; ++i) {
            format.luma[i] = luma[i];
            format.blueDifference[i] = blueDifference[i];
            format.redDifference[i] = redDifference[i];
        }
        return format;
    }
    return std::nullopt;
}

std::size_t yuvFrameBytes(const YuvFormat& format, int32_t width, int32_t height) {
    const std::size_t luma = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The shift divides by the pixels per chroma sample, which is exact only when subsampled
    // dimensions are even. For 1920x1080 yuv420p10le: 2073600 luma and twice 518400 chroma
    // samples, two bytes each, make 6220800 bytes.
    const std::size_t chroma = luma >> (format.chromaShiftX + format.chromaShiftY);
    return (luma + 2 * chroma) * (format.bits > 8 ? 2 : 1);
}

std::size_t yuv420FrameBytes(int32_t width, int32_t height) {
    const std::size_t luma = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    return luma + luma / 2;
}

bool evenCropAround(const LogoRectangle& logo, int32_t frameWidth, int32_t frameHeight, CropRectangle& crop) {
    if (logo.width <= 0 || logo.height <= 0 || logo.x < 0 || logo.y < 0) return false;
    // Compared by subtraction because x + width could overflow for huge values; x and y are known
    // not to be negative by now.
    if (logo.width > frameWidth - logo.x || logo.height > frameHeight - logo.y) return false;
    if (frameWidth % 2 != 0 || frameHeight % 2 != 0) return false;
    // Even edges let the crop cover whole chroma blocks. A logo at x 101 with width 50 ends at
    // 151, so the crop runs from 100 to 152 and is 52 wide. `crop` is written only on success.
    const int32_t left = logo.x & ~1;
    const int32_t top = logo.y & ~1;
    // Rounding the far edges up stays inside a frame of even size.
    const int32_t right = (logo.x + logo.width + 1) & ~1;
    const int32_t bottom = (logo.y + logo.height + 1) & ~1;
    crop = {left, top, right - left, bottom - top};
    return true;
}

// Replaces overlapping rectangles by their bounding box until the remaining ones are disjoint, and
// keeps groupOf[i] pointing at the group that holds rectangle i. Spans 0-10, 20-30 and 8-22 on the
// same rows show why one pass is not enough: the first and third make 0-22, which only then
// overlaps 20-30, and all three end in group 0.
std::vector<CropRectangle> groupOverlapping(const std::vector<CropRectangle>& rectangles,
                                            std::vector<std::size_t>& groupOf) {
    std::vector<CropRectangle> groups = rectangles;
    groupOf.resize(rectangles.size());
    for (std::size_t i = 0; i < groupOf.size(); ++i) groupOf[i] = i;
    const auto overlap = [](const CropRectangle& a, const CropRectangle& b) {
        // The comparisons are strict, so rectangles that merely touch stay apart.
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    // A merged group may reach another: merge until no pair overlaps.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t a = 0; a < groups.size() && !merged; ++a) {
            for (std::size_t b = a + 1; b < groups.size() && !merged; ++b) {
                if (!overlap(groups[a], groups[b])) continue;
                const int32_t left = std::min(groups[a].x, groups[b].x);
                const int32_t top = std::min(groups[a].y, groups[b].y);
                const int32_t right = std::max(groups[a].x + groups[a].width, groups[b].x + groups[b].width);
                const int32_t bottom = std::max(groups[a].y + groups[a].height, groups[b].y + groups[b].height);
                groups[a] = {left, top, right - left, bottom - top};
                groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(b));
                // Erasing group b moves every later group down by one, so their indices follow.
                // Group a lies before b and keeps its index.
                for (std::size_t& group : groupOf) {
                    if (group == b) {
                        group = a;
                    } else if (group > b) {
                        --group;
                    }
                }
                // Ends both inner loops, as the sizes they ran on have changed. Each merge removes
                // a group, so the outer loop comes to an end.
                merged = true;
            }
        }
    }
    return groups;
}

// Offsets and lengths in bytes of the full-width rows that contain the crop, in the order Y, Cb,
// Cr; crop.x plays no part. For 8-bit 4:2:0 at 1920x1080 with y 100 and height 40, luma starts at
// 192000 for 76800 bytes, and the chroma bands start at 2121600 and 2640000 for 19200 bytes each.
void cropBands(const CropRectangle& crop, const YuvFormat& format, int32_t frameWidth, int32_t frameHeight,
               PlaneBand bands[3]) {
    const std::size_t sampleBytes = format.bits > 8 ? 2 : 1;
    const std::size_t lumaRow = static_cast<std::size_t>(frameWidth) * sampleBytes;
    const std::size_t chromaRow = lumaRow >> format.chromaShiftX;
    const std::size_t lumaPlane = lumaRow * static_cast<std::size_t>(frameHeight);
    const std::size_t chromaPlane = chromaRow * (static_cast<std::size_t>(frameHeight) >> format.chromaShiftY);
    const std::size_t chromaTop = static_cast<std::size_t>(crop.y) >> format.chromaShiftY;
    const std::size_t chromaRows = static_cast<std::size_t>(crop.height) >> format.chromaShiftY;
    bands[0] = {static_cast<std::size_t>(crop.y) * lumaRow, static_cast<std::size_t>(crop.height) * lumaRow};
    bands[1] = {lumaPlane + chromaTop * chromaRow, chromaRows * chromaRow};
    bands[2] = {lumaPlane + chromaPlane + chromaTop * chromaRow, chromaRows * chromaRow};
}

void pasteBgraIntoYuv(const uint32_t* bgra, const CropRectangle& crop, const YuvFormat& format, uint8_t* frame,
                      int32_t frameWidth, int32_t frameHeight) {
    PlaneBand bands[3];
    cropBands(crop, format, frameWidth, frameHeight, bands);
    uint8_t* const starts[3] = {frame + bands[0].offset, frame + bands[1].offset, frame + bands[2].offset};
    pasteBgraIntoBands(bgra, crop, format, starts, frameWidth);
}

// Each band pointer addresses the crop's first row in its plane, so crop.y is not used here.
// `bgra` holds the crop alone, its rows packed at crop.width. With subsampling, the crop's edges
// must fall on chroma blocks, as evenCropAround() makes them, or the block loop would read beyond
// the picture.
void pasteBgraIntoBands(const uint32_t* bgra, const CropRectangle& crop, const YuvFormat& format, uint8_t* const bands[3],
                        int32_t frameWidth) {
    const int bits = format.bits;
    const int32_t maximum = (1 << bits) - 1;
    const double depth = std::ldexp(1.0, bits - 8);
    // Limited range grows with the depth: at 10 bits luma spans 876 steps from 64 and chroma 896
    // steps around 512.
    const double lumaScale = format.fullRange ? maximum : 219 * depth;
    const double chromaScale = format.fullRange ? maximum : 224 * depth;
    const int32_t lumaZero = format.fullRange ? 0 : 16 << (bits - 8);
    const int32_t chromaZero = 1 << (bits - 1);
    // The chroma rows take the plain sum of a block, and this extra shift divides it by the pixel
    // count: 2 for the four pixels of 4:2:0, 0 for 4:4:4. Averaging and conversion thus share a
    // single rounding.
    const int sumShift = format.chromaShiftX + format.chromaShiftY;
    const IntegerRow luma = integerRow(format.luma, lumaScale, lumaZero, 0, maximum);
    const IntegerRow blueRow = integerRow(format.blueDifference, chromaScale, chromaZero, sumShift, maximum);
    const IntegerRow redRow = integerRow(format.redDifference, chromaScale, chromaZero, sumShift, maximum);

    // Sample indices within each band: rows of the frame's width, from the crop's first row.
    const std::size_t lumaWidth = static_cast<std::size_t>(frameWidth);
    const std::size_t chromaWidth = lumaWidth >> format.chromaShiftX;
    const std::size_t cropWidth = static_cast<std::size_t>(crop.width);

    for (int32_t row = 0; row < crop.height; ++row) {
        const uint32_t* pixels = bgra + static_cast<std::size_t>(row) * cropWidth;
        const std::size_t lineStart = static_cast<std::size_t>(row) * lumaWidth + static_cast<std::size_t>(crop.x);
        for (std::size_t column = 0; column < cropWidth; ++column) {
            const uint32_t pixel = pixels[column];
            putSample(bands[0], lineStart + column, bits, luma.apply(red(pixel), green(pixel), blue(pixel)));
        }
    }
    const int32_t blockWidth = 1 << format.chromaShiftX;
    const int32_t blockHeight = 1 << format.chromaShiftY;
    for (int32_t row = 0; row < crop.height; row += blockHeight) {
        const std::size_t chromaRow = static_cast<std::size_t>(row >> format.chromaShiftY);
        for (int32_t column = 0; column < crop.width; column += blockWidth) {
            int32_t r = 0, g = 0, b = 0;
            for (int32_t down = 0; down < blockHeight; ++down) {
                for (int32_t across = 0; across < blockWidth; ++across) {
                    const uint32_t pixel =
                        bgra[static_cast<std::size_t>(row + down) * cropWidth + static_cast<std::size_t>(column + across)];
                    r += red(pixel);
                    g += green(pixel);
                    b += blue(pixel);
                }
            }
            // The crop's x is added before the shift to get the column in the frame's chroma
            // plane: crop.x 100 and column 6 give sample 53 in 4:2:0.
            const std::size_t at =
                chromaRow * chromaWidth + static_cast<std::size_t>((crop.x + column) >> format.chromaShiftX);
            putSample(bands[1], at, bits, blueRow.apply(r, g, b));
            putSample(bands[2], at, bits, redRow.apply(r, g, b));
        }
    }
}

}  // namespace vanisk::cli

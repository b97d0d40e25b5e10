#include "extract/logo_set.h"

#include <algorithm>
#include <cmath>

#include "extract/extraction_thresholds.h"
#include "extract/pixel_grid.h"

namespace vanisk::extract {

namespace {

const SetThresholds& kSet = kExtractionThresholds.set;

uint8_t toByte(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

struct Model {
    const LogoEstimate& estimate;
    // The set's value at a picture value x behind the logo: the line's own prediction.
    uint8_t over(size_t pixel, int ch, int x) const {
        return toByte(overExact(pixel, ch, x));
    }
    double overExact(size_t pixel, int ch, int x) const {
        return static_cast<double>(estimate.slope[pixel * 3 + ch]) * x + estimate.offset[pixel * 3 + ch];
    }
};

double opacityAt(const LogoEstimate& estimate, size_t pixel) {
    if (estimate.method == FitMethod::Still) return 0.0;
    double total = 0;
    for (int ch = 0; ch < 3; ++ch) total += std::clamp(1.0 - estimate.slope[pixel * 3 + ch], 0.0, 1.0);
    return total / 3.0;
}

void dropSpecks(BinaryGrid& grid) {
    std::vector<int> labels;
    const std::vector<GridComponent> parts = labelComponents(grid, labels);
    for (size_t i = 0; i < grid.cells.size(); ++i)
        if (grid.cells[i] && parts[labels[i] - 1].cellCount < kSet.smallestSpeck) grid.cells[i] = 0;
}

// Per channel, the black key in range that the fewest logo pixels meet
// exactly over black (they would be left uncorrected); ties go to the darker.
BgrColour chooseBlackKey(const Model& model, const std::vector<size_t>& logoPixels, const SetSettings& settings) {
    uint8_t key[3] = {};
    for (int ch = 0; ch < 3; ++ch) {
        size_t fewest = SIZE_MAX;
        for (int k = settings.darkestKey; k <= settings.lightestKey; ++k) {
            size_t meets = 0;
            for (size_t pixel : logoPixels) meets += model.over(pixel, ch, k) == k ? 1 : 0;
            if (meets < fewest) {
                fewest = meets;
                key[ch] = static_cast<uint8_t>(k);
            }
        }
    }
    return BgrColour{key[0], key[1], key[2]};
}

// The logo (pixels of visible opacity, or standing out of a still picture)
// and the mask over the fitted area.
struct AreaMasks {
    BinaryGrid logo;
    BinaryGrid masked;
};

bool unexplainedAt(const LogoEstimate& estimate, size_t pixel) {
    return !estimate.unexplained.empty() && estimate.unexplained[pixel];
}

AreaMasks maskArea(const LogoEstimate& estimate, const SetSettings& settings) {
    const PixelRect& area = estimate.area;
    const size_t pixels = static_cast<size_t>(area.width) * static_cast<size_t>(area.height);
    const bool still = estimate.method == FitMethod::Still;
    AreaMasks masks{makeGrid(area.width, area.height), makeGrid(area.width, area.height)};
    BinaryGrid& logo = masks.logo;
    BinaryGrid& masked = masks.masked;
    for (size_t p = 0; p < pixels; ++p) {
        logo.cells[p] = still ? estimate.stillLogo[p] : (opacityAt(estimate, p) >= settings.visibleOpacity ? 1 : 0);
        masked.cells[p] = (logo.cells[p] || unexplainedAt(estimate, p)) ? 1 : 0;
    }
    dropSpecks(masked);
    for (size_t p = 0; p < pixels; ++p) logo.cells[p] = logo.cells[p] && masked.cells[p];
    // Grown by a pixel around the clear logo and the unexplained pixels. The
    // faint opacity the fit measures just outside a hard edge is the codec's
    // blur of that edge, masked already as measured; grown from too, the mask
    // would take a second ring of picture that the filter rebuilds for nothing.
    BinaryGrid seeds = masked;
    for (size_t p = 0; p < pixels; ++p)
        seeds.cells[p] = masked.cells[p] &&
                         (still || unexplainedAt(estimate, p) || opacityAt(estimate, p) >= settings.growFrom);
    const BinaryGrid grown = dilateGrid(seeds, settings.maskGrowth);
    for (size_t p = 0; p < pixels; ++p) masked.cells[p] = masked.cells[p] || grown.cells[p];
    return masks;
}

// The rectangle, in area coordinates: the mask and its border, inside the
// fitted area (all of it when nothing is masked).
PixelRect maskRectangle(const BinaryGrid& masked, const SetSettings& settings) {
    int left = masked.width, top = masked.height, right = -1, bottom = -1;
    for (int row = 0; row < masked.height; ++row) {
        for (int column = 0; column < masked.width; ++column) {
            if (!masked.at(column, row)) continue;
            left = std::min(left, column);
            right = std::max(right, column);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    if (right < 0) {
        left = top = 0;
        right = masked.width - 1;
        bottom = masked.height - 1;
    } else {
        const int border = std::max(settings.border, kSet.keepBorder);
        left = std::max(0, left - border);
        top = std::max(0, top - border);
        right = std::min(masked.width - 1, right + border);
        bottom = std::min(masked.height - 1, bottom + border);
    }
    return PixelRect{left, top, right - left + 1, bottom - top + 1};
}

// The rectangle's pixels (r = row * width + column) and what each is, with
// the keep border forced where the area itself ended too close to the logo.
struct RectanglePixels {
    int width = 0, height = 0;
    std::vector<size_t> source;  // [r]: the area pixel
    std::vector<uint8_t> isLogo, isMasked, isUnexplained;
    std::vector<size_t> logoPixels;  // area pixels of the logo, in rectangle order

    size_t size() const { return source.size(); }
};

RectanglePixels rectanglePixels(const LogoEstimate& estimate, const AreaMasks& masks, const PixelRect& inArea) {
    RectanglePixels pixels;
    const int width = pixels.width = inArea.width;
    const int height = pixels.height = inArea.height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    pixels.source.resize(count);
    pixels.isLogo.resize(count);
    pixels.isMasked.resize(count);
    pixels.isUnexplained.resize(count);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const size_t r = static_cast<size_t>(row) * static_cast<size_t>(width) + column;
            const size_t source = static_cast<size_t>(inArea.y + row) * static_cast<size_t>(estimate.area.width) +
                                  (inArea.x + column);
            pixels.source[r] = source;
            const bool inBorder = row < kSet.keepBorder || column < kSet.keepBorder ||
                                  row >= height - kSet.keepBorder || column >= width - kSet.keepBorder;
            pixels.isLogo[r] = !inBorder && masks.logo.cells[source];
            pixels.isMasked[r] = !inBorder && masks.masked.cells[source];
            pixels.isUnexplained[r] = pixels.isMasked[r] && !pixels.isLogo[r] && unexplainedAt(estimate, source);
            if (pixels.isLogo[r]) pixels.logoPixels.push_back(source);
        }
    }
    return pixels;
}

// The mask bitmap, the opacity per rectangle pixel and its figures.
void drawMask(const LogoEstimate& estimate, const RectanglePixels& pixels, LogoSet& set) {
    set.opacity.assign(pixels.size(), 0.0f);
    set.mask.width = pixels.width;
    set.mask.height = pixels.height;
    set.mask.bytes.assign(pixels.size() * 3, 0);
    double opacityTotal = 0;
    set.opacityMin = 1.0;
    set.opacityMax = 0.0;
    int opaque = 0;
    for (size_t r = 0; r < pixels.size(); ++r) {
        if (pixels.isMasked[r]) {
            std::fill_n(set.mask.bytes.begin() + static_cast<ptrdiff_t>(r * 3), 3, uint8_t{255});
            ++set.maskedPixels;
            if (pixels.isUnexplained[r]) ++set.unexplainedPixels;
        }
        if (!pixels.isLogo[r]) continue;
        const double opacity = opacityAt(estimate, pixels.source[r]);
        set.opacity[r] = static_cast<float>(opacity);
        ++set.logoPixels;
        opacityTotal += opacity;
        set.opacityMin = std::min(set.opacityMin, opacity);
        set.opacityMax = std::max(set.opacityMax, opacity);
        opaque += opacity >= kSet.opaque ? 1 : 0;
    }
    if (set.logoPixels > 0) {
        set.opacityMean = opacityTotal / set.logoPixels;
        set.opaqueShare = static_cast<double>(opaque) / set.logoPixels;
    } else {
        set.opacityMin = 0.0;
    }
}

// The median over the logo pixels of the fit's scatter times the gain
// 1 / (1 - opacity) the correction gives it; -1 without a scatter.
double correctionScatter(const LogoEstimate& estimate, const std::vector<size_t>& logoPixels) {
    if (estimate.scatter.empty() || logoPixels.empty()) return -1;
    std::vector<double> gains;
    for (size_t p : logoPixels)
        gains.push_back(estimate.scatter[p] / std::max(kSet.leastTransmission, 1.0 - opacityAt(estimate, p)));
    std::nth_element(gains.begin(), gains.begin() + static_cast<ptrdiff_t>(gains.size() / 2), gains.end());
    return gains[gains.size() / 2];
}

// The logo over black and over white, on the black key chosen for them.
void drawLogoPictures(const LogoEstimate& estimate, const RectanglePixels& pixels, const SetSettings& settings,
                      LogoSet& set) {
    const Model model{estimate};
    set.blackKey = chooseBlackKey(model, pixels.logoPixels, settings);
    set.whiteKey = BgrColour{255, 255, 255};
    const uint8_t blackKey[3] = {set.blackKey.blue, set.blackKey.green, set.blackKey.red};
    set.overBlack.width = set.overWhite.width = pixels.width;
    set.overBlack.height = set.overWhite.height = pixels.height;
    set.overBlack.bytes.assign(pixels.size() * 3, 0);
    set.overWhite.bytes.assign(pixels.size() * 3, 255);
    for (size_t r = 0; r < pixels.size(); ++r) {
        uint8_t* black = set.overBlack.bytes.data() + r * 3;
        uint8_t* white = set.overWhite.bytes.data() + r * 3;
        if (!pixels.isLogo[r]) {
            std::copy_n(blackKey, 3, black);
            continue;
        }
        const size_t source = pixels.source[r];
        bool adjusted = false;
        for (int ch = 0; ch < 3; ++ch) {
            black[ch] = model.over(source, ch, blackKey[ch]);
            white[ch] = model.over(source, ch, 255);
            if (black[ch] != blackKey[ch]) continue;
            // Equal to the key the whole pixel would go uncorrected; one level
            // off costs the correction at most about one level in this channel.
            const bool up =
                blackKey[ch] == 0 || (blackKey[ch] < 255 && model.overExact(source, ch, blackKey[ch]) >= blackKey[ch]);
            black[ch] = static_cast<uint8_t>(up ? blackKey[ch] + 1 : blackKey[ch] - 1);
            adjusted = true;
        }
        set.adjustedPixels += adjusted ? 1 : 0;
        if (black[0] == blackKey[0] || black[1] == blackKey[1] || black[2] == blackKey[2]) ++set.uncorrectedPixels;
    }
}

}  // namespace

BgrColour keyColourOf(const BgrPicture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return {};
    const uint8_t* pixel = picture.pixel(0, picture.height - 1);
    return BgrColour{pixel[0], pixel[1], pixel[2]};
}

LogoSet buildLogoSet(const LogoEstimate& estimate, const SetSettings& settings) {
    LogoSet set;
    const bool still = estimate.method == FitMethod::Still;
    set.mode = still ? SetMode::MaskOnly : SetMode::Full;
    const AreaMasks masks = maskArea(estimate, settings);
    const PixelRect inArea = maskRectangle(masks.masked, settings);
    set.rectangle = PixelRect{estimate.area.x + inArea.x, estimate.area.y + inArea.y, inArea.width, inArea.height};
    const RectanglePixels pixels = rectanglePixels(estimate, masks, inArea);
    drawMask(estimate, pixels, set);
    set.correctionScatter = correctionScatter(estimate, pixels.logoPixels);
    if (!still) drawLogoPictures(estimate, pixels, settings, set);
    return set;
}

}  // namespace vanisk::extract

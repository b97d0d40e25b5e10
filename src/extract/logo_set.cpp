#include "extract/logo_set.h"

#include <algorithm>
#include <cmath>

#include "extract/pixel_grid.h"

namespace vanisk::extract {

namespace {

// The filter needs unmasked pixels on every side of a masked one inside the
// rectangle; two rows and columns all round guarantee them.
constexpr int kKeepBorder = 2;
// Specks of the mask smaller than this are noise of the fit, not logo.
constexpr int kSmallestSpeck = 3;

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
        if (grid.cells[i] && parts[labels[i] - 1].cellCount < kSmallestSpeck) grid.cells[i] = 0;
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

}  // namespace

BgrColour keyColourOf(const BgrPicture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return {};
    const uint8_t* pixel = picture.pixel(0, picture.height - 1);
    return BgrColour{pixel[0], pixel[1], pixel[2]};
}

LogoSet buildLogoSet(const LogoEstimate& estimate, const SetSettings& settings) {
    LogoSet set;
    const PixelRect& area = estimate.area;
    const size_t pixels = static_cast<size_t>(area.width) * static_cast<size_t>(area.height);
    const bool still = estimate.method == FitMethod::Still;
    set.mode = still ? SetMode::MaskOnly : SetMode::Full;

    BinaryGrid logo = makeGrid(area.width, area.height);
    BinaryGrid masked = makeGrid(area.width, area.height);
    for (size_t p = 0; p < pixels; ++p) {
        logo.cells[p] = still ? estimate.stillLogo[p] : (opacityAt(estimate, p) >= settings.visibleOpacity ? 1 : 0);
        masked.cells[p] = (logo.cells[p] || (!estimate.unexplained.empty() && estimate.unexplained[p])) ? 1 : 0;
    }
    dropSpecks(masked);
    for (size_t p = 0; p < pixels; ++p) logo.cells[p] = logo.cells[p] && masked.cells[p];
    // Grown by a pixel around the clear logo and the unexplained pixels. The
    // faint opacity the fit measures just outside a hard edge is the codec's
    // blur of that edge, masked already as measured; grown from too, the mask
    // would take a second ring of picture that the filter rebuilds for nothing.
    BinaryGrid seeds = masked;
    for (size_t p = 0; p < pixels; ++p)
        seeds.cells[p] = masked.cells[p] && (still || (!estimate.unexplained.empty() && estimate.unexplained[p]) ||
                                             opacityAt(estimate, p) >= settings.growFrom);
    const BinaryGrid grown = dilateGrid(seeds, settings.maskGrowth);
    for (size_t p = 0; p < pixels; ++p) masked.cells[p] = masked.cells[p] || grown.cells[p];

    // The rectangle: the mask and its border, inside the fitted area.
    int left = area.width, top = area.height, right = -1, bottom = -1;
    for (int row = 0; row < area.height; ++row) {
        for (int column = 0; column < area.width; ++column) {
            if (!masked.at(column, row)) continue;
            left = std::min(left, column);
            right = std::max(right, column);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    if (right < 0) {
        left = top = 0;
        right = area.width - 1;
        bottom = area.height - 1;
    } else {
        const int border = std::max(settings.border, kKeepBorder);
        left = std::max(0, left - border);
        top = std::max(0, top - border);
        right = std::min(area.width - 1, right + border);
        bottom = std::min(area.height - 1, bottom + border);
    }
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    set.rectangle = PixelRect{area.x + left, area.y + top, width, height};

    // Pixels of the rectangle, with the keep border forced where the area
    // itself ended too close to the logo.
    std::vector<size_t> source(static_cast<size_t>(width) * static_cast<size_t>(height));
    std::vector<uint8_t> isLogo(source.size()), isMasked(source.size()), isUnexplained(source.size());
    std::vector<size_t> logoPixels;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const size_t r = static_cast<size_t>(row) * static_cast<size_t>(width) + column;
            source[r] = static_cast<size_t>(top + row) * static_cast<size_t>(area.width) + (left + column);
            const bool inBorder = row < kKeepBorder || column < kKeepBorder || row >= height - kKeepBorder ||
                                  column >= width - kKeepBorder;
            isLogo[r] = !inBorder && logo.cells[source[r]];
            isMasked[r] = !inBorder && masked.cells[source[r]];
            isUnexplained[r] = isMasked[r] && !isLogo[r] && !estimate.unexplained.empty() &&
                               estimate.unexplained[source[r]];
            if (isLogo[r]) logoPixels.push_back(source[r]);
        }
    }

    set.opacity.assign(source.size(), 0.0f);
    set.mask.width = width;
    set.mask.height = height;
    set.mask.bytes.assign(source.size() * 3, 0);
    double opacityTotal = 0;
    set.opacityMin = 1.0;
    set.opacityMax = 0.0;
    int opaque = 0;
    for (size_t r = 0; r < source.size(); ++r) {
        if (isMasked[r]) {
            std::fill_n(set.mask.bytes.begin() + static_cast<ptrdiff_t>(r * 3), 3, uint8_t{255});
            ++set.maskedPixels;
            if (isUnexplained[r]) ++set.unexplainedPixels;
        }
        if (!isLogo[r]) continue;
        const double opacity = opacityAt(estimate, source[r]);
        set.opacity[r] = static_cast<float>(opacity);
        ++set.logoPixels;
        opacityTotal += opacity;
        set.opacityMin = std::min(set.opacityMin, opacity);
        set.opacityMax = std::max(set.opacityMax, opacity);
        opaque += opacity >= 0.85 ? 1 : 0;
    }
    if (!estimate.scatter.empty() && !logoPixels.empty()) {
        std::vector<double> gains;
        for (size_t p : logoPixels)
            gains.push_back(estimate.scatter[p] / std::max(0.05, 1.0 - opacityAt(estimate, p)));
        std::nth_element(gains.begin(), gains.begin() + static_cast<ptrdiff_t>(gains.size() / 2), gains.end());
        set.correctionScatter = gains[gains.size() / 2];
    }
    if (set.logoPixels > 0) {
        set.opacityMean = opacityTotal / set.logoPixels;
        set.opaqueShare = static_cast<double>(opaque) / set.logoPixels;
    } else {
        set.opacityMin = 0.0;
    }
    if (still) return set;

    const Model model{estimate};
    set.blackKey = chooseBlackKey(model, logoPixels, settings);
    set.whiteKey = BgrColour{255, 255, 255};
    const uint8_t blackKey[3] = {set.blackKey.blue, set.blackKey.green, set.blackKey.red};
    set.overBlack.width = set.overWhite.width = width;
    set.overBlack.height = set.overWhite.height = height;
    set.overBlack.bytes.assign(source.size() * 3, 0);
    set.overWhite.bytes.assign(source.size() * 3, 255);
    for (size_t r = 0; r < source.size(); ++r) {
        uint8_t* black = set.overBlack.bytes.data() + r * 3;
        uint8_t* white = set.overWhite.bytes.data() + r * 3;
        if (!isLogo[r]) {
            std::copy_n(blackKey, 3, black);
            continue;
        }
        bool adjusted = false;
        for (int ch = 0; ch < 3; ++ch) {
            black[ch] = model.over(source[r], ch, blackKey[ch]);
            white[ch] = model.over(source[r], ch, 255);
            if (black[ch] != blackKey[ch]) continue;
            // Equal to the key the whole pixel would go uncorrected; one level
            // off costs the correction at most about one level in this channel.
            const bool up = blackKey[ch] == 0 ||
                            (blackKey[ch] < 255 && model.overExact(source[r], ch, blackKey[ch]) >= blackKey[ch]);
            black[ch] = static_cast<uint8_t>(up ? blackKey[ch] + 1 : blackKey[ch] - 1);
            adjusted = true;
        }
        set.adjustedPixels += adjusted ? 1 : 0;
        if (black[0] == blackKey[0] || black[1] == blackKey[1] || black[2] == blackKey[2]) ++set.uncorrectedPixels;
    }
    return set;
}

}  // namespace vanisk::extract

#include "tune/codec_noise.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tune/tune_samples.h"

namespace vanisk::tune {

namespace {

// A ring whose channels span at most this many levels is flat: the picture
// behind the logo is then close to the ring's median (the threshold the
// field uses for the same prediction). The span is taken between the 5th
// and the 95th percentile, so that the noise being measured does not make
// every ring look busy.
constexpr double kFlatRange = 20;
constexpr int kFlatFramesNeeded = 3;
constexpr std::size_t kSamplesNeeded = 50;
// Pixels where the logo shows this much are where its compression error is.
constexpr float kVisibleOpacity = 0.3f;
// Near black and white the error is clipped, which would hide part of it;
// the pasted noise is clipped there again.
constexpr double kClipMargin = 10;
// Median absolute deviation to σ for a normal distribution.
constexpr double kMadToSigma = 1.4826;

int channelOf(uint32_t pixel, int channel) { return static_cast<int>((pixel >> (16 - 8 * channel)) & 0xffu); }

double percentile(std::vector<double>& values, double fraction) {
    if (values.empty()) return 0;
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

// The median of absolute values that come in whole levels: a plain median
// would jump from level to level. Each value stands for the interval of
// width 1 around its level ([0, 0.5] for 0), and the median is interpolated
// inside the interval where half the values are reached.
double levelMedian(const std::vector<double>& magnitudes) {
    if (magnitudes.empty()) return 0;
    std::vector<std::size_t> counts;
    for (double magnitude : magnitudes) {
        const auto level = static_cast<std::size_t>(std::lround(magnitude));
        if (level >= counts.size()) counts.resize(level + 1, 0);
        ++counts[level];
    }
    const double half = static_cast<double>(magnitudes.size()) / 2;
    double below = 0;
    for (std::size_t level = 0; level < counts.size(); ++level) {
        const double count = static_cast<double>(counts[level]);
        if (below + count >= half && count > 0) {
            const double low = level == 0 ? 0.0 : static_cast<double>(level) - 0.5;
            const double width = level == 0 ? 0.5 : 1.0;
            return low + (half - below) / count * width;
        }
        below += count;
    }
    return static_cast<double>(counts.size() - 1);
}

struct AreaGeometry {
    int logoLeft;  // the logo's rectangle inside the area crop
    int logoTop;
    bool insideLogo(int column, int row, const PixelRect& rect) const {
        return column >= logoLeft && column < logoLeft + rect.width && row >= logoTop && row < logoTop + rect.height;
    }
};

// The ring's per-channel median, or false when the ring is not flat.
bool flatRingMedian(const CropRun& area, int f, const AreaGeometry& geometry, const PixelRect& rect, double out[3]) {
    std::vector<double> ring[3];
    const uint32_t* frame = area.frame(f);
    for (int row = 0; row < area.height; ++row) {
        for (int column = 0; column < area.width; ++column) {
            if (geometry.insideLogo(column, row, rect)) continue;
            const uint32_t pixel = frame[static_cast<std::size_t>(row) * static_cast<std::size_t>(area.width) + column];
            for (int c = 0; c < 3; ++c) ring[c].push_back(channelOf(pixel, c));
        }
    }
    if (ring[0].size() < 8) return false;
    for (int c = 0; c < 3; ++c) {
        if (percentile(ring[c], 0.95) - percentile(ring[c], 0.05) > kFlatRange) return false;
        out[c] = percentile(ring[c], 0.5);
    }
    return true;
}

}  // namespace

CodecNoise estimateCodecNoise(const TuneSamples& samples) {
    const LogoModel& logo = samples.logo;
    const PixelRect& rect = logo.rect;
    const AreaGeometry geometry{rect.x - samples.logoArea.x, rect.y - samples.logoArea.y};
    CodecNoise noise;
    std::vector<double> residuals[3];
    for (const CropRun& area : samples.logoRuns) {
        for (int f = 0; f < area.frameCount; ++f) {
            double background[3];
            if (!flatRingMedian(area, f, geometry, rect, background)) continue;
            ++noise.flatFrames;
            const uint32_t* frame = area.frame(f);
            for (int row = 0; row < rect.height; ++row) {
                for (int column = 0; column < rect.width; ++column) {
                    const std::size_t k = static_cast<std::size_t>(row) * static_cast<std::size_t>(rect.width) + column;
                    const uint32_t pixel =
                        frame[static_cast<std::size_t>(row + geometry.logoTop) * static_cast<std::size_t>(area.width) +
                              static_cast<std::size_t>(column + geometry.logoLeft)];
                    for (int c = 0; c < 3; ++c) {
                        const double alpha = logo.opacity[k * 3 + static_cast<std::size_t>(c)];
                        if (alpha < kVisibleOpacity) continue;
                        const double predicted =
                            (1 - alpha) * background[c] + alpha * logo.colour[k * 3 + static_cast<std::size_t>(c)];
                        if (predicted < kClipMargin || predicted > 255 - kClipMargin) continue;
                        residuals[c].push_back(std::fabs(channelOf(pixel, c) - predicted));
                    }
                }
            }
        }
    }
    if (noise.flatFrames >= kFlatFramesNeeded && residuals[0].size() >= kSamplesNeeded &&
        residuals[1].size() >= kSamplesNeeded && residuals[2].size() >= kSamplesNeeded) {
        for (int c = 0; c < 3; ++c) noise.sigma[c] = kMadToSigma * levelMedian(residuals[c]);
        noise.method = "flat frames";
        return noise;
    }

    // Few flat frames: the spread of a second difference that cancels planar
    // picture (3x3: 1 −2 1 / −2 4 −2 / 1 −2 1, whose response to noise of σ
    // has a spread of 6σ), by its median so that the logo's own edges and the
    // picture's texture weigh little.
    std::vector<double> responses[3];
    bool anyVisible = false;
    for (std::size_t k = 0; k < logo.opacity.size() && !anyVisible; ++k) anyVisible = logo.opacity[k] >= kVisibleOpacity;
    static constexpr int kKernel[3][3] = {{1, -2, 1}, {-2, 4, -2}, {1, -2, 1}};
    for (const CropRun& area : samples.logoRuns) {
        for (int f = 0; f < area.frameCount; ++f) {
            const uint32_t* frame = area.frame(f);
            for (int row = 1; row + 1 < rect.height; ++row) {
                for (int column = 1; column + 1 < rect.width; ++column) {
                    const std::size_t k = static_cast<std::size_t>(row) * static_cast<std::size_t>(rect.width) + column;
                    for (int c = 0; c < 3; ++c) {
                        if (anyVisible && logo.opacity[k * 3 + static_cast<std::size_t>(c)] < kVisibleOpacity) continue;
                        int response = 0;
                        for (int dy = -1; dy <= 1; ++dy) {
                            for (int dx = -1; dx <= 1; ++dx) {
                                const std::size_t at =
                                    static_cast<std::size_t>(row + geometry.logoTop + dy) *
                                        static_cast<std::size_t>(area.width) +
                                    static_cast<std::size_t>(column + geometry.logoLeft + dx);
                                response += kKernel[dy + 1][dx + 1] * channelOf(frame[at], c);
                            }
                        }
                        responses[c].push_back(std::abs(response));
                    }
                }
            }
        }
    }
    for (int c = 0; c < 3; ++c) noise.sigma[c] = levelMedian(responses[c]) / (0.6745 * 6.0);
    noise.method = "high frequencies";
    return noise;
}

}  // namespace vanisk::tune

#include "tune/codec_noise.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tune/tune_samples.h"

namespace vanisk::tune {

namespace {

// A ring whose channels span at most this many levels is flat: the picture
// behind the logo is then close to the ring's median (the threshold the
// field uses for the same prediction).
constexpr int kFlatRange = 20;
constexpr int kFlatFramesNeeded = 3;
constexpr std::size_t kSamplesNeeded = 50;
// Pixels where the logo shows this much are where its compression error is.
constexpr float kVisibleOpacity = 0.3f;
// Median absolute deviation to σ for a normal distribution.
constexpr double kMadToSigma = 1.4826;

int channelOf(uint32_t pixel, int channel) { return static_cast<int>((pixel >> (16 - 8 * channel)) & 0xffu); }

double median(std::vector<double>& values) {
    if (values.empty()) return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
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
        const auto [low, high] = std::minmax_element(ring[c].begin(), ring[c].end());
        if (*high - *low > kFlatRange) return false;
        out[c] = median(ring[c]);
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
                        residuals[c].push_back(std::fabs(channelOf(pixel, c) - predicted));
                    }
                }
            }
        }
    }
    if (noise.flatFrames >= kFlatFramesNeeded && residuals[0].size() >= kSamplesNeeded &&
        residuals[1].size() >= kSamplesNeeded && residuals[2].size() >= kSamplesNeeded) {
        for (int c = 0; c < 3; ++c) noise.sigma[c] = kMadToSigma * median(residuals[c]);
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
    for (int c = 0; c < 3; ++c) noise.sigma[c] = median(responses[c]) / (0.6745 * 6.0);
    noise.method = "high frequencies";
    return noise;
}

}  // namespace vanisk::tune

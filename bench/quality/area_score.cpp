/*
 * Scores a stream in one pass: each whole frame is read, its rectangle cut out and compared with
 * the clean clip's rectangle of the same number. Two running sums, of squared differences and of
 * differences in frame-to-frame change, become the PSNR and the flicker once the stream has ended.
 * The subset's sums are the growth of those same totals over its frames, so both scores rest on
 * identical arithmetic.
 */
#include "area_score.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "raw_frames.h"

namespace vanisk::quality {

AreaScore scoreStream(std::FILE* stream, const std::string& streamName, int32_t frameWidth, int32_t frameHeight,
                      int32_t atX, int32_t atY, const Rectangle& rectangle, const std::vector<uint8_t>& clean,
                      std::FILE* keep, const FrameRanges& subset) {
    if (atX < 0 || atY < 0 || atX + rectangle.width > frameWidth || atY + rectangle.height > frameHeight) {
        throw std::runtime_error(streamName + ": the rectangle does not lie inside its frames");
    }
    const std::size_t rectangleBytes = static_cast<std::size_t>(rectangle.width) * rectangle.height * 4;
    const std::size_t cleanFrames = clean.size() / rectangleBytes;
    std::vector<uint8_t> frame(static_cast<std::size_t>(frameWidth) * frameHeight * 4);
    std::vector<uint8_t> previous(rectangleBytes), current(rectangleBytes);
    double squared = 0;
    double flicker = 0;
    std::size_t frames = 0;
    double subsetSquared = 0, subsetFlicker = 0;
    std::size_t subsetFrames = 0, subsetFlickerFrames = 0;
    const auto inSubset = [&](std::size_t number) {
        return std::any_of(subset.begin(), subset.end(),
                           [&](const auto& range) { return number >= range.first && number <= range.second; });
    };
    while (readFrame(stream, frame, streamName)) {
        // Checked before the clean pointer is formed, so the index below stays inside `clean`; a
        // stream that is too short is caught after the loop.
        if (frames >= cleanFrames) throw std::runtime_error(streamName + ": more frames than the clean clip's " +
                                                            std::to_string(cleanFrames));
        for (int32_t row = 0; row < rectangle.height; ++row) {
            const uint8_t* from = frame.data() + (static_cast<std::size_t>(atY + row) * frameWidth + atX) * 4;
            std::copy(from, from + rectangle.width * 4, current.begin() + static_cast<std::ptrdiff_t>(row) * rectangle.width * 4);
        }
        if (keep != nullptr) writeFrame(keep, current);
        const uint8_t* want = clean.data() + frames * rectangleBytes;
        // Frame 0 has nothing before it; pointing at itself keeps the pointer inside `clean`, and
        // the flicker test below never reads it there.
        const uint8_t* wantBefore = frames > 0 ? want - rectangleBytes : want;
        const double squaredBefore = squared, flickerBefore = flicker;
        for (std::size_t i = 0; i < rectangleBytes; ++i) {
            if (i % 4 == 3) continue;  // the fourth byte carries no colour
            const int difference = current[i] - want[i];
            squared += static_cast<double>(difference) * difference;
            if (frames > 0) {
                // A constant error costs no flicker, only a change the clean clip lacks: output
                // going 100 to 104 where clean goes 100 to 101 adds 3.
                const int change = current[i] - previous[i];
                const int cleanChange = want[i] - wantBefore[i];
                flicker += std::abs(change - cleanChange);
            }
        }
        if (inSubset(frames)) {
            subsetSquared += squared - squaredBefore;
            ++subsetFrames;
            // Frame 0 counts for the subset's PSNR but has no change to score, hence the separate
            // divisor. The frame before may itself lie outside the subset.
            if (frames > 0) {
                subsetFlicker += flicker - flickerBefore;
                ++subsetFlickerFrames;
            }
        }
        // The swap keeps both buffers allocated; the old contents now in `current` are wholly
        // overwritten by the next frame.
        previous.swap(current);
        ++frames;
    }
    if (frames != cleanFrames) {
        throw std::runtime_error(streamName + ": " + std::to_string(frames) + " frames, the clean clip has " +
                                 std::to_string(cleanFrames));
    }
    const double samples = static_cast<double>(rectangle.width) * rectangle.height * 3;
    AreaScore score;
    score.frames = frames;
    const double meanSquared = squared / (samples * static_cast<double>(frames));
    // Identical pictures would divide by zero, so they score infinity. A mean squared error of
    // 65.025 gives 65025 / 65.025 = 1000, which is 30 dB.
    score.psnr = meanSquared == 0 ? std::numeric_limits<double>::infinity() : 10.0 * std::log10(255.0 * 255.0 / meanSquared);
    // n frames have only n - 1 changes between them.
    score.flicker = frames > 1 ? flicker / (samples * static_cast<double>(frames - 1)) : 0.0;
    score.subsetFrames = subsetFrames;
    if (subsetFrames > 0) {
        const double subsetMean = subsetSquared / (samples * static_cast<double>(subsetFrames));
        score.subsetPsnr =
            subsetMean == 0 ? std::numeric_limits<double>::infinity() : 10.0 * std::log10(255.0 * 255.0 / subsetMean);
    }
    if (subsetFlickerFrames > 0) score.subsetFlicker = subsetFlicker / (samples * static_cast<double>(subsetFlickerFrames));
    return score;
}

}  // namespace vanisk::quality

#include "tune/run_placement.h"

#include <algorithm>
#include <cstdlib>

namespace vanisk::tune {

namespace {

// Blocks whose means are compared: a moving texture (a scroll, a zoom into
// detail) changes every pixel from frame to frame and its block means
// little; a cut changes the means.
constexpr int kBlock = 8;

}  // namespace

double bandChange(const FrameView& before, const FrameView& after, const std::vector<PixelRect>& areas) {
    double sum = 0;
    uint64_t count = 0;
    for (const PixelRect& area : areas) {
        for (int top = area.y; top + kBlock <= area.y + area.height; top += kBlock) {
            for (int left = area.x; left + kBlock <= area.x + area.width; left += kBlock) {
                int64_t difference[3] = {0, 0, 0};
                for (int row = top; row < top + kBlock; ++row) {
                    for (int column = left; column < left + kBlock; ++column) {
                        const uint8_t* a = framePixel(before, column, row);
                        const uint8_t* b = framePixel(after, column, row);
                        for (int c = 0; c < 3; ++c) difference[c] += static_cast<int>(b[c]) - static_cast<int>(a[c]);
                    }
                }
                for (int c = 0; c < 3; ++c) sum += static_cast<double>(std::llabs(difference[c])) / (kBlock * kBlock);
                count += 3;
            }
        }
    }
    return count == 0 ? 0 : sum / static_cast<double>(count);
}

int runOffsetInStretch(const std::vector<double>& changes, int length, int& cut) {
    cut = -1;
    const int frames = static_cast<int>(changes.size()) + 1;
    if (length >= frames) return 0;
    const int middle = (frames - length) / 2;
    if (changes.size() < 3) return middle;
    std::vector<double> sorted = changes;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    // The first of equal biggest changes, so that the choice is the same on
    // every build.
    const auto biggest = std::max_element(changes.begin(), changes.end());
    if (*biggest < kCutLevel || *biggest < kCutRatio * median) return middle;
    cut = static_cast<int>(biggest - changes.begin()) + 1;
    return std::clamp(cut - length / 2, 0, frames - length);
}

std::vector<Stretch> stretchesInSegments(const std::vector<FrameRange>& segments, const std::vector<int64_t>& offsets,
                                         int length) {
    std::vector<Stretch> stretches;
    for (int64_t offset : offsets) {
        int64_t before = 0;  // frames of the segments ahead of this one
        for (const FrameRange& segment : segments) {
            const int64_t frames = framesIn({segment});
            if (offset >= before + frames) {
                before += frames;
                continue;
            }
            if (offset < before) break;  // a negative offset
            Stretch stretch;
            stretch.length = static_cast<int>(std::min<int64_t>(length, frames));
            stretch.start = std::min(segment.first + (offset - before), segment.last + 1 - stretch.length);
            stretches.push_back(stretch);
            break;
        }
    }
    return stretches;
}

}  // namespace vanisk::tune

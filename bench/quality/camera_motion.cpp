/*
 * Reduces each clean frame to the luma of an area around the rectangle, then searches for the
 * whole-pixel shift between frames `step` apart. A shift that is large enough marks the frames at
 * both ends of the pair as moving. The stored area carries a border as wide as the search radius,
 * which lets bestShift read shifted rows and columns without bounds checks. The range text is
 * built from the resulting flags.
 */
#include "camera_motion.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "raw_frames.h"

namespace vanisk::quality {

namespace {

struct Area {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct Shift {
    int dx = 0, dy = 0;
};

// The integer shift within the radius that best lays `from`'s inner area
// (the stored area less the radius on every side) onto `to`, by the mean
// absolute luma difference on every other row and column; no shift wins
// a tie, so a still picture's noise never reads as a move.
Shift bestShift(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to, const Area& stored, int radius) {
    Shift best;
    double bestCost = std::numeric_limits<double>::infinity();
    // The loops stay `radius` away from every edge, so y + dy and x + dx remain inside the stored
    // area for each shift tried.
    const auto cost = [&](int dx, int dy) {
        long long sum = 0;
        long long count = 0;
        for (int y = radius; y < stored.height - radius; y += 2) {
            const uint8_t* a = from.data() + static_cast<std::size_t>(y) * stored.width;
            const uint8_t* b = to.data() + static_cast<std::size_t>(y + dy) * stored.width + dx;
            for (int x = radius; x < stored.width - radius; x += 2, ++count) sum += std::abs(a[x] - b[x]);
        }
        return count > 0 ? static_cast<double>(sum) / static_cast<double>(count) : 0.0;
    };
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const double c = cost(dx, dy);
            // On a flat picture every shift costs 0: the scan starts at the far corner, moves to
            // ever nearer shifts and ends at 0, 0, which nothing can replace.
            const bool nearer = std::abs(dx) + std::abs(dy) < std::abs(best.dx) + std::abs(best.dy);
            if (c < bestCost || (c == bestCost && nearer)) {
                bestCost = c;
                best = Shift{dx, dy};
            }
        }
    }
    return best;
}

}  // namespace

std::vector<bool> framesWhereCameraMoves(std::FILE* stream, const std::string& streamName, int32_t frameWidth,
                                         int32_t frameHeight, const Rectangle& rectangle,
                                         const CameraMotionSettings& settings) {
    if (settings.step < 1 || settings.margin < 0 || settings.radius < 1 || settings.least < 1) {
        throw std::runtime_error("camera-motion: the step, radius and least shift must be at least 1");
    }
    // With the defaults 32 + 16 = 48 pixels are stored on each side, of which the outer 16 serve
    // only as room for the shift.
    const int grow = settings.margin + settings.radius;
    Area stored;
    stored.x = std::max(0, rectangle.x - grow);
    stored.y = std::max(0, rectangle.y - grow);
    // At the frame's edge the area is cut, and the compared part shrinks with it: a rectangle at x
    // 20, 100 wide, stores columns 0 to 167 and compares from 16 to 151.
    stored.width = std::min(frameWidth, rectangle.x + rectangle.width + grow) - stored.x;
    stored.height = std::min(frameHeight, rectangle.y + rectangle.height + grow) - stored.y;
    // More than twice the radius must remain each way, or no pixel would be compared and every
    // shift would cost 0.
    if (rectangle.width <= 0 || rectangle.height <= 0 || stored.width <= 2 * settings.radius ||
        stored.height <= 2 * settings.radius) {
        throw std::runtime_error(streamName + ": the area around the rectangle is smaller than the search");
    }
    std::vector<uint8_t> frame(static_cast<std::size_t>(frameWidth) * frameHeight * 4);
    std::vector<std::vector<uint8_t>> lumas;
    while (readFrame(stream, frame, streamName)) {
        std::vector<uint8_t> luma(static_cast<std::size_t>(stored.width) * stored.height);
        for (int y = 0; y < stored.height; ++y) {
            const uint8_t* p = frame.data() + (static_cast<std::size_t>(stored.y + y) * frameWidth + stored.x) * 4;
            // The weights for blue, green and red add up to 256, so the shift by 8 undoes them and
            // white stays at 255; the 128 rounds to nearest.
            for (int x = 0; x < stored.width; ++x, p += 4)
                luma[static_cast<std::size_t>(y) * stored.width + x] =
                    static_cast<uint8_t>((29 * p[0] + 150 * p[1] + 77 * p[2] + 128) >> 8);
        }
        lumas.push_back(std::move(luma));
    }
    const std::size_t count = lumas.size();
    const std::size_t step = static_cast<std::size_t>(settings.step);
    // moved[t]: the shift from frame t to frame t + step is a move.
    std::vector<bool> moved(count, false);
    // Adding the step rather than subtracting it from the unsigned count avoids a wrap when the
    // clip is shorter than the step; no frame moves then.
    for (std::size_t t = 0; t + step < count; ++t) {
        const Shift shift = bestShift(lumas[t], lumas[t + step], stored, settings.radius);
        moved[t] = std::max(std::abs(shift.dx), std::abs(shift.dy)) >= settings.least;
    }
    std::vector<bool> moves(count, false);
    // A move found from frame 10 to 14 marks 10 and 14; the frames between are marked only by
    // their own pairs.
    for (std::size_t t = 0; t < count; ++t) moves[t] = moved[t] || (t >= step && moved[t - step]);
    return moves;
}

// Flags of no, yes, yes, no, yes give "1-2,4-4": a single frame is written as a range too.
std::string frameRangesText(const std::vector<bool>& frames) {
    std::string text;
    for (std::size_t t = 0; t < frames.size(); ++t) {
        if (!frames[t]) continue;
        std::size_t last = t;
        while (last + 1 < frames.size() && frames[last + 1]) ++last;
        text += (text.empty() ? "" : ",") + std::to_string(t) + "-" + std::to_string(last);
        // Continues after the run, the loop's own increment stepping past its last frame.
        t = last;
    }
    return text.empty() ? "none" : text;
}

}  // namespace vanisk::quality

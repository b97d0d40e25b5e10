#include "tune/paste_places.h"

#include <cstdlib>

namespace vanisk::tune {

namespace {

// A few pixels between places, so that no pixel of the real logo (nor its
// compression's spread) reaches a place.
constexpr int kGap = 4;

// Steps of an even number of pixels keep each pasted pixel at the same place
// in the 2x2 blocks of the codec's halved colour planes as the real logo's
// pixel, so the pastes' colours spread as the real logo's did.
int evenStep(int size) { return (size + kGap + 1) & ~1; }

}  // namespace

std::vector<PixelRect> choosePastePlaces(const PixelRect& logo, int frameWidth, int frameHeight, int count) {
    struct Direction {
        int stepX;
        int stepY;
    };
    const Direction directions[] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
    std::vector<PixelRect> places;
    if (logo.width <= 0 || logo.height <= 0) return places;
    const PixelRect frame{0, 0, frameWidth, frameHeight};
    for (int rank = 1; static_cast<int>(places.size()) < count; ++rank) {
        bool anyFits = false;
        for (const Direction& direction : directions) {
            if (static_cast<int>(places.size()) >= count) break;
            const int shiftX = direction.stepX * rank * evenStep(logo.width);
            const int shiftY = direction.stepY * rank * evenStep(logo.height);
            if (std::abs(shiftX) > frameWidth / 2 || std::abs(shiftY) > frameHeight / 2) continue;
            const PixelRect place{logo.x + shiftX, logo.y + shiftY, logo.width, logo.height};
            if (!rectContains(frame, place)) continue;
            anyFits = true;
            bool clear = !rectsOverlap(place, logo);
            for (const PixelRect& taken : places) clear = clear && !rectsOverlap(place, taken);
            if (clear) places.push_back(place);
        }
        // Longer steps only go further out.
        if (!anyFits) break;
    }
    return places;
}

}  // namespace vanisk::tune

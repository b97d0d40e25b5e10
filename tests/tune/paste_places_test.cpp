#include "tune/paste_places.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace vanisk::tune {

void PrintTo(const PixelRect& rect, std::ostream* out) {
    *out << rect.x << "," << rect.y << "," << rect.width << "x" << rect.height;
}

namespace {

struct PlacesCase {
    const char* name;
    int frameWidth;
    int frameHeight;
    PixelRect logo;
    int count;
    std::vector<PixelRect> expected;
};

const PlacesCase kPlacesCases[] = {
    // Top right: along the top band to the left, and down the right side.
    {"top right", 320, 180, {236, 12, 64, 28}, 4, {{168, 12, 64, 28}, {236, 44, 64, 28}, {100, 12, 64, 28}, {236, 76, 64, 28}}},
    // Bottom left: to the right and up.
    {"bottom left", 320, 180, {10, 140, 60, 30}, 3, {{74, 140, 60, 30}, {10, 106, 60, 30}, {138, 140, 60, 30}}},
    // Centred at the top: both sides first.
    {"top centre", 400, 200, {170, 8, 60, 20}, 4, {{106, 8, 60, 20}, {234, 8, 60, 20}, {170, 32, 60, 20}, {42, 8, 60, 20}}},
    // Never further than half the frame away.
    {"wide logo", 320, 180, {200, 10, 110, 40}, 6, {{86, 10, 110, 40}, {200, 54, 110, 40}, {200, 98, 110, 40}}},
    // An odd size: steps of an even number of pixels (41 + 4 -> 46, 25 + 4 -> 30).
    {"odd size", 320, 180, {201, 11, 41, 25}, 3, {{155, 11, 41, 25}, {247, 11, 41, 25}, {201, 41, 41, 25}}},
    // No room at all.
    {"logo fills the frame", 64, 40, {2, 2, 60, 36}, 4, {}},
    {"tiny frame", 48, 32, {20, 4, 24, 20}, 4, {}},
};

TEST(PastePlaces, SameBandNearestFirstInsideAndClear) {
    for (const PlacesCase& c : kPlacesCases) {
        SCOPED_TRACE(c.name);
        const std::vector<PixelRect> places = choosePastePlaces(c.logo, c.frameWidth, c.frameHeight, c.count);
        EXPECT_EQ(places, c.expected);
        for (std::size_t i = 0; i < places.size(); ++i) {
            EXPECT_TRUE(rectContains(PixelRect{0, 0, c.frameWidth, c.frameHeight}, places[i]));
            EXPECT_FALSE(rectsOverlap(places[i], c.logo));
            for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(rectsOverlap(places[i], places[j]));
        }
    }
}

}  // namespace
}  // namespace vanisk::tune

/*
 * Checks the tables that a filter start derives from a mask (neighbour spans, keep mask, edge maps
 * and feather map) and how a start lowers or refuses the logo position. The span tests call
 * buildNeighbourSpans directly on a hand-made keep mask, while many others go through StartedSet,
 * which writes real bitmaps and runs startCallback on them. Masks are drawn top row first but
 * stored bottom row first, so an expected index is row * width + column with row 0 at the bottom.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tables/neighbour_spans.h"
#include "filter/start_end_callbacks.h"
#include "tables/startup_tables.h"
#include "support/bitmap_sets.h"
#include "support/test_support.h"

namespace vanisk {
namespace {

using test::Picture;

// A keep mask given as rows of '#' (keep) and '.' (masked), top row first.
std::vector<int32_t> keepMaskFrom(const std::vector<std::string>& rowsTopFirst) {
    // The last string becomes stored row 0. The width comes from the first string, so there must
    // be at least one and the others must be no shorter.
    const int height = static_cast<int>(rowsTopFirst.size());
    const int width = static_cast<int>(rowsTopFirst[0].size());
    std::vector<int32_t> mask(static_cast<std::size_t>(width) * height);
    for (int i = 0; i < height; ++i) {
        for (int j = 0; j < width; ++j) mask[i * width + j] = rowsTopFirst[height - 1 - i][j] == '#' ? 1 : 0;
    }
    return mask;
}

// A started instance over a frame, with its mask drawn like keepMaskFrom.
struct StartedSet {
    test::TempFolder folder;
    test::InstancePtr instance = test::makeInstance();
    test::TestFrame frame;
    FilterActivation activation{};
    int result = -1;

    StartedSet(const std::vector<std::string>& maskTopFirst, int frameWidth, int frameHeight, int bb = 10,
               int feather = 0, int x = 0, int y = 0)
        : frame(frameWidth, frameHeight) {
        const int height = static_cast<int>(maskTopFirst.size());
        const int width = static_cast<int>(maskTopFirst[0].size());
        Picture mask(width, height, 0);
        for (int i = 0; i < height; ++i) {
            // Here '#' becomes black, the key colour that means keep, and '.' becomes white.
            for (int j = 0; j < width; ++j) mask.at(i, j) = maskTopFirst[height - 1 - i][j] == '#' ? 0 : 0xffffff;
        }
        // Without this, a '.' in the bottom left corner would make white the key and swap kept and
        // masked pixels. The corner is therefore kept whatever the drawing says.
        mask.at(0, 0) = 0;  // the key colour is the first stored pixel
        test::writeBmp(test::setFile(folder, '0'), test::logoPicture(width, height, 0, 0x404040));
        test::writeBmp(test::setFile(folder, '2'), mask);
        // Only the path of the '0' bitmap is handed over; the start finds the mask '2' beside it.
        std::snprintf(instance->bitmapPath, sizeof instance->bitmapPath, "%s", test::setFile(folder, '0').c_str());
        instance->bb = bb;
        instance->feather = feather;
        instance->logoX = x;
        instance->logoY = y;
        instance->whiteLevel = 230;
        activation = test::makeActivation(*instance, frame, frame);
        // A fatal gtest assertion cannot be used in a constructor, so the result is stored for the
        // test to assert.
        result = startCallback(&activation, nullptr);
    }

    // Copies one value per mask pixel. It needs a start that succeeded, since a refused one leaves
    // the table pointer null.
    std::vector<int32_t> table(const int32_t* values) const {
        return std::vector<int32_t>(values, values + instance->maskWidth * instance->maskHeight);
    }
};

TEST(NeighbourSpans, CentrePixelOfAThreeByThreeMaskReachesItsFourNeighbours) {
    test::InstancePtr instance = test::makeInstance();
    instance->maskWidth = 3;
    instance->maskHeight = 3;
    instance->logoX = 2;
    instance->logoY = 1;
    test::TestFrame frame(8, 6);
    const FilterActivation activation = test::makeActivation(*instance, frame, frame);
    const std::vector<int32_t> keep = keepMaskFrom({"###", "#.#", "###"});
    std::vector<NeighbourSpan> spans(9);
    ASSERT_EQ(buildNeighbourSpans(*instance, keep.data(), spans.data(), activation), 0);
    const NeighbourSpan& span = spans[4];
    const int32_t pitch = -8 * 4;
    // logoY counts from the top of the picture and stored rows from the bottom: the mask's bottom
    // row lies on frame row 6 - 1 - 3 = 2 and the centre one above it, on row 3. Its column is
    // logoX + 1 = 3. Offsets are bytes from the start of stored row 0, so the one for down is 2 *
    // -32 + 12 = -52.
    const int32_t row = 6 - 1 - 3 + 1;  // stored frame row of the centre
    EXPECT_EQ(span.downDistance, 1);
    EXPECT_EQ(span.upDistance, 1);
    EXPECT_EQ(span.leftDistance, 1);
    EXPECT_EQ(span.rightDistance, 1);
    EXPECT_EQ(span.downOffset, (row - 1) * pitch + 3 * 4);
    EXPECT_EQ(span.upOffset, (row + 1) * pitch + 3 * 4);
    EXPECT_EQ(span.leftOffset, row * pitch + 2 * 4);
    EXPECT_EQ(span.rightOffset, row * pitch + 4 * 4);
}

TEST(NeighbourSpans, WorkedExampleWithAPositivePitch) {
    test::InstancePtr instance = test::makeInstance();
    instance->maskWidth = 6;
    instance->maskHeight = 5;
    instance->logoX = 5;
    instance->logoY = 2;
    // The record holds sizes and a pitch but no pixels, as the spans come from the geometry and
    // the keep mask alone.
    FrameRecord frame{};
    frame.width = 16;
    frame.height = 12;
    frame.pitch = 64;
    FilterActivation activation{};
    activation.filterData = instance.get();
    activation.source = &frame;
    // Stored rows 0..4 from the bottom: masked (2,2) (2,3) (2,4) (3,3).
    const std::vector<int32_t> keep = keepMaskFrom({"######", "###.##", "##...#", "######", "######"});
    std::vector<NeighbourSpan> spans(30);
    ASSERT_EQ(buildNeighbourSpans(*instance, keep.data(), spans.data(), activation), 0);
    // Mask pixel (2,3) lies on frame row 12 - 2 - 5 + 2 = 7 and column 5 + 3 = 8. Downward the
    // next row is kept at once: 6 * 64 + 32 = 416. Upward (3,3) is masked too, so the kept pixel
    // is two rows away: 9 * 64 + 32 = 608. Left and right each cross one masked pixel and stop on
    // columns 6 and 10 of row 7, giving 472 and 488.
    const NeighbourSpan& span = spans[2 * 6 + 3];
    EXPECT_EQ(span.downDistance, 1);
    EXPECT_EQ(span.downOffset, 416);
    EXPECT_EQ(span.rightDistance, 2);
    EXPECT_EQ(span.rightOffset, 488);
    EXPECT_EQ(span.upDistance, 2);
    EXPECT_EQ(span.upOffset, 608);
    EXPECT_EQ(span.leftDistance, 2);
    EXPECT_EQ(span.leftOffset, 472);
}

// The row and column are stored mask coordinates, row 0 at the bottom. They and the direction are
// compared only when result is not 0.
struct EnclosureCase {
    const char* name;
    std::vector<std::string> maskTopFirst;
    int result;
    int row;
    int column;
    ScanDirection direction;
};

class NeighbourSpanEnclosure : public testing::TestWithParam<EnclosureCase> {};

TEST_P(NeighbourSpanEnclosure, FailsOnTheFirstUnenclosedPixel) {
    const EnclosureCase& c = GetParam();
    const int height = static_cast<int>(c.maskTopFirst.size());
    const int width = static_cast<int>(c.maskTopFirst[0].size());
    test::InstancePtr instance = test::makeInstance();
    instance->maskWidth = width;
    instance->maskHeight = height;
    test::TestFrame frame(width, height);
    const FilterActivation activation = test::makeActivation(*instance, frame, frame);
    const std::vector<int32_t> keep = keepMaskFrom(c.maskTopFirst);
    std::vector<NeighbourSpan> spans(keep.size());
    StartReport report{};
    EXPECT_EQ(buildNeighbourSpans(*instance, keep.data(), spans.data(), activation, &report), c.result);
    if (c.result != 0) {
        EXPECT_EQ(report.failure, StartFailure::MaskNotEnclosed);
        EXPECT_EQ(report.maskRow, c.row);
        EXPECT_EQ(report.maskColumn, c.column);
        EXPECT_EQ(report.direction, c.direction);
    }
}

// In the first case the scan from (1,1) goes down to row 0, finds it masked too and runs out of
// mask. The masked pixel in row 0 is not the one reported, and the last case, with masked pixels
// on the border alone, succeeds: it is the interior pixels that need a kept pixel in all four
// directions.
INSTANTIATE_TEST_SUITE_P(
    Masks, NeighbourSpanEnclosure,
    testing::Values(EnclosureCase{"MaskedBelowInBottomRow", {"####", "#.##", "#.##"}, 1, 1, 1, ScanDirection::Down},
                    EnclosureCase{"RunToTheLastColumn", {"####", "#...", "####"}, 1, 1, 1, ScanDirection::Right},
                    EnclosureCase{"RunToTheTopRow", {"#.##", "#.##", "####"}, 1, 1, 1, ScanDirection::Up},
                    EnclosureCase{"BorderOnlyMasked", {"..##", "####", "#..."}, 0, 0, 0, ScanDirection::Down}),
    [](const testing::TestParamInfo<EnclosureCase>& p) { return std::string(p.param.name); });

TEST(StartupTables, NoMaskedPixelGivesEmptyEdgeMapsAndStarts) {
    StartedSet set({"####", "####", "####"}, 8, 8);
    ASSERT_EQ(set.result, 0);
    EXPECT_EQ(set.table(set.instance->keepMask), std::vector<int32_t>(12, 1));
    EXPECT_EQ(set.table(set.instance->rowEdgeMap), std::vector<int32_t>(12, 0));
    EXPECT_EQ(set.table(set.instance->colEdgeMap), std::vector<int32_t>(12, 0));
    EXPECT_EQ(set.instance->edgeCount, 0);
}

TEST(StartupTables, SingleMaskedPixelMarksBothAxes) {
    StartedSet set({"###", "#.#", "###"}, 8, 8);
    ASSERT_EQ(set.result, 0);
    // A single pixel is both the first and the last of its run, and the 1 of a last pixel stands.
    // It is marked in both maps yet counted once.
    EXPECT_EQ(set.instance->rowEdgeMap[4], 1);
    EXPECT_EQ(set.instance->colEdgeMap[4], 1);
    EXPECT_EQ(set.instance->edgeCount, 1);
    ASSERT_EQ(set.instance->interiorEdgeCount, 1);
    EXPECT_EQ(set.instance->edgePixels[0], 4);
}

TEST(StartupTables, HorizontalRunOfThree) {
    StartedSet set({"#####", "#...#", "#####"}, 8, 8);
    ASSERT_EQ(set.result, 0);
    // The row map marks the first pixel of a run with -1 and the last with 1, and leaves the
    // middle 0. Down the columns each of the three is a run of one, so it gets 1. Index 7 is thus
    // an edge through the column map alone, and edgeCount covers pixels marked in either map.
    EXPECT_EQ(set.table(set.instance->rowEdgeMap), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, -1, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(set.table(set.instance->colEdgeMap), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(set.instance->edgeCount, 3);
    // The interior edge pixels, listed in row order for the scene-change measurement.
    ASSERT_EQ(set.instance->interiorEdgeCount, 3);
    EXPECT_EQ(std::vector<int32_t>(set.instance->edgePixels, set.instance->edgePixels + 3),
              (std::vector<int32_t>{6, 7, 8}));
}

TEST(StartupTables, FeatherRingsRiseTowardTheInside) {
    StartedSet set(std::vector<std::string>(17, std::string(17, '#')), 32, 32, 10, 8);
    ASSERT_EQ(set.result, 0);
    const int32_t* map = set.instance->featherMap;
    // Each ring adds bb / feather = 10 / 8 = 1 in whole numbers, so ring k holds k + 1. The eighth
    // ring reaches 8 and the centre jumps to the full 10, because the division dropped the
    // remainder.
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(map[k * 17 + 8], k + 1) << "ring " << k;   // bottom half of the middle column
        EXPECT_EQ(map[8 * 17 + k], k + 1) << "ring " << k;   // left half of the middle row
        EXPECT_EQ(map[(16 - k) * 17 + 8], k + 1) << "ring " << k;
    }
    EXPECT_EQ(map[8 * 17 + 8], 10);
}

TEST(StartupTables, FeatherRingsOfAWideShortRectangleOverwriteEachOther) {
    StartedSet set(std::vector<std::string>(5, std::string(12, '#')), 32, 32, 8, 4);
    ASSERT_EQ(set.result, 0);
    const std::vector<int32_t> map = set.table(set.instance->featherMap);
    // The step is 8 / 4 = 2, so rings 0 to 3 carry 2, 4, 6 and 8, but five rows have room for only
    // three rings. Ring 3 has its horizontal sides on rows 3 and 1, past the middle, and puts 8
    // over the 4 of ring 1 in columns 3 to 8. Row 2 keeps the 6 of ring 2. Taking the distance to
    // the nearest border instead would change these values.
    const std::vector<int32_t> edge(12, 2);
    const std::vector<int32_t> second{2, 4, 4, 8, 8, 8, 8, 8, 8, 4, 4, 2};
    const std::vector<int32_t> middle{2, 4, 6, 6, 6, 6, 6, 6, 6, 6, 4, 2};
    for (int row = 0; row < 5; ++row) {
        const std::vector<int32_t> values(map.begin() + row * 12, map.begin() + row * 12 + 12);
        EXPECT_EQ(values, row == 0 || row == 4 ? edge : row == 2 ? middle : second) << "row " << row;
    }
}

struct FeatherCase {
    const char* name;
    int bb;
    int feather;
    int border;  // expected on ring 0
    int inside;  // expected in the centre
};

class FeatherBudgets : public testing::TestWithParam<FeatherCase> {};

TEST_P(FeatherBudgets, BorderAndInside) {
    const FeatherCase& c = GetParam();
    StartedSet set(std::vector<std::string>(17, std::string(17, '#')), 32, 32, c.bb, c.feather);
    ASSERT_EQ(set.result, 0);
    EXPECT_EQ(set.instance->featherMap[0], c.border);
    EXPECT_EQ(set.instance->featherMap[8 * 17 + 8], c.inside);
}

// With StepZero, 5 / 8 is 0, so the rings hold 0 and the one pixel inside them has the full 5. A
// feather of 0 or less leaves bb everywhere. Feather 40 gives a step of 100 / 40 = 2; the centre
// lies on ring 8 and holds 9 * 2 = 18, never reaching 100.
INSTANTIATE_TEST_SUITE_P(Settings, FeatherBudgets,
                         testing::Values(FeatherCase{"StepZero", 5, 8, 0, 5}, FeatherCase{"NoFeather", 10, 0, 10, 10},
                                         FeatherCase{"NegativeFeather", 10, -3, 10, 10},
                                         FeatherCase{"FeatherWiderThanTheRectangle", 100, 40, 2, 18}),
                         [](const testing::TestParamInfo<FeatherCase>& p) { return std::string(p.param.name); });

TEST(StartCallback, LowersThePositionIntoTheFrameAndKeepsIt) {
    StartedSet set({"###", "###", "###"}, 20, 10, 10, 0, 30, 9);
    ASSERT_EQ(set.result, 0);
    // The furthest position that fits is the frame size less the mask size: 20 - 3 = 17 and 10 - 3
    // = 7.
    EXPECT_EQ(set.instance->logoX, 17);
    EXPECT_EQ(set.instance->logoY, 7);
}

TEST(StartCallback, LowersAWideFramePosition) {
    test::TempFolder folder;
    test::writeBmp(test::setFile(folder, '0'), test::logoPicture(100, 4, 0, 0));
    test::InstancePtr instance = test::makeInstance();
    std::snprintf(instance->bitmapPath, sizeof instance->bitmapPath, "%s", test::setFile(folder, '0').c_str());
    instance->logoX = 700;
    FrameRecord frame{};
    frame.width = 720;
    frame.height = 16;
    frame.pitch = 720 * 4;
    FilterActivation activation{};
    activation.filterData = instance.get();
    activation.source = &frame;
    activation.destination = &frame;
    EXPECT_EQ(startCallback(&activation, nullptr), 0);
    // The bitmap is 100 wide, so 700 is lowered to 720 - 100 = 620.
    EXPECT_EQ(instance->logoX, 620);
    EXPECT_EQ(endCallback(&activation, nullptr), 0);
    // The pointers must be null again, because the deleter of InstancePtr releases the blocks of
    // the same record once more.
    EXPECT_EQ(instance->keepMask, nullptr);
    EXPECT_EQ(instance->blackBitmap.fileBlock, nullptr);
}

TEST(StartCallback, RefusesARectangleOutsideTheFrame) {
    // A start lowers a position but does not raise one: x = -1 is refused, not moved to 0.
    StartedSet negative({"###", "###", "###"}, 20, 10, 10, 0, -1, 0);
    EXPECT_EQ(negative.result, 1);
    // Three mask rows fit a frame of two at no position.
    StartedSet tooTall({"###", "###", "###"}, 20, 2);
    EXPECT_EQ(tooTall.result, 1);
    EXPECT_EQ(tooTall.instance->keepMask, nullptr);
}

TEST(StartCallback, FailedLoadStillLowersThePositionAndOwnsNothing) {
    test::InstancePtr instance = test::makeInstance();
    std::snprintf(instance->bitmapPath, sizeof instance->bitmapPath, "/nonexistent/news0.bmp");
    // With no bitmap loaded, the sizes already in the record serve to lower logoX: 40 - 10 = 30.
    instance->maskWidth = 10;
    instance->maskHeight = 10;
    instance->logoX = 50;
    test::TestFrame frame(40, 40);
    FilterActivation activation = test::makeActivation(*instance, frame, frame);
    StartReport report{};
    // Called directly to get the report, which tells a file that cannot be opened from other
    // failures.
    EXPECT_EQ(startInstance(*instance, activation, &report), 1);
    EXPECT_EQ(report.failure, StartFailure::BitmapSet);
    EXPECT_EQ(report.bitmaps.failure, BitmapFailure::CannotOpen);
    EXPECT_EQ(instance->logoX, 30);
    EXPECT_EQ(instance->featherMap, nullptr);
}

TEST(StartCallback, ExperimentalMaskKeepsEveryPixel) {
    test::TempFolder folder;
    Picture mask(5, 4, 0);
    mask.at(2, 2) = 0xffffff;
    test::writeBmp(test::setFile(folder, '3'), mask);
    test::InstancePtr instance = test::makeInstance();
    std::snprintf(instance->bitmapPath, sizeof instance->bitmapPath, "%s", test::setFile(folder, '3').c_str());
    test::TestFrame frame(8, 8);
    FilterActivation activation = test::makeActivation(*instance, frame, frame);
    ASSERT_EQ(startCallback(&activation, nullptr), 0);
    // The white pixel at (2,2) does not reach the keep mask when the path names the '3' file. Yet
    // edgeCount is 5 * 4 = 20, whereas an all-kept mask from a '2' file gives 0.
    EXPECT_EQ(std::vector<int32_t>(instance->keepMask, instance->keepMask + 20), std::vector<int32_t>(20, 1));
    EXPECT_EQ(instance->edgeCount, 20);
}

TEST(StartCallback, StartsAgainWithoutAnEndBetween) {
    StartedSet set({"###", "#.#", "###"}, 8, 8);
    ASSERT_EQ(set.result, 0);
    EXPECT_EQ(startCallback(&set.activation, nullptr), 0);  // the first tables are released, not leaked
    // The count is 1 and not 2, as the second start does not add to the first one's.
    EXPECT_EQ(set.instance->edgeCount, 1);
}

}  // namespace
}  // namespace vanisk

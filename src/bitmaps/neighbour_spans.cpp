/*
 * For each masked pixel inside the logo rectangle, finds the nearest keep pixel in four straight
 * directions and stores its distance and its byte offset in the source frame. A nonzero keepMask
 * entry means keep. One direction without a keep pixel ends the whole build with a failure naming
 * the place. Spans of keep pixels and of the rectangle's outer edge are not written, so readers
 * must not rely on them.
 */
#include "bitmaps/neighbour_spans.h"

#include <cstddef>

namespace vanisk {

const char* scanDirectionName(ScanDirection direction) {
    switch (direction) {
        case ScanDirection::Down: return "down";
        case ScanDirection::Right: return "right";
        case ScanDirection::Up: return "up";
        case ScanDirection::Left: return "left";
    }
    return "?";
}

namespace {

// Steps from (row, column) by (rowStep, columnStep) to the first keep pixel;
// returns its distance, or 0 when the rectangle's edge comes first.
int32_t distanceToKeep(const int32_t* keepMask, int width, int height, int row, int column, int rowStep,
                       int columnStep) {
    // The loop ends by finding a keep pixel or by leaving the rectangle, so one of the two steps
    // must be nonzero. Distances start at 1, which leaves 0 free to mean that nothing was found.
    for (int32_t d = 1;; ++d) {
        const int r = row + rowStep * d;
        const int c = column + columnStep * d;
        if (r < 0 || r > height - 1 || c < 0 || c > width - 1) return 0;
        if (keepMask[r * width + c] != 0) return d;
    }
}

// The position reported is in mask coordinates, with row 0 at the bottom, and not in frame
// coordinates.
int notEnclosed(StartReport* report, int row, int column, ScanDirection direction) {
    if (report != nullptr) {
        report->failure = StartFailure::MaskNotEnclosed;
        report->maskRow = row;
        report->maskColumn = column;
        report->direction = direction;
    }
    return 1;
}

}  // namespace

int buildNeighbourSpans(const FilterInstance& instance, const int32_t* keepMask, NeighbourSpan* spans,
                        const FilterActivation& activation, StartReport* report) {
    const int width = instance.maskWidth;
    const int height = instance.maskHeight;
    const int32_t pitch = static_cast<int32_t>(activation.source->pitch);
    const int frameHeight = activation.source->height;

    // Edge pixels are left out because they lack a neighbour on at least one side. A rectangle
    // less than 3 pixels wide or high has no interior and succeeds without writing anything.
    for (int i = 1; i <= height - 2; ++i) {
        // Frame rows count from the bottom, as mask rows do, while logoY counts from the top. In a
        // 480-row frame with logoY 30 and a mask 50 high, mask row 1 is frame row 480 - 30 - 50 +
        // 1 = 401.
        const int32_t frameRow = frameHeight - instance.logoY - height + i;
        for (int j = 1; j <= width - 2; ++j) {
            if (keepMask[i * width + j] != 0) continue;
            const int32_t frameColumn = instance.logoX + j;
            NeighbourSpan& span = spans[static_cast<std::size_t>(i) * width + j];

            // Down means a lower row number, because rows are stored bottom-up; Up below adds to
            // the row instead.
            span.downDistance = distanceToKeep(keepMask, width, height, i, j, -1, 0);
            if (span.downDistance == 0) return notEnclosed(report, i, j, ScanDirection::Down);
            // Frame pixels take 4 bytes. With a pitch of 2560, frame row 401, frame column 100 and
            // a distance of 3, this is 398 * 2560 + 400 = 1019280.
            span.downOffset = (frameRow - span.downDistance) * pitch + frameColumn * 4;

            span.rightDistance = distanceToKeep(keepMask, width, height, i, j, 0, 1);
            if (span.rightDistance == 0) return notEnclosed(report, i, j, ScanDirection::Right);
            span.rightOffset = frameRow * pitch + (frameColumn + span.rightDistance) * 4;

            span.upDistance = distanceToKeep(keepMask, width, height, i, j, 1, 0);
            if (span.upDistance == 0) return notEnclosed(report, i, j, ScanDirection::Up);
            span.upOffset = (frameRow + span.upDistance) * pitch + frameColumn * 4;

            span.leftDistance = distanceToKeep(keepMask, width, height, i, j, 0, -1);
            if (span.leftDistance == 0) return notEnclosed(report, i, j, ScanDirection::Left);
            span.leftOffset = frameRow * pitch + (frameColumn - span.leftDistance) * 4;
        }
    }
    return 0;
}

}  // namespace vanisk

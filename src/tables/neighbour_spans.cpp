/*
 * Finds how far the nearest keep pixel lies in four directions from each masked pixel inside the
 * rectangle's border, then turns the distances into byte offsets in the source frame. The
 * distances of the whole mask are measured first; a second walk computes the offsets and stops at
 * the first pixel that has no keep pixel in some direction. A distance of 0 carries that finding
 * from the first step to the second.
 */
#include "tables/neighbour_spans.h"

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

int notEnclosed(StartReport* report, int row, int column, ScanDirection direction) {
    if (report != nullptr) {
        report->failure = StartFailure::MaskNotEnclosed;
        report->maskRow = row;
        report->maskColumn = column;
        report->direction = direction;
    }
    return 1;
}

// Masked pixels in the outermost rows and columns get no span and cannot fail the enclosure check,
// but keep pixels there still count as neighbours, because the sweeps run over the full row or
// column.
bool isInteriorMasked(const int32_t* keepMask, int width, int height, int i, int j) {
    return i >= 1 && i <= height - 2 && j >= 1 && j <= width - 2 && keepMask[i * width + j] == 0;
}

// The distances to the nearest keep pixel in each direction, found in one
// sweep per row and column rather than a scan per pixel; 0 where the
// rectangle's edge comes first.
void measureDistances(const int32_t* keepMask, int width, int height, NeighbourSpan* spans) {
    for (int j = 1; j <= width - 2; ++j) {
        // -1 means that the sweep has met no keep pixel yet. With a keep pixel in row 2 and masked
        // rows 3 and 4, this sweep stores downDistance 1 and 2. A real distance is at least 1,
        // which leaves 0 free to mean none.
        int lastKeep = -1;
        for (int i = 0; i < height; ++i) {
            if (keepMask[i * width + j] != 0) {
                lastKeep = i;
            } else if (isInteriorMasked(keepMask, width, height, i, j)) {
                spans[i * width + j].downDistance = lastKeep < 0 ? 0 : i - lastKeep;
            }
        }
        lastKeep = -1;
        for (int i = height - 1; i >= 0; --i) {
            if (keepMask[i * width + j] != 0) {
                lastKeep = i;
            } else if (isInteriorMasked(keepMask, width, height, i, j)) {
                spans[i * width + j].upDistance = lastKeep < 0 ? 0 : lastKeep - i;
            }
        }
    }
    for (int i = 1; i <= height - 2; ++i) {
        int lastKeep = -1;
        for (int j = 0; j < width; ++j) {
            if (keepMask[i * width + j] != 0) {
                lastKeep = j;
            } else if (isInteriorMasked(keepMask, width, height, i, j)) {
                spans[i * width + j].leftDistance = lastKeep < 0 ? 0 : j - lastKeep;
            }
        }
        lastKeep = -1;
        for (int j = width - 1; j >= 0; --j) {
            if (keepMask[i * width + j] != 0) {
                lastKeep = j;
            } else if (isInteriorMasked(keepMask, width, height, i, j)) {
                spans[i * width + j].rightDistance = lastKeep < 0 ? 0 : lastKeep - j;
            }
        }
    }
}

}  // namespace

int buildNeighbourSpans(const FilterInstance& instance, const int32_t* keepMask, NeighbourSpan* spans,
                        const FilterActivation& activation, StartReport* report) {
    const int width = instance.maskWidth;
    const int height = instance.maskHeight;
    const int32_t pitch = static_cast<int32_t>(activation.source->pitch);
    const int frameHeight = activation.source->height;
    measureDistances(keepMask, width, height, spans);

    // Visited in the scans' order, so the first unenclosed pixel and
    // direction reported are those a scan per pixel would meet first.
    for (int i = 1; i <= height - 2; ++i) {
        // Mask row i counted in frame rows: with a frame height of 480, logoY 20 and a mask height
        // of 50, mask row 1 is frame row 411.
        const int32_t frameRow = frameHeight - instance.logoY - height + i;
        for (int j = 1; j <= width - 2; ++j) {
            if (keepMask[i * width + j] != 0) continue;
            const int32_t frameColumn = instance.logoX + j;
            NeighbourSpan& span = spans[static_cast<std::size_t>(i) * width + j];
            if (span.downDistance == 0) return notEnclosed(report, i, j, ScanDirection::Down);
            // Down goes towards smaller row numbers, up towards larger ones. With frame row 411,
            // distance 2, a pitch of 2560 and frame column 101, the offset is 409 * 2560 + 404 =
            // 1047444. The offsets hold only for frames with this height and pitch.
            span.downOffset = (frameRow - span.downDistance) * pitch + frameColumn * 4;
            if (span.rightDistance == 0) return notEnclosed(report, i, j, ScanDirection::Right);
            span.rightOffset = frameRow * pitch + (frameColumn + span.rightDistance) * 4;
            if (span.upDistance == 0) return notEnclosed(report, i, j, ScanDirection::Up);
            span.upOffset = (frameRow + span.upDistance) * pitch + frameColumn * 4;
            if (span.leftDistance == 0) return notEnclosed(report, i, j, ScanDirection::Left);
            span.leftOffset = frameRow * pitch + (frameColumn - span.leftDistance) * 4;
        }
    }
    return 0;
}

}  // namespace vanisk

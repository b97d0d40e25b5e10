// Why a start failed. The start callback itself only returns 1; a host that
// wants to explain the failure asks for this report.
#pragma once

#include "bitmaps/bitmap_load_report.h"

namespace vanisk {

enum class StartFailure : int {
    None = 0,
    BitmapSet,            // the set did not load: see `bitmaps`
    RectangleOutside,     // the logo rectangle does not fit in the frame
    OutOfMemory,          // a table could not be allocated
    MaskNotEnclosed,      // an interior masked pixel has no keep pixel in one direction
};

enum class ScanDirection : int { Down = 0, Right, Up, Left };

struct StartReport {
    StartFailure failure;
    BitmapLoadReport bitmaps;
    int maskRow;              // the unenclosed pixel: stored mask row (0 = bottom of the rectangle)
    int maskColumn;           // and column (0 = left)
    ScanDirection direction;  // the direction in which no keep pixel was found
};

// "down", "right", "up" or "left".
const char* scanDirectionName(ScanDirection direction);

}  // namespace vanisk

// The interpolation passes' row loops over whole vectors of eight interior
// pixels, for AVX2. In the first and third passes a pixel's result depends
// only on pixels the pass does not write (keep pixels in the first, pixels
// known before the pass in the third), so the pixels of a row can be rebuilt
// side by side; the vertical second pass takes a row of columns at once. The
// caller's plain loop finishes the row from the column returned; the plain
// build of a row loop returns column 1 and leaves it the whole row.
#pragma once

#include <cstdint>

#include "filter/filter_instance.h"
#include "stages/kernels/vector_kernels.h"
#include "stages/logo_rectangle.h"

namespace vanisk {

// Whether the rectangle's geometry lets the row loops reach every partner
// by a 32-bit element index and divide exactly in single precision: a pitch
// of whole pixels, and distance sums below 2^15.
bool passRowsFit(const LogoRectangle& frame);

// Row m of the first pass: the masked pixels whose two keep partners in
// direction `vertical` agree within t1 are interpolated and marked 2.
struct FirstPassRow {
    uint8_t* frameBase;           // as the neighbour spans' offsets count
    Pixel32* pixels;              // the row's column 0
    const int32_t* keepMask;      // the row's column 0
    const NeighbourSpan* spans;   // the row's column 0
    int32_t* states;              // the row's column 0
    int32_t width;
    bool vertical;
    int32_t t1;
};

// Row m of the third pass, with the partners of the states the second pass
// left: `lastBelow` per column (the last known row below m, -1 when none;
// brought up to row m on return for the columns handled), `nextAbove` the
// row's nearest known rows above (height when none), and `lastLeft` the last
// known column left of the first column handled (-1 when none; on return,
// left of the column returned).
struct ThirdPassRow {
    Pixel32* origin;         // the rectangle's pixel (0, 0)
    int32_t pitchPixels;     // from one rectangle row to the next
    int32_t row;             // m
    int32_t width;
    int32_t height;
    const int32_t* states;   // the row's column 0
    int32_t* lastBelow;
    const int32_t* nextAbove;  // the row's column 0
    int32_t t3;
};

// Row m of the vertical second pass: as the third pass's rows, but
// `lastBelow` holds -2 for a column whose run of waiting pixels stays (a
// pixel of it did), and the pixels rebuilt are marked 3 and count as known.
struct SecondPassColumns {
    Pixel32* origin;  // the rectangle's pixel (0, 0)
    int32_t pitchPixels;
    int32_t row;
    int32_t width;
    int32_t height;
    int32_t* states;  // the row's column 0
    int32_t* lastBelow;
    const int32_t* nextAbove;  // the row's column 0
    int32_t t2;
};

struct PassKernels {
    // Each handles columns 1, 2, ... in whole vectors and returns the first
    // column left to the caller (only where passRowsFit holds).
    int32_t (*firstPassRow)(const FirstPassRow& row);
    int32_t (*secondPassColumns)(const SecondPassColumns& row);
    int32_t (*thirdPassRow)(const ThirdPassRow& row, int32_t& lastLeft);
    // The first column in [from, end) whose state is waiting (`waiting`) or
    // not (otherwise); `end` when none. The wide build steps eight states at
    // a time.
    int32_t (*firstStateFrom)(const int32_t* states, int32_t from, int32_t end, bool waiting);
};

// The plain build, which every processor runs, and the AVX2 build (only
// where the compiler builds one, VANISK_WIDE_KERNELS); kernel_tables.h picks.
extern const PassKernels kPlainPassKernels;
extern const PassKernels kWidePassKernels;

}  // namespace vanisk

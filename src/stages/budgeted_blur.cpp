#include "stages/budgeted_blur.h"

#include <cstddef>
#include <cstring>

#include "stages/pixel_channels.h"
#include "stages/kernels/vector_kernels.h"

namespace vanisk {

// Why the blur is shaped the way it is:
//
// - No snapshot copy. Iterations count down, so the cells averaged in
//   iteration k (budget >= k) include every cell averaged before. A cell
//   outside iteration k has therefore never changed. With both buffers loaded
//   alike, each iteration computes its cells from one buffer into the other
//   and the next iteration goes the other way; every cell an iteration skips
//   already holds the same value in both.
// - Only active stretches. Budgets are constant over long stretches of a row
//   (keep pixels against masked ones, feather rings against the inside), so
//   each call first splits every interior row into runs of one budget; an
//   iteration then visits only the runs that take part, joined into ranges.
//   Leading iterations that no budget reaches are skipped: they would change
//   nothing.
// - Channel planes. Each channel is averaged on its own, so the buffers hold
//   every row as three planes side by side (all red values of the row, then
//   green, then blue). A range of cells is then one loop per plane over
//   consecutive values whose neighbours sit 1 value (left, right) and
//   3 * width values (below, above) away, and loading and storing a row are
//   loops over consecutive pixels: the compiler turns all of them into
//   vector code doing the same unsigned arithmetic on every value. The
//   buffers are scratch, so their layout is the blur's own business.
// - A wavefront over the rows. Run iteration by iteration, every iteration
//   would stream both buffers through the cache. Instead the iterations
//   follow each other up the rectangle one row apart: at step t the d-th
//   iteration that counts handles row t - d, and the iterations of a step go
//   in order. When iteration d reaches row m, the iteration before it has
//   just finished row m + 1 and so rows m - 1 .. m + 1, which it reads; and
//   the buffer it writes holds, at row m, values that only the iteration
//   before it read, for rows up to m + 1, which it has done. A row is loaded
//   at the step before the first iteration reads it and stored right after
//   the last one wrote it; in between, the n iterations that count span
//   n + 2 rows. So the buffers are used as rings of that many row slots (row
//   m in slot m mod slots), which stay in the cache, and the result is that
//   of whole iterations done one after the other.

namespace {

static_assert(sizeof(FixedTriple) == 3 * sizeof(uint32_t), "a cell is three channel values with no padding");
constexpr std::ptrdiff_t kPlanes = 3;

// For every interior row, runEnds at the first column of each run of equal
// budgets holds the column just past that run. Returns the largest budget of
// the interior, at most `iterations` and at least 0: a budget above the count
// acts like the count, one of 0 or less is never averaged.
int32_t splitRowsIntoRuns(const int32_t* budgets, int32_t* runEnds, int32_t width, int32_t height,
                          int32_t iterations) {
    int32_t largest = 0;
    for (int32_t m = 1; m <= height - 2; ++m) {
        const int32_t* rowBudgets = budgets + static_cast<std::ptrdiff_t>(m) * width;
        int32_t* rowRunEnds = runEnds + static_cast<std::ptrdiff_t>(m) * width;
        int32_t j = 1;
        while (j <= width - 2) {
            const int32_t budget = rowBudgets[j];
            if (budget > largest) largest = budget;
            // Four at a time while all four match: runs are long.
            int32_t end = j + 1;
            while (end + 3 <= width - 2 && ((rowBudgets[end] ^ budget) | (rowBudgets[end + 1] ^ budget) |
                                            (rowBudgets[end + 2] ^ budget) | (rowBudgets[end + 3] ^ budget)) == 0) {
                end += 4;
            }
            while (end <= width - 2 && rowBudgets[end] == budget) ++end;
            rowRunEnds[j] = end;
            j = end;
        }
    }
    return largest < iterations ? largest : iterations;
}

using RangeAverager = void (*)(const uint32_t*, const uint32_t*, const uint32_t*, uint32_t*, std::ptrdiff_t,
                               std::ptrdiff_t);

struct BlurPlan {
    const LogoRectangle* frame;
    uint32_t* valuesA;  // workA and workB as rings of row slots
    uint32_t* valuesB;
    const int32_t* budgets;
    const int32_t* runEnds;
    int32_t width;
    int32_t slots;
    RangeAverager average;
};

// A slot holds one row: its red plane, followed by its green and its blue
// plane.
uint32_t* slotValues(const BlurPlan& plan, uint32_t* values, int32_t slot) {
    return values + kPlanes * plan.width * static_cast<std::ptrdiff_t>(slot);
}

int32_t previousSlot(const BlurPlan& plan, int32_t slot) { return slot == 0 ? plan.slots - 1 : slot - 1; }
int32_t nextSlot(const BlurPlan& plan, int32_t slot) { return slot == plan.slots - 1 ? 0 : slot + 1; }

// Row m of the rectangle into its slot of both buffers, each channel times
// 65536.
void loadRow(const BlurPlan& plan, int32_t m, int32_t slot) {
    const Pixel32* __restrict pixels = rectanglePixel(*plan.frame, m, 0);
    uint32_t* __restrict values = slotValues(plan, plan.valuesA, slot);
    const std::ptrdiff_t width = plan.width;
    for (std::ptrdiff_t j = 0; j < width; ++j) {
        const Channels c = splitPixel(pixels[j]);
        values[j] = static_cast<uint32_t>(c.red) << 16;
        values[width + j] = static_cast<uint32_t>(c.green) << 16;
        values[2 * width + j] = static_cast<uint32_t>(c.blue) << 16;
    }
    std::memcpy(slotValues(plan, plan.valuesB, slot), values,
                static_cast<std::size_t>(kPlanes * width) * sizeof(uint32_t));
}

// The integer parts of row m's interior back into the frame, top byte 0.
void storeRow(const BlurPlan& plan, uint32_t* values, int32_t m, int32_t slot) {
    Pixel32* __restrict pixels = rectanglePixel(*plan.frame, m, 0);
    const uint32_t* __restrict red = slotValues(plan, values, slot);
    const std::ptrdiff_t width = plan.width;
    for (std::ptrdiff_t j = 1; j <= width - 2; ++j) {
        pixels[j] = composePixel(static_cast<int32_t>(red[j] >> 16), static_cast<int32_t>(red[width + j] >> 16),
                                 static_cast<int32_t>(red[2 * width + j] >> 16));
    }
}

// Averages the values [first, end) of one plane into `to`, from the plane's
// own values (left and right) and those of the rows below and above. Four
// values of at most 255 * 65536 sum below 2^26: no overflow.
void averageRange(const uint32_t* below, const uint32_t* same, const uint32_t* above, uint32_t* __restrict to,
                  std::ptrdiff_t first, std::ptrdiff_t end) {
    for (std::ptrdiff_t i = first; i < end; ++i) to[i] = (same[i - 1] + same[i + 1] + below[i] + above[i]) >> 2;
}

#if VANISK_WIDE_KERNELS
// The same loop, built for AVX2: eight values per vector instead of four.
VANISK_WIDE_TARGET void averageRangeWide(const uint32_t* below, const uint32_t* same,
                                                      const uint32_t* above, uint32_t* __restrict to,
                                                      std::ptrdiff_t first, std::ptrdiff_t end) {
    for (std::ptrdiff_t i = first; i < end; ++i) to[i] = (same[i - 1] + same[i + 1] + below[i] + above[i]) >> 2;
}
#endif

// Row m (in `slot`) of iteration k: every cell whose budget is at least k is
// computed from `from` into `to`. With k between 1 and the count, that is
// the cell's clamped budget being at least k.
void averageActiveCellsOfRow(const BlurPlan& plan, uint32_t* from, uint32_t* to, int32_t m, int32_t slot,
                             int32_t k) {
    const int32_t width = plan.width;
    const int32_t* budgets = plan.budgets + static_cast<std::ptrdiff_t>(m) * width;
    const int32_t* runEnds = plan.runEnds + static_cast<std::ptrdiff_t>(m) * width;
    const uint32_t* below = slotValues(plan, from, previousSlot(plan, slot));
    const uint32_t* same = slotValues(plan, from, slot);
    const uint32_t* above = slotValues(plan, from, nextSlot(plan, slot));
    uint32_t* target = slotValues(plan, to, slot);
    int32_t j = 1;
    while (j <= width - 2) {
        if (budgets[j] < k) {
            j = runEnds[j];
            continue;
        }
        const int32_t first = j;
        while (j <= width - 2 && budgets[j] >= k) j = runEnds[j];
        for (std::ptrdiff_t plane = 0; plane < kPlanes * width; plane += width) {
            plan.average(below + plane, same + plane, above + plane, target + plane, first, j);
        }
    }
}

// Without an iteration that counts, every interior pixel comes out as it
// went in, top byte 0.
void clearTopBytes(const LogoRectangle& frame) {
    for (int32_t m = 1; m <= frame.height - 2; ++m) {
        Pixel32* pixels = rectanglePixel(frame, m, 0);
        for (int32_t j = 1; j <= frame.width - 2; ++j) pixels[j] = composePixel(splitPixel(pixels[j]));
    }
}

}  // namespace

void budgetedBlur(const LogoRectangle& frame, FixedTriple* workA, FixedTriple* workB, int32_t* runEnds,
                  const int32_t* budgets, int32_t iterations, KernelWidth kernel) {
    const int32_t width = frame.width;
    const int32_t height = frame.height;
    // The iterations above the largest budget average nothing.
    const int32_t active = iterations > 0 ? splitRowsIntoRuns(budgets, runEnds, width, height, iterations) : 0;
    if (active == 0) {
        clearTopBytes(frame);
        return;
    }

    // active + 2 rows are in use at a time (at least 3, as there is an
    // interior); the buffers hold all rows.
    const int64_t ringRows = int64_t{active} + 2;
    const auto slots = static_cast<int32_t>(ringRows < height ? ringRows : height);
    BlurPlan plan{&frame, reinterpret_cast<uint32_t*>(workA), reinterpret_cast<uint32_t*>(workB),
                  budgets, runEnds, width, slots, averageRange};
#if VANISK_WIDE_KERNELS
    if (kernel == KernelWidth::Wide) plan.average = averageRangeWide;
#else
    (void)kernel;
#endif

    // Row m + 1 is loaded at step m, before the first iteration reads it.
    loadRow(plan, 0, 0);
    loadRow(plan, 1, 1);
    const int32_t lastRow = height - 2;
    const int64_t lastStep = lastRow + int64_t{active} - 1;
    int32_t stepSlot = 1;  // the slot of row `step`
    for (int64_t step = 1; step <= lastStep; ++step) {
        if (step + 1 < height) loadRow(plan, static_cast<int32_t>(step + 1), nextSlot(plan, stepSlot));
        // Iteration d that counts (reading workB when d is even) handles row
        // step - d, where that is an interior row; in order of d.
        const int64_t firstD = step > lastRow ? step - lastRow : 0;
        const int64_t lastD = step - 1 < active - 1 ? step - 1 : active - 1;
        int32_t slot = static_cast<int32_t>((step - firstD) % slots);
        for (int64_t d = firstD; d <= lastD; ++d) {
            const bool fromB = d % 2 == 0;
            const auto m = static_cast<int32_t>(step - d);
            uint32_t* const written = fromB ? plan.valuesA : plan.valuesB;
            averageActiveCellsOfRow(plan, fromB ? plan.valuesB : plan.valuesA, written, m, slot,
                                    static_cast<int32_t>(active - d));
            // After the last iteration the row is done.
            if (d == active - 1) storeRow(plan, written, m, slot);
            slot = previousSlot(plan, slot);
        }
        stepSlot = nextSlot(plan, stepSlot);
    }
}

}  // namespace vanisk

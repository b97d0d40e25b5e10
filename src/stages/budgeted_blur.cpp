#include "stages/budgeted_blur.h"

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
//   the map is first split into runs of one budget per interior row, kept
//   as a short list per row that an iteration reads in order: it visits only
//   the runs that take part, joined into ranges. Leading iterations that no
//   budget reaches are skipped: they would change nothing. Maps that do not
//   change from frame to frame are split once, at start.
// - Channel planes. Each channel is averaged on its own, so the buffers hold
//   every row as three planes side by side (all red values of the row, then
//   green, then blue). A range of cells is then one loop per plane over
//   consecutive values whose neighbours sit 1 value (left, right) and
//   3 * width values (below, above) away, and loading and storing a row are
//   loops over consecutive pixels: the compiler turns all of them into
//   vector code doing the same unsigned arithmetic on every value. The three
//   planes share one walk of the row's runs. The buffers are scratch, so
//   their layout is the blur's own business.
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

// The table: [0] the largest clamped budget, [1 .. 4] the box of the cells
// with a budget (first and last row, first and last column), [5 .. height +
// 5] where each row's runs start (in runs, from the table's run area), then
// the runs as (end column, clamped budget) pairs. Rows 0 and height - 1 have
// none. A row's first run starts at column 1, each next one where the last
// ended.
constexpr std::size_t kBoxAt = 1;
constexpr std::size_t kRowStartsAt = 5;

std::size_t runAreaAt(int32_t height) { return kRowStartsAt + static_cast<std::size_t>(height) + 1; }

int32_t clampBudget(int32_t budget, int32_t iterations) {
    if (budget <= 0) return 0;
    return budget > iterations ? iterations : budget;
}

}  // namespace

std::size_t blurRunTableSize(int32_t width, int32_t height) {
    const std::size_t interiorWidth = width > 2 ? static_cast<std::size_t>(width) - 2 : 0;
    return runAreaAt(height) + 2 * interiorWidth * static_cast<std::size_t>(height);
}

void splitBlurBudgets(const int32_t* budgets, int32_t width, int32_t height, int32_t iterations, int32_t* table) {
    const int32_t count = iterations > 0 ? iterations : 0;
    int32_t* rowStarts = table + kRowStartsAt;
    int32_t* runs = table + runAreaAt(height);
    int32_t largest = 0;
    int32_t next = 0;
    int32_t box[4] = {height, -1, width, -1};
    for (int32_t m = 0; m < height; ++m) {
        rowStarts[m] = next;
        if (m == 0 || m == height - 1) continue;
        const int32_t* rowBudgets = budgets + static_cast<std::ptrdiff_t>(m) * width;
        int32_t j = 1;
        while (j <= width - 2) {
            // Runs of one stored budget, four at a time while all four
            // match: runs are long. Two runs next to each other may clamp
            // alike; the walk joins them.
            const int32_t stored = rowBudgets[j];
            int32_t end = j + 1;
            while (end + 3 <= width - 2 && ((rowBudgets[end] ^ stored) | (rowBudgets[end + 1] ^ stored) |
                                            (rowBudgets[end + 2] ^ stored) | (rowBudgets[end + 3] ^ stored)) == 0) {
                end += 4;
            }
            while (end <= width - 2 && rowBudgets[end] == stored) ++end;
            const int32_t budget = clampBudget(stored, count);
            if (budget > largest) largest = budget;
            if (budget > 0) {
                if (m < box[0]) box[0] = m;
                box[1] = m;
                if (j < box[2]) box[2] = j;
                if (end - 1 > box[3]) box[3] = end - 1;
            }
            runs[2 * next] = end;
            runs[2 * next + 1] = budget;
            ++next;
            j = end;
        }
    }
    rowStarts[height] = next;
    table[0] = largest;
    for (int corner = 0; corner < 4; ++corner) table[kBoxAt + static_cast<std::size_t>(corner)] = box[corner];
}

namespace {

using RowAverager = void (*)(const int32_t* runs, int32_t runCount, int32_t k, std::ptrdiff_t planeStride,
                             const uint32_t* below, const uint32_t* same, const uint32_t* above, uint32_t* to);

constexpr std::ptrdiff_t kPlanes = 3;

struct BlurPlan {
    const LogoRectangle* frame;
    uint32_t* valuesA;  // workA and workB as rings of row slots: red, green, blue planes of the row
    uint32_t* valuesB;
    const int32_t* rowStarts;
    const int32_t* runs;
    int32_t width;
    int32_t slots;
    RowAverager average;
    // The rows and columns the blur works on: the box of the cells with a
    // budget and the cells around it, which they read. Row r of the plan is
    // rectangle row firstRow + r.
    int32_t firstRow;
    int32_t rows;
    int32_t loadFirst;  // columns loaded: [loadFirst, loadEnd)
    int32_t loadEnd;
    int32_t storeFirst;  // columns stored: [storeFirst, storeEnd)
    int32_t storeEnd;
};

uint32_t* slotValues(const BlurPlan& plan, uint32_t* values, int32_t slot) {
    return values + kPlanes * static_cast<std::ptrdiff_t>(plan.width) * slot;
}

int32_t previousSlot(const BlurPlan& plan, int32_t slot) { return slot == 0 ? plan.slots - 1 : slot - 1; }
int32_t nextSlot(const BlurPlan& plan, int32_t slot) { return slot == plan.slots - 1 ? 0 : slot + 1; }

// Row r of the plan into its slot of both buffers, each channel times
// 65536.
void loadRow(const BlurPlan& plan, int32_t r, int32_t slot) {
    const Pixel32* __restrict pixels = rectanglePixel(*plan.frame, plan.firstRow + r, 0);
    uint32_t* __restrict values = slotValues(plan, plan.valuesA, slot);
    uint32_t* __restrict copy = slotValues(plan, plan.valuesB, slot);
    // Bounds in locals: the stores are 32-bit, and the compiler would read
    // the plan's fields again after every one.
    const std::ptrdiff_t width = plan.width;
    const std::ptrdiff_t first = plan.loadFirst;
    const std::ptrdiff_t end = plan.loadEnd;
    for (std::ptrdiff_t j = first; j < end; ++j) {
        const Pixel32 pixel = pixels[j];
        values[j] = (pixel >> 16 & 0xffu) << 16;
        values[width + j] = (pixel >> 8 & 0xffu) << 16;
        values[2 * width + j] = (pixel & 0xffu) << 16;
    }
    const auto bytes = static_cast<std::size_t>(end - first) * sizeof(uint32_t);
    for (std::ptrdiff_t plane = 0; plane < kPlanes * width; plane += width) {
        std::memcpy(copy + plane + first, values + plane + first, bytes);
    }
}

// The integer parts of the stored columns of row r back into the frame, top
// byte 0.
void storeRow(const BlurPlan& plan, uint32_t* values, int32_t r, int32_t slot) {
    Pixel32* __restrict pixels = rectanglePixel(*plan.frame, plan.firstRow + r, 0);
    const uint32_t* __restrict red = slotValues(plan, values, slot);
    const std::ptrdiff_t width = plan.width;
    const std::ptrdiff_t end = plan.storeEnd;
    for (std::ptrdiff_t j = plan.storeFirst; j < end; ++j) {
        pixels[j] = (red[j] >> 16) << 16 | (red[width + j] >> 16) << 8 | red[2 * width + j] >> 16;
    }
}

// Averages the values [first, end) of one plane into `to`, from the plane's
// own values (left and right) and those of the rows below and above. Four
// values of at most 255 * 65536 sum below 2^26: no overflow.
inline __attribute__((always_inline)) void averageRange(const uint32_t* below, const uint32_t* same,
                                                        const uint32_t* above, uint32_t* __restrict to,
                                                        std::ptrdiff_t first, std::ptrdiff_t end) {
    for (std::ptrdiff_t i = first; i < end; ++i) to[i] = (same[i - 1] + same[i + 1] + below[i] + above[i]) >> 2;
}

// One row of iteration k: every run whose budget is at least k, neighbouring
// runs joined into one range, in each of the three planes. Inlined into a
// plain and a wide build.
inline __attribute__((always_inline)) void averageRowBody(const int32_t* runs, int32_t runCount, int32_t k,
                                                          std::ptrdiff_t planeStride, const uint32_t* below,
                                                          const uint32_t* same, const uint32_t* above, uint32_t* to) {
    int32_t j = 1;
    int32_t r = 0;
    while (r < runCount) {
        if (runs[2 * r + 1] < k) {
            j = runs[2 * r];
            ++r;
            continue;
        }
        const int32_t first = j;
        while (r < runCount && runs[2 * r + 1] >= k) {
            j = runs[2 * r];
            ++r;
        }
        for (std::ptrdiff_t plane = 0; plane < kPlanes * planeStride; plane += planeStride) {
            averageRange(below + plane, same + plane, above + plane, to + plane, first, j);
        }
    }
}

void averageRow(const int32_t* runs, int32_t runCount, int32_t k, std::ptrdiff_t planeStride, const uint32_t* below,
                const uint32_t* same, const uint32_t* above, uint32_t* to) {
    averageRowBody(runs, runCount, k, planeStride, below, same, above, to);
}

#if VANISK_WIDE_KERNELS
// The same loop, built for AVX2: eight values per vector instead of four.
VANISK_WIDE_TARGET void averageRowWide(const int32_t* runs, int32_t runCount, int32_t k, std::ptrdiff_t planeStride,
                                       const uint32_t* below, const uint32_t* same, const uint32_t* above,
                                       uint32_t* to) {
    averageRowBody(runs, runCount, k, planeStride, below, same, above, to);
}
#endif

// Row m (in `slot`) of iteration k, from `from` into `to`.
void averageActiveCellsOfRow(const BlurPlan& plan, uint32_t* from, uint32_t* to, int32_t r, int32_t slot,
                             int32_t k) {
    const int32_t m = plan.firstRow + r;
    const int32_t start = plan.rowStarts[m];
    plan.average(plan.runs + 2 * static_cast<std::ptrdiff_t>(start), plan.rowStarts[m + 1] - start, k, plan.width,
                 slotValues(plan, from, previousSlot(plan, slot)), slotValues(plan, from, slot),
                 slotValues(plan, from, nextSlot(plan, slot)), slotValues(plan, to, slot));
}

// Without an iteration that counts, every interior pixel comes out as it
// went in, top byte 0.
void clearTopBytes(const LogoRectangle& frame) {
    for (int32_t m = 1; m <= frame.height - 2; ++m) {
        Pixel32* pixels = rectanglePixel(frame, m, 0);
        for (int32_t j = 1; j <= frame.width - 2; ++j) pixels[j] &= 0x00ffffffu;
    }
}

// The same for the interior outside rows [firstRow, lastRow] x columns
// [firstColumn, lastColumn].
void clearTopBytesOutside(const LogoRectangle& frame, int32_t firstRow, int32_t lastRow, int32_t firstColumn,
                          int32_t lastColumn) {
    for (int32_t m = 1; m <= frame.height - 2; ++m) {
        Pixel32* pixels = rectanglePixel(frame, m, 0);
        const bool inside = m >= firstRow && m <= lastRow;
        const int32_t leftEnd = inside ? firstColumn : frame.width - 1;
        for (int32_t j = 1; j < leftEnd; ++j) pixels[j] &= 0x00ffffffu;
        if (!inside) continue;
        for (int32_t j = lastColumn + 1; j <= frame.width - 2; ++j) pixels[j] &= 0x00ffffffu;
    }
}

// The wavefront over the rows.
void blurChannel(const BlurPlan& plan, int32_t active) {
    const int32_t height = plan.rows;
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
        int32_t slot = static_cast<int32_t>((step - firstD) % plan.slots);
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

}  // namespace

void blurByRuns(const LogoRectangle& frame, FixedTriple* workA, FixedTriple* workB, const int32_t* table,
                KernelWidth kernel) {
    const int32_t active = table[0];
    if (active == 0) {
        clearTopBytes(frame);
        return;
    }
    // Only the box of the cells with a budget changes: the blur loads it
    // with the cells around it and stores it; the rest of the interior only
    // loses its top byte.
    const int32_t firstRow = table[kBoxAt];
    const int32_t lastRow = table[kBoxAt + 1];
    const int32_t firstColumn = table[kBoxAt + 2];
    const int32_t lastColumn = table[kBoxAt + 3];
    clearTopBytesOutside(frame, firstRow, lastRow, firstColumn, lastColumn);
    const int32_t rows = lastRow - firstRow + 3;
    // active + 2 rows are in use at a time (at least 3, as there is an
    // interior); the buffers hold all rows.
    const int64_t ringRows = int64_t{active} + 2;
    BlurPlan plan{&frame,
                  reinterpret_cast<uint32_t*>(workA),
                  reinterpret_cast<uint32_t*>(workB),
                  table + kRowStartsAt,
                  table + runAreaAt(frame.height),
                  frame.width,
                  static_cast<int32_t>(ringRows < rows ? ringRows : rows),
                  averageRow,
                  firstRow - 1,
                  rows,
                  firstColumn - 1,
                  lastColumn + 2,
                  firstColumn,
                  lastColumn + 1};
#if VANISK_WIDE_KERNELS
    if (kernel == KernelWidth::Wide) plan.average = averageRowWide;
#else
    (void)kernel;
#endif
    blurChannel(plan, active);
}

void budgetedBlur(const LogoRectangle& frame, FixedTriple* workA, FixedTriple* workB, int32_t* runTable,
                  const int32_t* budgets, int32_t iterations, KernelWidth kernel) {
    splitBlurBudgets(budgets, frame.width, frame.height, iterations, runTable);
    blurByRuns(frame, workA, workB, runTable, kernel);
}

}  // namespace vanisk

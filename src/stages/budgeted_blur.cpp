#include "stages/budgeted_blur.h"

#include <cstring>

#include "stages/pixel_channels.h"
#include "stages/kernels/blur_kernels.h"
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
//   as a short list per row. Where the runs that reach an iteration form one
//   range (as they do in every row of the feather and fill maps), the split
//   notes that range for the row and iteration, and the iteration takes it
//   as it is; otherwise it walks the row's runs, joining neighbours into
//   ranges. Leading iterations that no budget reaches are skipped: they
//   would change nothing. Maps that do not change from frame to frame are
//   split once, at start.
// - Channel planes. Each channel is averaged on its own, so the buffers hold
//   every row as three planes side by side (all red values of the row, then
//   green, then blue). A range of cells is then one loop per plane over
//   consecutive values whose neighbours sit 1 value (left, right) and one
//   slot (below, above) away; the three planes share one lookup of the
//   row's range. The loop is written for whole vectors (kernels/
//   blur_kernels.cpp), and the wide one for the grid of aligned vectors, so
//   each plane starts on a 32-byte boundary and its stride is rounded up to
//   whole vectors. The buffers are scratch, so their layout is the blur's
//   own business.
// - Apart in the page. The second buffer's values start half a page away
//   from the first's (modulo 4 KB): a load that matches an earlier store to
//   the other buffer in its low 12 address bits would otherwise wait for it,
//   and an iteration reads one buffer at the very offsets it writes the
//   other.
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
// ended. After the runs, each row's largest budget and where its ranges
// start (in the range area, height + 1 entries), then the ranges: per row
// and iteration k (1 .. that budget) the range its runs of budget k or more
// form, as (first, end) columns, or a first of kWalkRuns where they form
// more than one range. The ranges of the rows lie back to back, so that
// the few a frame reads stay together in the cache.
constexpr std::size_t kBoxAt = 1;
constexpr std::size_t kRowStartsAt = 5;
constexpr int32_t kWalkRuns = -1;

std::size_t runAreaAt(int32_t height) { return kRowStartsAt + static_cast<std::size_t>(height) + 1; }

std::size_t interiorWidthOf(int32_t width) { return width > 2 ? static_cast<std::size_t>(width) - 2 : 0; }

std::size_t rowLargestAt(int32_t width, int32_t height) {
    return runAreaAt(height) + 2 * interiorWidthOf(width) * static_cast<std::size_t>(height);
}

std::size_t rangeStartsAt(int32_t width, int32_t height) {
    return rowLargestAt(width, height) + static_cast<std::size_t>(height);
}

std::size_t rangeAreaAt(int32_t width, int32_t height) {
    return rangeStartsAt(width, height) + static_cast<std::size_t>(height) + 1;
}

int32_t clampBudget(int32_t budget, int32_t iterations) {
    if (budget <= 0) return 0;
    return budget > iterations ? iterations : budget;
}

// The range of every iteration of one row from its runs: the runs of budget k
// or more (the first and last such run, and how many there are) are one range
// when no run between them falls short. Linear in runs and budgets, as a
// split can happen every frame.
void noteRowRanges(const int32_t* runs, int32_t runCount, int32_t rowLargest, int32_t* ranges) {
    int32_t firstRun[kMostBlurIterations + 1];
    int32_t lastRun[kMostBlurIterations + 1];
    int32_t reaching[kMostBlurIterations + 2] = {};
    for (int32_t r = 0; r < runCount; ++r) ++reaching[runs[2 * r + 1]];
    for (int32_t k = rowLargest - 1; k >= 1; --k) reaching[k] += reaching[k + 1];
    int32_t highest = 0;
    for (int32_t r = 0; r < runCount; ++r) {
        for (; highest < runs[2 * r + 1]; ++highest) firstRun[highest + 1] = r;
    }
    highest = 0;
    for (int32_t r = runCount - 1; r >= 0; --r) {
        for (; highest < runs[2 * r + 1]; ++highest) lastRun[highest + 1] = r;
    }
    for (int32_t k = 1; k <= rowLargest; ++k) {
        int32_t* range = ranges + 2 * (k - 1);
        if (lastRun[k] - firstRun[k] + 1 != reaching[k]) {
            range[0] = kWalkRuns;
            range[1] = 0;
            continue;
        }
        range[0] = firstRun[k] == 0 ? 1 : runs[2 * (firstRun[k] - 1)];
        range[1] = runs[2 * lastRun[k]];
    }
}

constexpr std::ptrdiff_t kPlanes = 3;
constexpr std::uintptr_t kVectorBytes = kBlurPlaneLanes * sizeof(uint32_t);
constexpr std::uintptr_t kPageBytes = 4096;

std::ptrdiff_t paddedPlaneStride(int32_t columns) {
    return (std::ptrdiff_t{columns} + kBlurPlaneLanes - 1) / kBlurPlaneLanes * kBlurPlaneLanes;
}

// Room around the planes: one readable value before the first and after the
// last, up to a vector to reach a 32-byte boundary, and up to a page to set
// the second buffer apart from the first.
constexpr std::size_t kSlackValues = 1 + kBlurPlaneLanes + kPageBytes / sizeof(uint32_t) + 1;

// The first 32-byte boundary in `buffer` after one value.
std::uintptr_t alignedStart(FixedTriple* buffer) {
    const auto start = reinterpret_cast<std::uintptr_t>(buffer) + sizeof(uint32_t);
    return (start + kVectorBytes - 1) & ~(kVectorBytes - 1);
}

// The planes of the second buffer: aligned, half a page from `first`'s
// (modulo the page).
uint32_t* valuesApartFrom(FixedTriple* buffer, const uint32_t* first) {
    const std::uintptr_t aligned = alignedStart(buffer);
    const std::uintptr_t wanted = (reinterpret_cast<std::uintptr_t>(first) + kPageBytes / 2) % kPageBytes;
    return reinterpret_cast<uint32_t*>(aligned + (wanted - aligned % kPageBytes + kPageBytes) % kPageBytes);
}

}  // namespace

std::size_t blurWorkCells(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 1;
    const std::size_t values =
        static_cast<std::size_t>(kPlanes * paddedPlaneStride(width)) * static_cast<std::size_t>(height) + kSlackValues;
    return (values + kPlanes - 1) / kPlanes;
}

std::size_t blurRunTableSize(int32_t width, int32_t height) {
    return rangeAreaAt(width, height) + static_cast<std::size_t>(height > 2 ? height - 2 : 0) * 2 * kMostBlurIterations;
}

void splitBlurBudgets(const int32_t* budgets, int32_t width, int32_t height, int32_t iterations, int32_t* table) {
    const int32_t count = iterations > 0 ? iterations : 0;
    int32_t* rowStarts = table + kRowStartsAt;
    int32_t* runs = table + runAreaAt(height);
    int32_t largest = 0;
    int32_t next = 0;
    int32_t box[4] = {height, -1, width, -1};
    int32_t* rowLargest = table + rowLargestAt(width, height);
    int32_t* rangeStarts = table + rangeStartsAt(width, height);
    int32_t* const ranges = table + rangeAreaAt(width, height);
    int32_t nextRange = 0;
    for (int32_t m = 0; m < height; ++m) {
        rowStarts[m] = next;
        rowLargest[m] = 0;
        rangeStarts[m] = nextRange;
        if (m == 0 || m == height - 1) continue;
        int32_t largestOfRow = 0;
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
            if (budget > largestOfRow) largestOfRow = budget;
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
        if (largestOfRow > largest) largest = largestOfRow;
        rowLargest[m] = largestOfRow;
        noteRowRanges(runs + 2 * static_cast<std::ptrdiff_t>(rowStarts[m]), next - rowStarts[m], largestOfRow,
                      ranges + 2 * static_cast<std::ptrdiff_t>(nextRange));
        nextRange += largestOfRow;
    }
    rowStarts[height] = next;
    rangeStarts[height] = nextRange;
    table[0] = largest;
    for (int corner = 0; corner < 4; ++corner) table[kBoxAt + static_cast<std::size_t>(corner)] = box[corner];
}

namespace {

// A frame pixel's channels, red first, as bit offsets.
constexpr int kChannelShifts[3] = {16, 8, 0};

struct BlurPlan {
    const LogoRectangle* frame;
    uint32_t* valuesA;  // workA and workB as rings of row slots: red, green, blue planes of the row
    uint32_t* valuesB;
    const int32_t* rowStarts;
    const int32_t* runs;
    const int32_t* rowLargest;
    const int32_t* rangeStarts;
    const int32_t* ranges;
    int32_t slots;
    BlurKernels kernels;
    // The rows and columns the blur works on: the box of the cells with a
    // budget and the cells around it, which they read. Row r of the plan is
    // rectangle row firstRow + r; a plane of a slot holds columns
    // [loadFirst, loadEnd).
    int32_t firstRow;
    int32_t rows;
    int32_t loadFirst;  // columns loaded: [loadFirst, loadEnd)
    int32_t loadEnd;
    int32_t storeFirst;  // columns stored: [storeFirst, storeEnd)
    int32_t storeEnd;
    std::ptrdiff_t planeStride;  // values from one plane of a slot to the next: the columns loaded
};

// Cell j of a slot's red plane is column loadFirst + j; green and blue follow.
uint32_t* slotValues(const BlurPlan& plan, uint32_t* values, int32_t slot) {
    return values + kPlanes * plan.planeStride * slot;
}

int32_t previousSlot(const BlurPlan& plan, int32_t slot) { return slot == 0 ? plan.slots - 1 : slot - 1; }
int32_t nextSlot(const BlurPlan& plan, int32_t slot) { return slot == plan.slots - 1 ? 0 : slot + 1; }

// Row r into its slot of both buffers, each channel times 65536.
void loadRow(const BlurPlan& plan, int32_t r, int32_t slot) {
    const Pixel32* pixels = rectanglePixel(*plan.frame, plan.firstRow + r, plan.loadFirst);
    uint32_t* values = slotValues(plan, plan.valuesA, slot);
    uint32_t* copy = slotValues(plan, plan.valuesB, slot);
    for (std::ptrdiff_t plane = 0; plane < kPlanes; ++plane) {
        plan.kernels.load(pixels, plan.loadEnd - plan.loadFirst, kChannelShifts[plane], values + plane * plan.planeStride,
                          copy + plane * plan.planeStride);
    }
}

// The integer parts of the stored columns of row r back into the frame, top
// byte 0.
void storeRow(const BlurPlan& plan, uint32_t* values, int32_t r, int32_t slot) {
    const uint32_t* red = slotValues(plan, values, slot) + (plan.storeFirst - plan.loadFirst);
    plan.kernels.store(red, red + plan.planeStride, red + 2 * plan.planeStride, plan.storeEnd - plan.storeFirst,
                       rectanglePixel(*plan.frame, plan.firstRow + r, plan.storeFirst));
}

// Row m (in `slot`) of iteration k, from `from` into `to`, in each of the
// three planes.
void averageActiveCellsOfRow(const BlurPlan& plan, uint32_t* from, uint32_t* to, int32_t r, int32_t slot,
                             int32_t k) {
    const int32_t m = plan.firstRow + r;
    if (k > plan.rowLargest[m]) return;
    const uint32_t* below = slotValues(plan, from, previousSlot(plan, slot));
    const uint32_t* same = slotValues(plan, from, slot);
    const uint32_t* above = slotValues(plan, from, nextSlot(plan, slot));
    uint32_t* written = slotValues(plan, to, slot);
    const std::ptrdiff_t stride = plan.planeStride;
    const int32_t* range = plan.ranges + 2 * (static_cast<std::ptrdiff_t>(plan.rangeStarts[m]) + k - 1);
    if (range[0] != kWalkRuns) {
        const std::ptrdiff_t first = range[0] - plan.loadFirst;
        const std::ptrdiff_t end = range[1] - plan.loadFirst;
        for (std::ptrdiff_t plane = 0; plane < kPlanes * stride; plane += stride) {
            plan.kernels.range(below + plane, same + plane, above + plane, written + plane, first, end);
        }
        return;
    }
    const int32_t start = plan.rowStarts[m];
    plan.kernels.row(plan.runs + 2 * static_cast<std::ptrdiff_t>(start), plan.rowStarts[m + 1] - start, k,
                     plan.loadFirst, stride, below, same, above, written);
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
                const BlurKernels& kernels) {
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
    const int32_t slots = static_cast<int32_t>(ringRows < rows ? ringRows : rows);
    uint32_t* const valuesA = reinterpret_cast<uint32_t*>(alignedStart(workA));
    uint32_t* const valuesB = valuesApartFrom(workB, valuesA);
    const BlurPlan plan{&frame,
                        valuesA,
                        valuesB,
                        table + kRowStartsAt,
                        table + runAreaAt(frame.height),
                        table + rowLargestAt(frame.width, frame.height),
                        table + rangeStartsAt(frame.width, frame.height),
                        table + rangeAreaAt(frame.width, frame.height),
                        slots,
                        kernels,
                        firstRow - 1,
                        rows,
                        firstColumn - 1,
                        lastColumn + 2,
                        firstColumn,
                        lastColumn + 1,
                        paddedPlaneStride(lastColumn - firstColumn + 3)};
    blurChannel(plan, active);
}

void budgetedBlur(const LogoRectangle& frame, FixedTriple* workA, FixedTriple* workB, int32_t* runTable,
                  const int32_t* budgets, int32_t iterations, const BlurKernels& kernels) {
    splitBlurBudgets(budgets, frame.width, frame.height, iterations, runTable);
    blurByRuns(frame, workA, workB, runTable, kernels);
}

}  // namespace vanisk

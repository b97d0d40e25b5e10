#include "processing/budgeted_blur.h"

#include <cstddef>

#include "processing/pixel_channels.h"

namespace vanisk {

// Why the blur is shaped the way it is:
//
// - No snapshot copy. Iterations count down, so the cells averaged in
//   iteration k (budget >= k) include every cell averaged before. A cell
//   outside iteration k has therefore never changed. With both buffers loaded
//   alike, each iteration computes its cells from the current buffer into the
//   other one and the two swap roles; every cell it skips already holds the
//   same value in both.
// - Only active stretches. Budgets are constant over long stretches of a row
//   (keep pixels against masked ones, feather rings against the inside), so
//   each call first splits every interior row into runs of one effective
//   budget; an iteration then visits only the runs that take part, joined
//   into ranges.
// - One flat loop per range. A cell's three channels lie side by side and
//   each is averaged on its own, so over a range of cells the work is one
//   loop over consecutive channel values whose neighbours sit 3 values
//   (left, right) and 3 * width values (below, above) away. The compiler turns
//   that loop into vector code; the arithmetic is the same unsigned sum and
//   shift on every value.

namespace {

static_assert(sizeof(FixedTriple) == 3 * sizeof(uint32_t), "a cell is three channel values with no padding");
constexpr std::ptrdiff_t kChannelsPerCell = 3;

uint32_t* channelValues(FixedTriple* cells) { return reinterpret_cast<uint32_t*>(cells); }

// A budget above the count acts like the count, one of 0 or less like 0;
// clamping lets equal behaviour share a run.
int32_t effectiveBudget(int32_t budget, int32_t iterations) {
    if (budget <= 0) return 0;
    return budget < iterations ? budget : iterations;
}

// For every interior row, runEnds at the first column of each run of equal
// effective budget holds the column just past that run.
void splitRowsIntoRuns(const int32_t* budgets, int32_t* runEnds, int32_t width, int32_t height, int32_t iterations) {
    for (int32_t m = 1; m <= height - 2; ++m) {
        const int32_t* rowBudgets = budgets + static_cast<std::ptrdiff_t>(m) * width;
        int32_t* rowRunEnds = runEnds + static_cast<std::ptrdiff_t>(m) * width;
        int32_t j = 1;
        while (j <= width - 2) {
            const int32_t budget = effectiveBudget(rowBudgets[j], iterations);
            int32_t end = j + 1;
            while (end <= width - 2 && effectiveBudget(rowBudgets[end], iterations) == budget) ++end;
            rowRunEnds[j] = end;
            j = end;
        }
    }
}

// Averages the channel values [first, end) of `from` into `to`. Four values of
// at most 255 * 65536 sum below 2^26: no overflow.
void averageRange(const uint32_t* __restrict from, uint32_t* __restrict to, std::ptrdiff_t rowValues,
                  std::ptrdiff_t first, std::ptrdiff_t end) {
    for (std::ptrdiff_t i = first; i < end; ++i) {
        to[i] = (from[i - kChannelsPerCell] + from[i + kChannelsPerCell] + from[i - rowValues] +
                 from[i + rowValues]) >>
                2;
    }
}

// One iteration: every interior cell whose effective budget is at least k is
// computed from `from` into `to`.
void averageActiveCells(const uint32_t* from, uint32_t* to, const int32_t* budgets, const int32_t* runEnds,
                        int32_t width, int32_t height, int32_t iterations, int32_t k) {
    const std::ptrdiff_t rowValues = kChannelsPerCell * width;
    for (int32_t m = 1; m <= height - 2; ++m) {
        const std::ptrdiff_t rowStart = static_cast<std::ptrdiff_t>(m) * width;
        int32_t j = 1;
        while (j <= width - 2) {
            if (effectiveBudget(budgets[rowStart + j], iterations) < k) {
                j = runEnds[rowStart + j];
                continue;
            }
            const int32_t first = j;
            while (j <= width - 2 && effectiveBudget(budgets[rowStart + j], iterations) >= k) {
                j = runEnds[rowStart + j];
            }
            averageRange(from, to, rowValues, kChannelsPerCell * (rowStart + first),
                         kChannelsPerCell * (rowStart + j));
        }
    }
}

}  // namespace

void budgetedBlur(const LogoRectangle& frame, FixedTriple* workA, FixedTriple* workB, int32_t* runEnds,
                  const int32_t* budgets, int32_t iterations) {
    const int32_t width = frame.width;
    const int32_t height = frame.height;

    for (int32_t m = 0; m < height; ++m) {
        const Pixel32* row = rectanglePixel(frame, m, 0);
        for (int32_t j = 0; j < width; ++j) {
            const Channels c = splitPixel(row[j]);
            const FixedTriple cell{static_cast<uint32_t>(c.red) << 16, static_cast<uint32_t>(c.green) << 16,
                                   static_cast<uint32_t>(c.blue) << 16};
            workA[tableIndex(frame, m, j)] = cell;
            workB[tableIndex(frame, m, j)] = cell;
        }
    }

    uint32_t* current = channelValues(workB);
    uint32_t* next = channelValues(workA);
    if (iterations > 0) splitRowsIntoRuns(budgets, runEnds, width, height, iterations);
    for (int32_t k = iterations; k >= 1; --k) {
        averageActiveCells(current, next, budgets, runEnds, width, height, iterations, k);
        uint32_t* const done = next;
        next = current;
        current = done;
    }

    for (int32_t m = 1; m <= height - 2; ++m) {
        Pixel32* row = rectanglePixel(frame, m, 0);
        const uint32_t* cell = current + kChannelsPerCell * static_cast<std::ptrdiff_t>(tableIndex(frame, m, 0));
        for (int32_t j = 1; j <= width - 2; ++j) {
            const uint32_t* values = cell + kChannelsPerCell * j;
            row[j] = composePixel(static_cast<int32_t>(values[0] >> 16), static_cast<int32_t>(values[1] >> 16),
                                  static_cast<int32_t>(values[2] >> 16));
        }
    }
}

}  // namespace vanisk

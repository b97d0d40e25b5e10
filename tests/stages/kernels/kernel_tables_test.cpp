// Every entry of every kernel table this processor runs gives what the plain
// table's entry gives, on random inputs that reach each loop's vector body and
// its tail (lengths from 0 to several vectors, every offset of a start).
//
// The row loops of the interpolation passes and of the scene measurement have
// no plain entry that does work of its own (the plain build leaves the whole
// row to the stage's loop), so they are compared by whole stages, table
// against table, in PassEquivalence (interpolation_passes_test.cpp) and
// SceneChangeEquivalence (scene_change_test.cpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "stages/kernels/kernel_tables.h"

namespace vanisk::test {
namespace {

// The tables to check: the widest this processor runs (the plain one again
// where it runs no other, which then checks nothing new).
const KernelTables& plain() { return kernelTables(KernelWidth::Plain); }
const KernelTables& widest() { return kernelTables(widestKernels()); }

class Draw {
public:
    explicit Draw(uint32_t seed) : random_(seed) {}
    int operator()(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    uint32_t bits() { return static_cast<uint32_t>(random_()); }

private:
    std::mt19937 random_;
};

// Values on the 32-byte grid the wide loops load from, with a vector of
// readable values before index 0 and after the last.
class AlignedValues {
public:
    explicit AlignedValues(std::size_t count) : storage_(count + 32) {
        const auto address = reinterpret_cast<uintptr_t>(storage_.data() + 8);
        start_ = storage_.data() + 8 + ((32 - address % 32) % 32) / 4;
    }
    AlignedValues(const AlignedValues& other) : AlignedValues(other.storage_.size() - 32) {
        std::memcpy(start_ - 8, other.start_ - 8, (storage_.size() - 16) * sizeof(uint32_t));
    }
    AlignedValues& operator=(const AlignedValues&) = delete;
    uint32_t* data() { return start_; }
    // Every value the loops may read or write, the vector before and after too.
    std::vector<uint32_t> reach() const { return {start_ - 8, start_ + (storage_.size() - 24)}; }
    // Blur values: at most 255 * 65536 plus a fraction, as the blur holds them.
    void fillAsBlurValues(Draw& draw) {
        for (uint32_t& value : storage_) value = static_cast<uint32_t>(draw(0, 255)) << 16 | (draw.bits() & 0xffffu);
    }

private:
    std::vector<uint32_t> storage_;
    uint32_t* start_;
};

TEST(KernelTables, BlurRangeAveragesAsThePlainOne) {
    Draw draw(101u);
    for (int trial = 0; trial < 2000; ++trial) {
        const std::ptrdiff_t length = 8 * draw(1, 12);
        AlignedValues below(length), same(length), above(length), to(length);
        for (AlignedValues* values : {&below, &same, &above, &to}) values->fillAsBlurValues(draw);
        const std::ptrdiff_t first = draw(1, static_cast<int>(length) - 1);
        const std::ptrdiff_t end = draw(static_cast<int>(first), static_cast<int>(length) - 1);
        AlignedValues toPlain(to);
        widest().blur.range(below.data(), same.data(), above.data(), to.data(), first, end);
        plain().blur.range(below.data(), same.data(), above.data(), toPlain.data(), first, end);
        ASSERT_EQ(to.reach(), toPlain.reach()) << "trial " << trial << ": [" << first << ", " << end << ") of " << length;
    }
}

TEST(KernelTables, BlurRowAveragesAsThePlainOne) {
    Draw draw(202u);
    for (int trial = 0; trial < 1000; ++trial) {
        const int columns = draw(1, 90);  // the interior: columns 1 .. columns
        const std::ptrdiff_t stride = 8 * ((columns + 2 + 7) / 8);
        AlignedValues below(3 * stride), same(3 * stride), above(3 * stride), to(3 * stride);
        for (AlignedValues* values : {&below, &same, &above, &to}) values->fillAsBlurValues(draw);
        // Runs of the row, as end column and budget, the first from column 1.
        std::vector<int32_t> runs;
        for (int column = 1; column <= columns;) {
            const int end = draw(column + 1, columns + 1);
            runs.push_back(end);
            runs.push_back(draw(0, 5));
            column = end;
        }
        const int32_t runCount = static_cast<int32_t>(runs.size() / 2);
        const int32_t k = draw(1, 5);
        AlignedValues toPlain(to);
        widest().blur.row(runs.data(), runCount, k, 0, stride, below.data(), same.data(), above.data(), to.data());
        plain().blur.row(runs.data(), runCount, k, 0, stride, below.data(), same.data(), above.data(), toPlain.data());
        ASSERT_EQ(to.reach(), toPlain.reach()) << "trial " << trial << ": " << columns << " columns, " << runCount << " runs";
    }
}

TEST(KernelTables, BlurLoadAndStoreAsThePlainOnes) {
    Draw draw(303u);
    for (int trial = 0; trial < 500; ++trial) {
        const std::ptrdiff_t count = draw(0, 70);
        const int shift = 8 * draw(0, 2);
        std::vector<uint32_t> pixels(static_cast<std::size_t>(count) + 1);
        for (uint32_t& pixel : pixels) pixel = draw.bits();
        std::vector<uint32_t> values(pixels.size(), 7), copy(pixels.size(), 9);
        std::vector<uint32_t> plainValues = values, plainCopy = copy;
        widest().blur.load(pixels.data(), count, shift, values.data(), copy.data());
        plain().blur.load(pixels.data(), count, shift, plainValues.data(), plainCopy.data());
        ASSERT_EQ(values, plainValues) << "trial " << trial;
        ASSERT_EQ(copy, plainCopy) << "trial " << trial;

        std::vector<uint32_t> red(pixels.size()), green(pixels.size()), blue(pixels.size());
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            red[i] = static_cast<uint32_t>(draw(0, 255)) << 16 | (draw.bits() & 0xffffu);
            green[i] = static_cast<uint32_t>(draw(0, 255)) << 16 | (draw.bits() & 0xffffu);
            blue[i] = static_cast<uint32_t>(draw(0, 255)) << 16 | (draw.bits() & 0xffffu);
        }
        std::vector<uint32_t> stored(pixels.size(), 5), plainStored(pixels.size(), 5);
        widest().blur.store(red.data(), green.data(), blue.data(), count, stored.data());
        plain().blur.store(red.data(), green.data(), blue.data(), count, plainStored.data());
        ASSERT_EQ(stored, plainStored) << "trial " << trial;
    }
}

TEST(KernelTables, NoiseBlocksDrawAsThePlainOnes) {
    Draw draw(404u);
    for (int trial = 0; trial < 2000; ++trial) {
        const bool powerOfTwo = draw(0, 1) == 0;
        const int32_t level = powerOfTwo ? 1 << draw(0, 14) : draw(1, 40000);
        const NoiseRemainder twiceLevel = noiseRemainderBy(2 * static_cast<uint32_t>(level));
        if (powerOfTwo != ((twiceLevel.divisor & (twiceLevel.divisor - 1)) == 0)) continue;
        const int32_t width = draw(0, 50);
        std::vector<Pixel32> row(static_cast<std::size_t>(width) + 1);
        for (Pixel32& pixel : row) pixel = draw.bits();
        std::vector<Pixel32> plainRow = row;
        const uint32_t start = draw.bits();
        uint32_t generator = start;
        uint32_t plainGenerator = start;
        const NoiseBlocks wideBlocks = powerOfTwo ? widest().noise.powerOfTwoBlocks : widest().noise.blocks;
        const NoiseBlocks plainBlocks = powerOfTwo ? plain().noise.powerOfTwoBlocks : plain().noise.blocks;
        const int32_t covered = wideBlocks(row.data(), width, level, generator, twiceLevel);
        ASSERT_EQ(covered, plainBlocks(plainRow.data(), width, level, plainGenerator, twiceLevel));
        ASSERT_EQ(row, plainRow) << "trial " << trial << ": level " << level << ", width " << width;
        ASSERT_EQ(generator, plainGenerator) << "trial " << trial;
    }
}

TEST(KernelTables, RatioExcessAsThePlainOne) {
    Draw draw(505u);
    for (int trial = 0; trial < 2000; ++trial) {
        RatioBatch batch{};
        batch.pixels = draw(0, kRatioBatch);
        for (int i = 0; i < kRatioValues; ++i) {
            const int32_t c = draw(0, 255), b = draw(0, 255), w = draw(0, 255);
            const int32_t spread = std::abs(c - b) + std::abs(c - w);
            batch.towardBlack[i] = c - b;
            batch.divisor[i] = spread == 0 ? 1 : spread;
            batch.overBlack[i] = b - draw(0, 255);
            batch.overWhite[i] = w - draw(0, 255);
            batch.excess[i] = static_cast<int32_t>(draw.bits());
        }
        RatioBatch plainBatch = batch;
        widest().correction.ratioExcess(batch);
        plain().correction.ratioExcess(plainBatch);
        ASSERT_EQ(0, std::memcmp(batch.excess, plainBatch.excess, sizeof batch.excess))
            << "trial " << trial << ": " << batch.pixels << " pixels";
    }
}

TEST(KernelTables, FirstStateFromFindsAsThePlainOne) {
    Draw draw(606u);
    for (int trial = 0; trial < 5000; ++trial) {
        const int32_t length = draw(0, 60);
        const int zeroShare = draw(0, 10);
        std::vector<int32_t> states(static_cast<std::size_t>(length) + 1);
        for (int32_t& state : states) state = draw(0, 9) < zeroShare ? 0 : draw(1, 4);
        const int32_t from = draw(0, length);
        const int32_t end = draw(from, length);
        const bool waiting = draw(0, 1) == 0;
        ASSERT_EQ(widest().passes.firstStateFrom(states.data(), from, end, waiting),
                  plain().passes.firstStateFrom(states.data(), from, end, waiting))
            << "trial " << trial << ": [" << from << ", " << end << ")";
    }
}

// The plain row loops handle nothing, so that the stages' own loops, the
// plain version, do all; the stage comparisons rely on it.
TEST(KernelTables, PlainRowLoopsLeaveTheWholeRowToTheStage) {
    int32_t lastLeft = 5;
    EXPECT_EQ(plain().passes.firstPassRow(FirstPassRow{}), 1);
    EXPECT_EQ(plain().passes.secondPassColumns(SecondPassColumns{}), 1);
    EXPECT_EQ(plain().passes.thirdPassRow(ThirdPassRow{}, lastLeft), 1);
    EXPECT_EQ(lastLeft, 5);
    SceneSums sums;
    const FilterInstance instance{};
    EXPECT_EQ(plain().scene.edgeVectors(instance, LogoRectangle{}, sums), 0);
    EXPECT_EQ(sums.changedCount, 0);
}

TEST(KernelTables, TheActiveSetIsTheWidestThisProcessorRuns) {
    EXPECT_EQ(&activeKernelTables(), &kernelTables(widestKernels()));
    EXPECT_EQ(widestKernels(), widestKernelsFor(processorFeatures()));
}

// The one choice: a processor without AVX2 runs the plain set; one with it
// runs the wide set wherever this build has one (its loops are other
// functions than the plain ones), and the plain set where it has none.
TEST(KernelTables, TheChoiceFollowsTheProcessorAndTheBuild) {
    EXPECT_EQ(widestKernelsFor(ProcessorFeatures{false}), KernelWidth::Plain);
    const bool built = &kernelTables(KernelWidth::Wide) != &kernelTables(KernelWidth::Plain);
    EXPECT_EQ(widestKernelsFor(ProcessorFeatures{true}), built ? KernelWidth::Wide : KernelWidth::Plain);
    if (built) {
        EXPECT_NE(kernelTables(KernelWidth::Wide).blur.range, plain().blur.range);
    }
}

}  // namespace
}  // namespace vanisk::test

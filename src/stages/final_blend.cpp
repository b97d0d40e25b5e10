/*
 * Blends a reference colour into the masked pixels of the destination, in three forms that share
 * one choice of blend kind and one mixing formula. The reference is the source pixel, a colour
 * stored earlier in correctedColours, or one looked up in the correction tables during the walk.
 * The two table-driven forms share blendTable, a cache of the formula for one factor that they
 * rebuild when the factor changes; the computed form evaluates it per pixel.
 * blendLooksUpCorrection has to hold before applyCorrectingBlend may be used.
 */
#include "stages/final_blend.h"

#include <cstdint>

#include "stages/pixel_channels.h"
#include "tables/masked_runs.h"

namespace vanisk {

namespace {

// The weighted mix, evaluated as it always has been: the reference times f
// plus (1 - f) times the current value, truncated. For channel values of
// 0 .. 255 and f strictly between 0 and 1 it stays in 0 .. 255.
int32_t mixChannel(int32_t reference, int32_t current, double f) {
    // For example, 200 over 100 at f = 0.25 gives 50 + 75 = 125. Fractions are cut, not rounded:
    // 255 over 0 at f = 0.5 gives 127.
    const double referencePart = reference * f;
    const double currentPart = (1.0 - f) * current;
    return static_cast<int32_t>(referencePart + currentPart);
}

Pixel32 mixPixel(const Channels& reference, const Channels& current, double f) {
    return composePixel(mixChannel(reference.red, current.red, f), mixChannel(reference.green, current.green, f),
                        mixChannel(reference.blue, current.blue, f));
}

// What the blend does at a factor: nothing (0 or less, or 1 and more without
// correction, where the source would only repeat the copy), the corrected
// colours as they are (exactly 1 with correction), or the mix.
enum class BlendKind { None, Whole, Partial };

// A factor above 1 gives None even with correction, and so does NaN, for which both tests fail.
// Whole needs exactly 1.
BlendKind blendKindOf(const FilterInstance& instance, double blendFactor) {
    if (blendFactor > 0.0 && blendFactor < 1.0) return BlendKind::Partial;
    if (instance.correctionMode != kCorrectionNone && blendFactor == 1.0) return BlendKind::Whole;
    return BlendKind::None;
}

// Fills 256 rows of 256 bytes, the reference choosing the row and the current value the column: at
// factor 0.5, entry 200 * 256 + 100 = 51300 holds 150. The cast to a byte loses nothing because
// the callers build the table only for factors strictly between 0 and 1.
void buildBlendTable(FilterInstance& instance, double blendFactor) {
    uint8_t* const table = instance.blendTable;
    for (int32_t reference = 0; reference < 256; ++reference) {
        for (int32_t current = 0; current < 256; ++current) {
            table[reference * 256 + current] = static_cast<uint8_t>(mixChannel(reference, current, blendFactor));
        }
    }
    // Records which factor the table now holds; without it the callers would rebuild the table for
    // every frame.
    instance.blendTableFactor = blendFactor;
}

// The shift binds before the |, so each index is the reference times 256 plus the current value.
// Both must lie in 0 .. 255, or the lookup lands in another row or outside the table.
inline Pixel32 mixByTable(const uint8_t* table, const Channels& reference, Pixel32 current) {
    const Channels c = splitPixel(current);
    return composePixel(table[reference.red << 8 | c.red], table[reference.green << 8 | c.green],
                        table[reference.blue << 8 | c.blue]);
}

}  // namespace

void applyFinalBlend(FilterInstance& instance, const LogoRectangle& destination, const LogoRectangle& source,
                     double blendFactor) {
    const BlendKind kind = blendKindOf(instance, blendFactor);
    if (kind == BlendKind::None) return;
    // The comparison is exact, so a steady factor costs one build, while a changing one costs
    // 65536 mixes per new value.
    if (kind == BlendKind::Partial && instance.blendTableFactor != blendFactor) buildBlendTable(instance, blendFactor);
    // Row pointers and locals: the pixel stores are 32-bit integers, which the
    // compiler must otherwise assume may change the instance's and the
    // rectangle's fields, and would read them again for every pixel.
    const bool corrected = instance.correctionMode != kCorrectionNone;
    // With correction active, these colours must already have been computed for this frame.
    const RgbColour* const correctedColours = instance.correctedColours;
    const uint8_t* const table = instance.blendTable;
    for (int32_t m = 0; m < destination.height; ++m) {
        Pixel32* const row = rectanglePixel(destination, m, 0);
        const Pixel32* const sourceRow = rectanglePixel(source, m, 0);
        const RgbColour* const correctedRow = correctedColours + tableIndex(destination, m, 0);
        const RowRuns runs = maskedRunsOfRow(instance, m);
        for (int32_t r = 0; r < runs.count; ++r) {
            const int32_t first = runs.first[2 * r];
            const int32_t end = runs.first[2 * r + 1];
            // Without correction the kind can only be Partial here, so the table is known to hold
            // this factor.
            if (!corrected) {
                for (int32_t j = first; j < end; ++j) row[j] = mixByTable(table, splitPixel(sourceRow[j]), row[j]);
            } else if (kind == BlendKind::Whole) {
                // At weight 1 the fill is replaced outright and blendTable, which may hold another
                // factor, is not read.
                for (int32_t j = first; j < end; ++j) {
                    row[j] = composePixel(correctedRow[j].red, correctedRow[j].green, correctedRow[j].blue);
                }
            } else {
                for (int32_t j = first; j < end; ++j) {
                    const Channels reference{correctedRow[j].red, correctedRow[j].green, correctedRow[j].blue};
                    row[j] = mixByTable(table, reference, row[j]);
                }
            }
        }
    }
}

namespace {

// The bytes the rectangle's rows span in their frame: [first, end).
struct ByteSpan {
    std::uintptr_t first;
    std::uintptr_t end;
};

// Row 0 may lie above or below the last row in memory, so the lower address starts the span. With
// rows of 40 bytes starting at 1000 and 1800, the span is 1000 .. 1840 in either order. Integers
// are compared because ordering pointers into different buffers is not defined by the language.
ByteSpan rectangleBytes(const LogoRectangle& rectangle) {
    const auto bottom = reinterpret_cast<std::uintptr_t>(rectanglePixel(rectangle, 0, 0));
    const auto top = reinterpret_cast<std::uintptr_t>(rectanglePixel(rectangle, rectangle.height - 1, 0));
    const std::uintptr_t rowBytes = static_cast<std::uintptr_t>(rectangle.width) * 4;
    return bottom < top ? ByteSpan{bottom, top + rowBytes} : ByteSpan{top, bottom + rowBytes};
}

}  // namespace

bool blendLooksUpCorrection(const FilterInstance& instance, const LogoRectangle& destination,
                            const LogoRectangle& source) {
    const int32_t mode = instance.correctionMode;
    if (mode != kCorrectionBlackAndWhiteLevel && mode != kCorrectionBlackAndWhite) return false;
    // The size test must come before the spans, which take the address of row height - 1.
    if (instance.correctionTables == nullptr || destination.width <= 0 || destination.height <= 0) return false;
    const ByteSpan to = rectangleBytes(destination);
    const ByteSpan from = rectangleBytes(source);
    // Spans include the bytes between rows, so two rectangles side by side in one frame count as
    // overlapping although they share no pixel. The ends are exclusive: one span may start where
    // the other stops.
    return to.end <= from.first || from.end <= to.first;
}

void applyCorrectingBlend(FilterInstance& instance, const LogoRectangle& destination, const LogoRectangle& source,
                          double blendFactor) {
    const BlendKind kind = blendKindOf(instance, blendFactor);
    if (kind == BlendKind::None) return;
    if (kind == BlendKind::Partial && instance.blendTableFactor != blendFactor) buildBlendTable(instance, blendFactor);
    // Locals, as in applyFinalBlend.
    const uint8_t* const tables = instance.correctionTables;
    const CorrectionEntry* const entries = instance.correctionEntries;
    const int32_t* const rowStarts = instance.correctionRowStarts;
    const uint8_t* const table = instance.blendTable;
    const bool whole = kind == BlendKind::Whole;
    for (int32_t m = 0; m < destination.height; ++m) {
        Pixel32* const row = rectanglePixel(destination, m, 0);
        const Pixel32* const sourceRow = rectanglePixel(source, m, 0);
        // Row m owns the entries from rowStarts[m] up to rowStarts[m + 1], so the array needs one
        // element more than there are rows. Starts of 0, 3, 3 give row 0 three entries and row 1
        // none.
        const int32_t end = rowStarts[m + 1];
        for (int32_t e = rowStarts[m]; e < end; ++e) {
            const CorrectionEntry entry = entries[e];
            const Channels f = splitPixel(sourceRow[entry.column]);
            // Each entry holds, per channel, where its table begins; the source value is added to
            // that: a start of 512 and a red of 30 read tables[542].
            const Channels reference{tables[entry.red + static_cast<uint32_t>(f.red)],
                                     tables[entry.green + static_cast<uint32_t>(f.green)],
                                     tables[entry.blue + static_cast<uint32_t>(f.blue)]};
            row[entry.column] = whole ? composePixel(reference) : mixByTable(table, reference, row[entry.column]);
        }
    }
}

// Tests keepMask pixel by pixel instead of walking runs, and leaves blendTable and its factor
// untouched. Its mixes match the table's because both come from mixChannel.
void applyFinalBlendComputed(const FilterInstance& instance, const LogoRectangle& destination,
                             const LogoRectangle& source, double blendFactor) {
    const BlendKind kind = blendKindOf(instance, blendFactor);
    if (kind == BlendKind::None) return;
    const bool corrected = instance.correctionMode != kCorrectionNone;
    const int32_t* const keepMask = instance.keepMask;
    const RgbColour* const correctedColours = instance.correctedColours;
    const int32_t width = destination.width;
    for (int32_t m = 0; m < destination.height; ++m) {
        Pixel32* const row = rectanglePixel(destination, m, 0);
        const Pixel32* const sourceRow = rectanglePixel(source, m, 0);
        const int32_t* const keepRow = keepMask + tableIndex(destination, m, 0);
        const RgbColour* const correctedRow = correctedColours + tableIndex(destination, m, 0);
        for (int32_t j = 0; j < width; ++j) {
            if (keepRow[j] != 0) continue;
            if (corrected) {
                const Channels reference{correctedRow[j].red, correctedRow[j].green, correctedRow[j].blue};
                row[j] = kind == BlendKind::Whole ? composePixel(reference)
                                                  : mixPixel(reference, splitPixel(row[j]), blendFactor);
            } else {
                // Reached only for Partial, since Whole requires correction.
                row[j] = mixPixel(splitPixel(sourceRow[j]), splitPixel(row[j]), blendFactor);
            }
        }
    }
}

}  // namespace vanisk

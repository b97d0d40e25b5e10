/*
 * Measures over the interior edge pixels how far a vertical and a horizontal interpolation each
 * miss the nearby keep pixels, and how many of those keep pixels differ from the stored fill. For
 * eight table indices at once, the loop finds row and column, reads the keep neighbour from the
 * frame and from the fill, then gathers the span partners and interpolates between them. Lane
 * totals stay local and reach the caller's sums after the loop. The caller must check
 * sceneVectorsFit first, since the index arithmetic and divisions depend on it, and must measure
 * the edge pixels from the returned index on.
 */
#include "stages/kernels/scene_kernels.h"

#include "stages/kernels/pass_kernels.h"

#include "stages/kernels/wide_pixels.h"

namespace vanisk {

// A table index k < 2^23 and the width w convert exactly, and the rounded
// quotient k / w stays below n + 1 where n is the row: n + 1 - k / w >= 1 / w,
// while the rounding moves it by at most (n + 1) * 2^-24 < 1 / w as
// w * (n + 1) <= w * height < 2^23.
bool sceneVectorsFit(const LogoRectangle& frame) {
    // The product is formed in 64 bits so that a large rectangle cannot overflow into a passing
    // value. The limit is strict: 4096 by 2048 is exactly 2^23 and is refused, 4096 by 2047
    // passes.
    return passRowsFit(frame) && int64_t{frame.width} * frame.height < (int64_t{1} << 23);
}

#if VANISK_WIDE_KERNELS

namespace {

using Split = SplitChannels;

// Truncation equals integer division only while x converts to float exactly. A weighted sum is at
// most 255 times a distance sum below 2^15, so it stays under 2^23.
VANISK_WIDE_TARGET inline __m256i quotient(__m256i x, __m256 d) {
    return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(x), d));
}

// Each value is weighted by the other's distance: p = 10 at distance 1 and q = 20 at distance 3
// give (10 * 3 + 20 * 1) / 4 = 12.5, cut to 12.
VANISK_WIDE_TARGET inline __m256i pairChannel(__m256i p, __m256i dp, __m256i q, __m256i dq, __m256 sum) {
    return quotient(_mm256_add_epi32(_mm256_mullo_epi32(p, dq), _mm256_mullo_epi32(q, dp)), sum);
}

// Between partners p at distance dp and q at dq, exact as in the passes.
VANISK_WIDE_TARGET inline Split pair(const Split& p, __m256i dp, const Split& q, __m256i dq, __m256 sum) {
    return Split{pairChannel(p.red, dp, q.red, dq, sum), pairChannel(p.green, dp, q.green, dq, sum),
                 pairChannel(p.blue, dp, q.blue, dq, sum)};
}

// Absolute differences are summed over the three channels, so a lane holds at most 765.
VANISK_WIDE_TARGET inline __m256i error(const Split& estimate, const Split& reference) {
    return _mm256_add_epi32(
        _mm256_add_epi32(_mm256_abs_epi32(_mm256_sub_epi32(estimate.red, reference.red)),
                         _mm256_abs_epi32(_mm256_sub_epi32(estimate.green, reference.green))),
        _mm256_abs_epi32(_mm256_sub_epi32(estimate.blue, reference.blue)));
}

// The keep neighbour: the one of the row step, the one of the column step,
// or the average of both (lanes without one gathered 0).
VANISK_WIDE_TARGET inline __m256i neighbourChannel(__m256i byRow, __m256i byColumn, __m256i both) {
    const __m256i sum = _mm256_add_epi32(byRow, byColumn);
    // With one neighbour the other addend is 0 and the sum is already the value. With both, the
    // halving rounds down: 11 and 14 give 25, then 12.
    return _mm256_blendv_epi8(sum, _mm256_srli_epi32(sum, 1), both);
}

VANISK_WIDE_TARGET inline Split neighbour(const Split& byRow, const Split& byColumn, __m256i both) {
    return Split{neighbourChannel(byRow.red, byColumn.red, both), neighbourChannel(byRow.green, byColumn.green, both),
                 neighbourChannel(byRow.blue, byColumn.blue, both)};
}

// A lane becomes all ones when at least one channel differs by more than the threshold; a
// difference equal to it does not count.
VANISK_WIDE_TARGET inline __m256i movedBeyond(const Split& stored, const Split& current, __m256i threshold) {
    const __m256i red = _mm256_cmpgt_epi32(_mm256_abs_epi32(_mm256_sub_epi32(stored.red, current.red)), threshold);
    const __m256i green =
        _mm256_cmpgt_epi32(_mm256_abs_epi32(_mm256_sub_epi32(stored.green, current.green)), threshold);
    const __m256i blue = _mm256_cmpgt_epi32(_mm256_abs_epi32(_mm256_sub_epi32(stored.blue, current.blue)), threshold);
    return _mm256_or_si256(_mm256_or_si256(red, green), blue);
}

VANISK_WIDE_TARGET inline uint32_t laneSum(__m256i v) {
    // Folds eight lanes to four, two and one; the additions wrap modulo 2^32, like the unsigned
    // totals they feed.
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4e));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xb1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(s));
}

// The eight fields of eight spans: lane i of field f is spans[i]'s field f.
struct Spans {
    __m256i field[8];
};

// Loads each span whole as eight 32-bit fields, so the layout of NeighbourSpan must stay at 32
// bytes in the field order used below.
VANISK_WIDE_TARGET inline Spans transposeSpans(const NeighbourSpan* const* spans) {
    __m256i r[8];
    for (int i = 0; i < 8; ++i) r[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(spans[i]));
    __m256i a[8];
    // The unpack instructions work within each 128-bit half, which is why fields f and f + 4
    // travel together until the last step.
    for (int i = 0; i < 4; ++i) {
        a[2 * i] = _mm256_unpacklo_epi32(r[2 * i], r[2 * i + 1]);
        a[2 * i + 1] = _mm256_unpackhi_epi32(r[2 * i], r[2 * i + 1]);
    }
    __m256i b[8];
    for (int i = 0; i < 2; ++i) {
        for (int h = 0; h < 2; ++h) {
            b[4 * i + 2 * h] = _mm256_unpacklo_epi64(a[4 * i + h], a[4 * i + 2 + h]);
            b[4 * i + 2 * h + 1] = _mm256_unpackhi_epi64(a[4 * i + h], a[4 * i + 2 + h]);
        }
    }
    // b[0..3]: spans 0-3, fields (0, 4), (1, 5), (2, 6), (3, 7) by halves;
    // b[4..7] the same for spans 4-7.
    Spans out{};
    for (int f = 0; f < 4; ++f) {
        // 0x20 joins the two low halves, giving field f, and 0x31 the two high halves, giving
        // field f + 4.
        out.field[f] = _mm256_permute2x128_si256(b[f], b[4 + f], 0x20);
        out.field[f + 4] = _mm256_permute2x128_si256(b[f], b[4 + f], 0x31);
    }
    return out;
}

}  // namespace

VANISK_WIDE_ENTRY static int32_t measureEdgeVectorsWide(const FilterInstance& instance, const LogoRectangle& frame,
                                                  SceneSums& sums) {
    const int32_t count = instance.interiorEdgeCount;
    // The frame gathers count in pixels, so the byte pitch must be a multiple of 4; a negative
    // pitch stays valid.
    const int32_t pitch = static_cast<int32_t>(frame.pitch / 4);
    const __m256i width = _mm256_set1_epi32(frame.width);
    const __m256 widthFloat = _mm256_set1_ps(static_cast<float>(frame.width));
    const __m256i pitchVector = _mm256_set1_epi32(pitch);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i threshold = _mm256_set1_epi32(instance.t1);
    const auto* origin = reinterpret_cast<const int*>(rectanglePixel(frame, 0, 0));
    const auto* frameBase = reinterpret_cast<const int*>(frame.frameBase);
    const auto* fill = reinterpret_cast<const int*>(instance.previousFill);
    __m256i diffNs = zero;
    __m256i diffEw = zero;
    int32_t changed = 0;
    int32_t e = 0;
    // Only full vectors run: a count of 19 handles 0 to 15 and returns 16, and a count below 8
    // returns 0 with the sums unchanged.
    for (; e + 8 <= count; e += 8) {
        const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(instance.edgePixels + e));
        // With width 100, k = 257 gives 2.57, so row 2 and column 57.
        const __m256i m = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(k), widthFloat));
        const __m256i j = _mm256_sub_epi32(k, _mm256_mullo_epi32(m, width));
        // rowEdgeMap's step is added to the column and colEdgeMap's to the row; 0 means no
        // neighbour that way.
        const __m256i rowStep = _mm256_i32gather_epi32(instance.rowEdgeMap, k, 4);
        const __m256i columnStep = _mm256_i32gather_epi32(instance.colEdgeMap, k, 4);
        const __m256i byRow = _mm256_xor_si256(_mm256_cmpeq_epi32(rowStep, zero), _mm256_set1_epi32(-1));
        const __m256i byColumn = _mm256_xor_si256(_mm256_cmpeq_epi32(columnStep, zero), _mm256_set1_epi32(-1));
        const __m256i both = _mm256_and_si256(byRow, byColumn);

        // The keep neighbour now and as stored at the last rebuild.
        const __m256i rowIndex = _mm256_mullo_epi32(m, pitchVector);
        // Lanes with a clear mask read no memory and keep 0, which neighbourChannel relies on.
        const Split currentByRow =
            splitPixels(_mm256_mask_i32gather_epi32(zero, origin, _mm256_add_epi32(_mm256_add_epi32(rowIndex, j), rowStep), byRow, 4));
        // The fill is packed by rectangle width and indexed like the tables, so its row stride is
        // width where the frame's is pitch.
        const Split storedByRow = splitPixels(_mm256_mask_i32gather_epi32(zero, fill, _mm256_add_epi32(k, rowStep), byRow, 4));
        const __m256i aboveOrBelow = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_add_epi32(m, columnStep), pitchVector), j);
        const Split currentByColumn = splitPixels(_mm256_mask_i32gather_epi32(zero, origin, aboveOrBelow, byColumn, 4));
        const Split storedByColumn = splitPixels(_mm256_mask_i32gather_epi32(
            zero, fill, _mm256_add_epi32(k, _mm256_mullo_epi32(columnStep, width)), byColumn, 4));
        const Split current = neighbour(currentByRow, currentByColumn, both);
        const Split stored = neighbour(storedByRow, storedByColumn, both);

        alignas(32) int32_t indices[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(indices), k);
        const NeighbourSpan* spans[8];
        for (int i = 0; i < 8; ++i) spans[i] = instance.neighbourSpans + indices[i];
        const Spans s = transposeSpans(spans);
        // Fields: down, right, up, left, each a distance and an offset.
        const __m256i dDown = s.field[0], dRight = s.field[2], dUp = s.field[4], dLeft = s.field[6];
        // Span offsets are bytes from the frame's first stored row, hence scale 1 and frameBase
        // instead of origin.
        const Split down = splitPixels(_mm256_i32gather_epi32(frameBase, s.field[1], 1));
        const Split right = splitPixels(_mm256_i32gather_epi32(frameBase, s.field[3], 1));
        const Split up = splitPixels(_mm256_i32gather_epi32(frameBase, s.field[5], 1));
        const Split left = splitPixels(_mm256_i32gather_epi32(frameBase, s.field[7], 1));
        const Split vertical = pair(down, dDown, up, dUp, _mm256_cvtepi32_ps(_mm256_add_epi32(dDown, dUp)));
        const Split horizontal = pair(right, dRight, left, dLeft, _mm256_cvtepi32_ps(_mm256_add_epi32(dRight, dLeft)));
        diffNs = _mm256_add_epi32(diffNs, error(vertical, current));
        diffEw = _mm256_add_epi32(diffEw, error(horizontal, current));
        // The mask has one bit per lane, so a pixel counts once however many of its channels
        // moved.
        changed += __builtin_popcount(static_cast<unsigned>(
            _mm256_movemask_ps(_mm256_castsi256_ps(movedBeyond(stored, current, threshold)))));
    }
    sums.diffNs += laneSum(diffNs);
    sums.diffEw += laneSum(diffEw);
    sums.changedCount += changed;
    return e;
}

const SceneKernels kWideSceneKernels{measureEdgeVectorsWide};

#endif

namespace {

// The plain build handles no edge pixel and leaves them all to the stage's loop.
int32_t measureEdgeVectorsPlain(const FilterInstance&, const LogoRectangle&, SceneSums&) { return 0; }

}  // namespace

const SceneKernels kPlainSceneKernels{measureEdgeVectorsPlain};

}  // namespace vanisk

#include "stages/kernels/pass_kernels.h"

#include "stages/interpolation_passes.h"

#include "stages/kernels/wide_pixels.h"

namespace vanisk {

// Why single precision divides exactly here: a weighted sum x of channel
// values whose weights sum to d < 2^16 is at most 255 * d < 2^24, so x and d
// convert exactly. If x / d is an integer n, the quotient is n itself;
// otherwise n < x / d <= n + 1 - 1/d with n <= 254, and the floats just below
// n + 1 <= 256 lie 2^-16 or less apart, so the correctly rounded quotient
// stays below n + 1 since 1/d > 2^-17 and truncates to n. Every distance sum
// is below width + height.
bool passRowsFit(const LogoRectangle& frame) {
    if (frame.pitch % 4 != 0) return false;
    if (int64_t{frame.width} + frame.height >= (int64_t{1} << 15)) return false;
    const int64_t pitchPixels = frame.pitch / 4;
    const int64_t reach = (pitchPixels < 0 ? -pitchPixels : pitchPixels) * frame.height + frame.width;
    return reach < (int64_t{1} << 31);
}

#if VANISK_WIDE_KERNELS

namespace {

VANISK_WIDE_TARGET int32_t firstStateFromWide(const int32_t* states, int32_t from, int32_t end, bool waiting) {
    const __m256i zero = _mm256_setzero_si256();
    const int flip = waiting ? 0 : 0xff;
    for (; from + 8 <= end; from += 8) {
        const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(states + from));
        const int bits = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(eight, zero))) ^ flip;
        if (bits != 0) return from + __builtin_ctz(static_cast<unsigned>(bits));
    }
    while (from < end && (states[from] == 0) != waiting) ++from;
    return from;
}

}  // namespace

namespace {

VANISK_WIDE_TARGET inline __m256i composePixels(__m256i red, __m256i green, __m256i blue) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(red, 16), _mm256_slli_epi32(green, 8)), blue);
}

// x / d truncated, exact by the reasoning at passRowsFit.
VANISK_WIDE_TARGET inline __m256i exactQuotient(__m256i x, __m256 d) {
    return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(x), d));
}

// p * dq + q * dp for one channel.
VANISK_WIDE_TARGET inline __m256i crossWeighted(__m256i p, __m256i dp, __m256i q, __m256i dq) {
    return _mm256_add_epi32(_mm256_mullo_epi32(p, dq), _mm256_mullo_epi32(q, dp));
}

VANISK_WIDE_TARGET inline __m256i absoluteDifferences(__m256i a, __m256i b) {
    return _mm256_abs_epi32(_mm256_sub_epi32(a, b));
}

VANISK_WIDE_TARGET inline int laneBits(__m256i mask) { return _mm256_movemask_ps(_mm256_castsi256_ps(mask)); }

// Lane i takes the largest of lanes 0..i, or the smallest of lanes i..7.
VANISK_WIDE_TARGET inline __m256i prefixMaximum(__m256i v) {
    v = _mm256_max_epi32(v, _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6)));
    v = _mm256_max_epi32(v, _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 0, 0, 1, 2, 3, 4, 5)));
    return _mm256_max_epi32(v, _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 0, 0, 0, 0, 1, 2, 3)));
}

VANISK_WIDE_TARGET inline __m256i suffixMinimum(__m256i v) {
    v = _mm256_min_epi32(v, _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7)));
    v = _mm256_min_epi32(v, _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(2, 3, 4, 5, 6, 7, 7, 7)));
    return _mm256_min_epi32(v, _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(4, 5, 6, 7, 7, 7, 7, 7)));
}

// The distances of a vector of third-pass pixels and the sums its rules take.
struct ThirdPassWeights {
    __m256i below;
    __m256i above;
    __m256i right;
    __m256i left;
    __m256i useVertical;    // the vertical pair: the vertical rule and the four-way one
    __m256i useHorizontal;  // the horizontal pair: the horizontal rule and the four-way one
    __m256 divisor;
};

VANISK_WIDE_TARGET inline __m256i thirdPassChannel(const ThirdPassWeights& w, __m256i b, __m256i a, __m256i r,
                                                   __m256i l) {
    const __m256i x = _mm256_add_epi32(_mm256_and_si256(crossWeighted(b, w.below, a, w.above), w.useVertical),
                                       _mm256_and_si256(crossWeighted(r, w.right, l, w.left), w.useHorizontal));
    return exactQuotient(x, w.divisor);
}


}  // namespace

// The fields of eight spans in a row that the first pass reads in one
// direction: the partner's distance and offset on either side.
struct SpanFields {
    __m256i dp;
    __m256i pOffset;
    __m256i dq;
    __m256i qOffset;
};

// Eight spans are eight vectors of eight fields (down, right, up and left,
// each a distance and an offset); a transpose of the half that counts,
// instead of four gathers, which cost several times as much.
VANISK_WIDE_TARGET inline SpanFields spanFields(const NeighbourSpan* spans, bool vertical) {
    __m256i pairs[4];
    for (int i = 0; i < 4; ++i) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(spans + 2 * i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(spans + 2 * i + 1));
        // Vertical: down and up fields of both; horizontal: right and left.
        pairs[i] = vertical ? _mm256_unpacklo_epi32(a, b) : _mm256_unpackhi_epi32(a, b);
    }
    const __m256i lowDistances = _mm256_unpacklo_epi64(pairs[0], pairs[1]);
    const __m256i lowOffsets = _mm256_unpackhi_epi64(pairs[0], pairs[1]);
    const __m256i highDistances = _mm256_unpacklo_epi64(pairs[2], pairs[3]);
    const __m256i highOffsets = _mm256_unpackhi_epi64(pairs[2], pairs[3]);
    return SpanFields{_mm256_permute2x128_si256(lowDistances, highDistances, 0x20),
                      _mm256_permute2x128_si256(lowOffsets, highOffsets, 0x20),
                      _mm256_permute2x128_si256(lowDistances, highDistances, 0x31),
                      _mm256_permute2x128_si256(lowOffsets, highOffsets, 0x31)};
}

VANISK_WIDE_ENTRY static int32_t firstPassRowWide(const FirstPassRow& row) {
    const int32_t last = row.width - 2;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i threshold = _mm256_set1_epi32(row.t1);
    const auto* frameBase = reinterpret_cast<const int*>(row.frameBase);
    int32_t j = 1;
    for (; j + 7 <= last; j += 8) {
        const __m256i keep = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.keepMask + j));
        const __m256i masked = _mm256_cmpeq_epi32(keep, zero);
        if (laneBits(masked) == 0) continue;
        const SpanFields span = spanFields(row.spans + j, row.vertical);
        const __m256i dp = span.dp;
        const __m256i dq = span.dq;
        const __m256i pOffset = span.pOffset;
        const __m256i qOffset = span.qOffset;
        const SplitChannels p = splitPixels(_mm256_mask_i32gather_epi32(zero, frameBase, pOffset, masked, 1));
        const SplitChannels q = splitPixels(_mm256_mask_i32gather_epi32(zero, frameBase, qOffset, masked, 1));

        // Every channel strictly within t1.
        __m256i agree = _mm256_and_si256(masked, _mm256_cmpgt_epi32(threshold, absoluteDifferences(p.red, q.red)));
        agree = _mm256_and_si256(agree, _mm256_cmpgt_epi32(threshold, absoluteDifferences(p.green, q.green)));
        agree = _mm256_and_si256(agree, _mm256_cmpgt_epi32(threshold, absoluteDifferences(p.blue, q.blue)));
        if (laneBits(agree) == 0) continue;

        // Lanes that do not agree divide by 1 rather than by 0.
        const __m256i sum = _mm256_blendv_epi8(_mm256_set1_epi32(1), _mm256_add_epi32(dp, dq), agree);
        const __m256 divisor = _mm256_cvtepi32_ps(sum);
        const __m256i pixels = composePixels(exactQuotient(crossWeighted(p.red, dp, q.red, dq), divisor),
                                             exactQuotient(crossWeighted(p.green, dp, q.green, dq), divisor),
                                             exactQuotient(crossWeighted(p.blue, dp, q.blue, dq), divisor));
        auto* out = reinterpret_cast<__m256i*>(row.pixels + j);
        _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_loadu_si256(out), pixels, agree));
        auto* states = reinterpret_cast<__m256i*>(row.states + j);
        _mm256_storeu_si256(states,
                            _mm256_blendv_epi8(_mm256_loadu_si256(states), _mm256_set1_epi32(kStateFirstPass), agree));
    }
    return j;
}

VANISK_WIDE_ENTRY static int32_t thirdPassRowWide(const ThirdPassRow& row, int32_t& lastLeft) {
    const int32_t last = row.width - 2;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i none = _mm256_set1_epi32(-1);
    const __m256i m = _mm256_set1_epi32(row.row);
    const __m256i width = _mm256_set1_epi32(row.width);
    const __m256i height = _mm256_set1_epi32(row.height);
    const __m256i pitch = _mm256_set1_epi32(row.pitchPixels);
    const __m256i rowStart = _mm256_set1_epi32(row.row * row.pitchPixels);
    // A contrast difference lies within -255..255, so the thresholds clamped
    // to -256..256 decide alike, and their negation cannot overflow.
    const int32_t t3 = row.t3 < -256 ? -256 : (row.t3 > 256 ? 256 : row.t3);
    const __m256i above = _mm256_set1_epi32(t3);
    const __m256i below = _mm256_set1_epi32(-t3);
    const auto* origin = reinterpret_cast<const int*>(row.origin);
    Pixel32* const pixels = row.origin + std::ptrdiff_t{row.row} * row.pitchPixels;
    int32_t nextRight = 0;  // the first known column at or right of some column; looked up again once passed
    int32_t j = 1;
    for (; j + 7 <= last; j += 8) {
        const __m256i states = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.states + j));
        const __m256i waiting = _mm256_cmpeq_epi32(states, zero);
        const int waitingBits = laneBits(waiting);
        auto* lastBelow = reinterpret_cast<__m256i*>(row.lastBelow + j);
        const __m256i rowBelow = _mm256_loadu_si256(lastBelow);
        _mm256_storeu_si256(lastBelow, _mm256_blendv_epi8(m, rowBelow, waiting));
        if (waitingBits == 0) {
            lastLeft = j + 7;
            continue;
        }
        const __m256i columns = _mm256_add_epi32(_mm256_set1_epi32(j), lanes);
        // Known lanes name themselves, waiting ones nothing, so the scans
        // give each waiting lane its nearest known column on either side.
        const __m256i left =
            _mm256_max_epi32(prefixMaximum(_mm256_blendv_epi8(columns, none, waiting)), _mm256_set1_epi32(lastLeft));
        const int knownBits = ~waitingBits & 0xff;
        if (knownBits != 0) lastLeft = j + 31 - __builtin_clz(static_cast<unsigned>(knownBits));
        if (nextRight < j + 8) nextRight = firstStateFromWide(row.states, j + 8, row.width, false);
        const __m256i right =
            _mm256_min_epi32(suffixMinimum(_mm256_blendv_epi8(columns, width, waiting)), _mm256_set1_epi32(nextRight));
        const __m256i rowAbove = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.nextAbove + j));

        // All four partners, or the pixel stays.
        __m256i active = _mm256_andnot_si256(_mm256_cmpeq_epi32(rowBelow, none), waiting);
        active = _mm256_andnot_si256(_mm256_cmpeq_epi32(rowAbove, height), active);
        active = _mm256_andnot_si256(_mm256_cmpeq_epi32(left, none), active);
        active = _mm256_andnot_si256(_mm256_cmpeq_epi32(right, width), active);
        if (laneBits(active) == 0) continue;

        const __m256i dB = _mm256_sub_epi32(m, rowBelow);
        const __m256i dA = _mm256_sub_epi32(rowAbove, m);
        const __m256i dL = _mm256_sub_epi32(columns, left);
        const __m256i dR = _mm256_sub_epi32(right, columns);
        const SplitChannels b = splitPixels(_mm256_mask_i32gather_epi32(
            zero, origin, _mm256_add_epi32(_mm256_mullo_epi32(rowBelow, pitch), columns), active, 4));
        const SplitChannels a = splitPixels(_mm256_mask_i32gather_epi32(
            zero, origin, _mm256_add_epi32(_mm256_mullo_epi32(rowAbove, pitch), columns), active, 4));
        // Inside a run of waiting pixels every lane has the same partners on
        // the left and on the right: one pixel each, not a gather.
        const bool insideRun = waitingBits == 0xff;
        const SplitChannels l = splitPixels(
            insideRun ? _mm256_set1_epi32(static_cast<int>(pixels[lastLeft]))
                      : _mm256_mask_i32gather_epi32(zero, origin, _mm256_add_epi32(rowStart, left), active, 4));
        const SplitChannels r = splitPixels(
            insideRun ? _mm256_set1_epi32(static_cast<int>(pixels[nextRight]))
                      : _mm256_mask_i32gather_epi32(zero, origin, _mm256_add_epi32(rowStart, right), active, 4));

        // Vertical contrast minus horizontal contrast, per channel: all above
        // t3 takes the horizontal pair, all below -t3 the vertical one (which
        // wins when both hold), anything else all four.
        const __m256i dRed = _mm256_sub_epi32(absoluteDifferences(b.red, a.red), absoluteDifferences(l.red, r.red));
        const __m256i dGreen =
            _mm256_sub_epi32(absoluteDifferences(b.green, a.green), absoluteDifferences(l.green, r.green));
        const __m256i dBlue = _mm256_sub_epi32(absoluteDifferences(b.blue, a.blue), absoluteDifferences(l.blue, r.blue));
        const __m256i allAbove = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpgt_epi32(dRed, above), _mm256_cmpgt_epi32(dGreen, above)),
            _mm256_cmpgt_epi32(dBlue, above));
        const __m256i allBelow = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpgt_epi32(below, dRed), _mm256_cmpgt_epi32(below, dGreen)),
            _mm256_cmpgt_epi32(below, dBlue));
        const __m256i useVertical = _mm256_or_si256(allBelow, _mm256_andnot_si256(allAbove, none));
        const __m256i useHorizontal = _mm256_andnot_si256(allBelow, none);

        // The four-way sum is the two pair sums together.
        const __m256i sum = _mm256_add_epi32(_mm256_and_si256(_mm256_add_epi32(dB, dA), useVertical),
                                             _mm256_and_si256(_mm256_add_epi32(dR, dL), useHorizontal));
        const __m256 divisor = _mm256_cvtepi32_ps(_mm256_blendv_epi8(_mm256_set1_epi32(1), sum, active));
        const ThirdPassWeights weights{dB, dA, dR, dL, useVertical, useHorizontal, divisor};
        const __m256i rebuilt = composePixels(thirdPassChannel(weights, b.red, a.red, r.red, l.red),
                                              thirdPassChannel(weights, b.green, a.green, r.green, l.green),
                                              thirdPassChannel(weights, b.blue, a.blue, r.blue, l.blue));
        auto* out = reinterpret_cast<__m256i*>(pixels + j);
        _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_loadu_si256(out), rebuilt, active));
    }
    return j;
}

VANISK_WIDE_ENTRY static int32_t secondPassColumnsWide(const SecondPassColumns& row) {
    const int32_t last = row.width - 2;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i m = _mm256_set1_epi32(row.row);
    const __m256i height = _mm256_set1_epi32(row.height);
    const __m256i pitch = _mm256_set1_epi32(row.pitchPixels);
    const __m256i stays = _mm256_set1_epi32(-2);
    const __m256i threshold = _mm256_set1_epi32(row.t2);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const auto* origin = reinterpret_cast<const int*>(row.origin);
    Pixel32* const pixels = row.origin + std::ptrdiff_t{row.row} * row.pitchPixels;
    int32_t j = 1;
    for (; j + 7 <= last; j += 8) {
        auto* states = reinterpret_cast<__m256i*>(row.states + j);
        auto* lastBelow = reinterpret_cast<__m256i*>(row.lastBelow + j);
        const __m256i state = _mm256_loadu_si256(states);
        const __m256i waiting = _mm256_cmpeq_epi32(state, zero);
        const __m256i below = _mm256_loadu_si256(lastBelow);
        const __m256i above = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.nextAbove + j));
        // Both partners, in a column whose run has not stayed.
        const __m256i candidate = _mm256_andnot_si256(
            _mm256_cmpeq_epi32(above, height), _mm256_and_si256(waiting, _mm256_cmpgt_epi32(below, _mm256_set1_epi32(-1))));
        __m256i rebuilt = zero;
        if (laneBits(candidate) != 0) {
            const __m256i columns = _mm256_add_epi32(_mm256_set1_epi32(j), lanes);
            const SplitChannels p = splitPixels(_mm256_mask_i32gather_epi32(
                zero, origin, _mm256_add_epi32(_mm256_mullo_epi32(below, pitch), columns), candidate, 4));
            const SplitChannels q = splitPixels(_mm256_mask_i32gather_epi32(
                zero, origin, _mm256_add_epi32(_mm256_mullo_epi32(above, pitch), columns), candidate, 4));
            rebuilt = _mm256_and_si256(candidate, _mm256_cmpgt_epi32(threshold, absoluteDifferences(p.red, q.red)));
            rebuilt = _mm256_and_si256(rebuilt, _mm256_cmpgt_epi32(threshold, absoluteDifferences(p.green, q.green)));
            rebuilt = _mm256_and_si256(rebuilt, _mm256_cmpgt_epi32(threshold, absoluteDifferences(p.blue, q.blue)));
            if (laneBits(rebuilt) != 0) {
                const __m256i dp = _mm256_sub_epi32(m, below);
                const __m256i dq = _mm256_sub_epi32(above, m);
                const __m256 divisor =
                    _mm256_cvtepi32_ps(_mm256_blendv_epi8(_mm256_set1_epi32(1), _mm256_add_epi32(dp, dq), rebuilt));
                const __m256i colours = composePixels(exactQuotient(crossWeighted(p.red, dp, q.red, dq), divisor),
                                                      exactQuotient(crossWeighted(p.green, dp, q.green, dq), divisor),
                                                      exactQuotient(crossWeighted(p.blue, dp, q.blue, dq), divisor));
                auto* out = reinterpret_cast<__m256i*>(pixels + j);
                _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_loadu_si256(out), colours, rebuilt));
                _mm256_storeu_si256(states, _mm256_blendv_epi8(state, _mm256_set1_epi32(kStateSecondPass), rebuilt));
            }
        }
        // Known and rebuilt pixels are the columns' last known ones; every
        // other waiting pixel leaves its column staying until the next.
        const __m256i known = _mm256_or_si256(_mm256_andnot_si256(waiting, _mm256_set1_epi32(-1)), rebuilt);
        _mm256_storeu_si256(lastBelow, _mm256_blendv_epi8(stays, m, known));
    }
    return j;
}

const PassKernels kWidePassKernels{firstPassRowWide, secondPassColumnsWide, thirdPassRowWide, firstStateFromWide};

#endif

namespace {

// The plain builds: the row loops handle no column and leave the whole row to
// the stage's own loop, which is the plain version of every pass.
int32_t firstPassRowPlain(const FirstPassRow&) { return 1; }
int32_t thirdPassRowPlain(const ThirdPassRow&, int32_t&) { return 1; }
int32_t secondPassColumnsPlain(const SecondPassColumns&) { return 1; }

int32_t firstStateFromPlain(const int32_t* states, int32_t from, int32_t end, bool waiting) {
    while (from < end && (states[from] == 0) != waiting) ++from;
    return from;
}

}  // namespace

const PassKernels kPlainPassKernels{firstPassRowPlain, secondPassColumnsPlain, thirdPassRowPlain, firstStateFromPlain};

}  // namespace vanisk

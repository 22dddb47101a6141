// SSE2 loops, compiled for SSE2 on every x86 build and run only where the
// processor has it (platform/cpu.h). Up, which has no chain from byte to
// byte, for every pixel size; the filters whose bytes depend on the pixel to
// their left (Sub, Average, Paeth) for pixels of 2, 3, 4, 6 and 8 bytes: one pixel per step, all of
// its bytes at once, the left and upper-left pixels kept in registers. Paeth for pixels of 1 and 2
// bytes goes further: most of the predictor is worked out ahead for sixteen bytes (see PaethRuns);
// for 3 and 6 bytes the rows are read and written in sixteen-byte groups (see UndoPaethByPixels).
// Sub of 1-byte pixels is a running sum, sixteen bytes a step. Average of pixels of one byte or
// less gains nothing from vectors (one byte per step either way) and goes to the plain loops.
#include "unfilter_vector.h"

#include "platform/cpu.h"
#include "unfilter.h"

#if REVIRU_SSE2_LOOPS
#include <emmintrin.h>
#include <smmintrin.h>

#include <cstring>

REVIRU_BEGIN_SSE2

namespace {
namespace vector_loops {

// One pixel of B bytes into the low bytes of a register, and back; never a
// byte beyond the pixel, which may be the end of the row. Built from 32- and
// 16-bit moves: a copy of an odd size through memory would stall every step.
std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t bits;
    std::memcpy(&bits, p, 4);
    return bits;
}

std::uint16_t Load16(const std::uint8_t* p) {
    std::uint16_t bits;
    std::memcpy(&bits, p, 2);
    return bits;
}

template <int B>
__m128i LoadPixel(const std::uint8_t* p);
template <>
__m128i LoadPixel<2>(const std::uint8_t* p) {
    return _mm_cvtsi32_si128(static_cast<int>(Load16(p)));
}
template <>
__m128i LoadPixel<3>(const std::uint8_t* p) {
    return _mm_cvtsi32_si128(static_cast<int>(Load16(p) | std::uint32_t{p[2]} << 16));
}
template <>
__m128i LoadPixel<4>(const std::uint8_t* p) {
    return _mm_cvtsi32_si128(static_cast<int>(Load32(p)));
}
template <>
__m128i LoadPixel<6>(const std::uint8_t* p) {
    return _mm_insert_epi16(_mm_cvtsi32_si128(static_cast<int>(Load32(p))), Load16(p + 4), 2);
}
template <>
__m128i LoadPixel<8>(const std::uint8_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

template <int B>
void StorePixel(std::uint8_t* p, __m128i pixel);
template <>
void StorePixel<2>(std::uint8_t* p, __m128i pixel) {
    const auto bits = static_cast<std::uint16_t>(_mm_cvtsi128_si32(pixel));
    std::memcpy(p, &bits, 2);
}
template <>
void StorePixel<3>(std::uint8_t* p, __m128i pixel) {
    const auto bits = static_cast<std::uint32_t>(_mm_cvtsi128_si32(pixel));
    const auto low = static_cast<std::uint16_t>(bits);
    std::memcpy(p, &low, 2);
    p[2] = static_cast<std::uint8_t>(bits >> 16);
}
template <>
void StorePixel<4>(std::uint8_t* p, __m128i pixel) {
    const auto bits = static_cast<std::uint32_t>(_mm_cvtsi128_si32(pixel));
    std::memcpy(p, &bits, 4);
}
template <>
void StorePixel<6>(std::uint8_t* p, __m128i pixel) {
    const auto bits = static_cast<std::uint32_t>(_mm_cvtsi128_si32(pixel));
    const auto high = static_cast<std::uint16_t>(_mm_extract_epi16(pixel, 2));
    std::memcpy(p, &bits, 4);
    std::memcpy(p + 4, &high, 2);
}
template <>
void StorePixel<8>(std::uint8_t* p, __m128i pixel) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), pixel);
}

__m128i Absolute16(__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); }

// where mask is all ones, `ifSet`, elsewhere `otherwise`
__m128i Select(__m128i mask, __m128i ifSet, __m128i otherwise) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, otherwise));
}

// The bytes of an incomplete last pixel (only rows cut at odd lengths have
// one) are done one at a time, as the plain loop does them.
template <int B, typename Predictor>
void FinishTail(const std::uint8_t* previous, std::uint8_t* row, std::int32_t from,
                std::int32_t length, Predictor predict) {
    for (std::int32_t i = from; i < length; ++i) {
        const std::uint8_t left = i >= B ? row[i - B] : 0;
        const std::uint8_t upperLeft = i >= B ? previous[i - B] : 0;
        row[i] = static_cast<std::uint8_t>(row[i] + predict(left, previous[i], upperLeft));
    }
}

template <int B>
void UndoSub(std::uint8_t* row, std::int32_t length) {
    __m128i left = _mm_setzero_si128();
    std::int32_t i = 0;
    for (; i + B <= length; i += B) {
        left = _mm_add_epi8(LoadPixel<B>(row + i), left);
        StorePixel<B>(row + i, left);
    }
    FinishTail<B>(row, row, i, length,
                  [](std::uint8_t l, std::uint8_t, std::uint8_t) { return l; });
}

template <int B>
void UndoAverage(const std::uint8_t* previous, std::uint8_t* row, std::int32_t length) {
    const __m128i one = _mm_set1_epi8(1);
    __m128i left = _mm_setzero_si128();
    std::int32_t i = 0;
    for (; i + B <= length; i += B) {
        const __m128i above = LoadPixel<B>(previous + i);
        // avg_epu8 rounds up; the filter rounds down, one less where the sum is odd.
        const __m128i odd = _mm_and_si128(_mm_xor_si128(left, above), one);
        const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(left, above), odd);
        left = _mm_add_epi8(LoadPixel<B>(row + i), mean);
        StorePixel<B>(row + i, left);
    }
    FinishTail<B>(previous, row, i, length, [](std::uint8_t l, std::uint8_t a, std::uint8_t) {
        return static_cast<std::uint8_t>((l + a) / 2);
    });
}

// The Paeth predictor of one pixel in 16-bit lanes, the filtered bytes
// added: the distances to left, above and upper-left are |above - upperLeft|,
// |left - upperLeft| and their sum's absolute value; the nearest wins, ties in
// the order left, above, upper-left. All lanes hold bytes (high halves zero),
// so a byte-wise add gives each sum modulo 256 and keeps the high halves
// zero. The three possible results are summed before the choice, so that
// what waits for the left pixel is two distances, two compares and two
// selections.
// `Choose` selects bytes by a mask: three instructions with SSE2, one blend
// with SSE4.1, whose loops (UndoPaethBlended) take a step off the chain.
struct ChooseBySse2 {
    static __m128i Of(__m128i mask, __m128i ifSet, __m128i otherwise) {
        return Select(mask, ifSet, otherwise);
    }
};
#if REVIRU_SHUFFLE_LOOPS
struct ChooseBySse41 {
    REVIRU_BLEND_TARGET static __m128i Of(__m128i mask, __m128i ifSet, __m128i otherwise) {
        return _mm_blendv_epi8(otherwise, ifSet, mask);
    }
};
#endif

template <typename Choose>
inline __m128i PaethPixel(__m128i left, __m128i above, __m128i upperLeft, __m128i filtered) {
    const __m128i aboveLessUpperLeft = _mm_sub_epi16(above, upperLeft);
    const __m128i toLeft = Absolute16(aboveLessUpperLeft);
    const __m128i aboveResult = _mm_add_epi8(above, filtered);
    const __m128i upperLeftResult = _mm_add_epi8(upperLeft, filtered);
    const __m128i leftResult = _mm_add_epi8(left, filtered);
    const __m128i leftLessUpperLeft = _mm_sub_epi16(left, upperLeft);
    const __m128i toAbove = Absolute16(leftLessUpperLeft);
    const __m128i toUpperLeft = Absolute16(_mm_add_epi16(leftLessUpperLeft, aboveLessUpperLeft));
    const __m128i notLeft = _mm_cmpgt_epi16(toLeft, _mm_min_epi16(toAbove, toUpperLeft));
    const __m128i upperLeftNearer = _mm_cmpgt_epi16(toAbove, toUpperLeft);
    return Choose::Of(notLeft, Choose::Of(upperLeftNearer, upperLeftResult, aboveResult),
                      leftResult);
}

// Paeth a pixel a step, each pixel loaded and stored on its own (pixels of 4
// and 8 bytes lie whole in 32- and 64-bit moves).
template <int B, typename Choose>
void UndoPaeth(const std::uint8_t* previous, std::uint8_t* row, std::int32_t length) {
    const __m128i zero = _mm_setzero_si128();
    __m128i left = zero, upperLeft = zero;
    std::int32_t i = 0;
    for (; i + B <= length; i += B) {
        const __m128i above = _mm_unpacklo_epi8(LoadPixel<B>(previous + i), zero);
        const __m128i filtered = _mm_unpacklo_epi8(LoadPixel<B>(row + i), zero);
        left = PaethPixel<Choose>(left, above, upperLeft, filtered);
        StorePixel<B>(row + i, _mm_packus_epi16(left, left));
        upperLeft = above;
    }
    FinishTail<B>(previous, row, i, length, PaethPredictor);
}

// Paeth for pixels of 1 and 2 bytes, where the loop above does one pixel per
// step with all of the predictor behind the left pixel. For fixed above (b)
// and upper-left (c) bytes the predictor is the left byte a, except for a in
// one run of values next to c: there it is b on b's side of a split point and
// c on the other side. With d = b - c > 0 that run is c - 2d < a < b, with b
// from a >= c - d/2 on; with d < 0 it is b < a < c - 2d, with b up to
// a <= c - d/2; with d = 0 it is empty. The run, the split and the two
// results with the filtered byte already added are worked out sixteen bytes
// at a time; what depends on the left byte is then one subtraction, two
// compares and two selections a byte.
template <int B>
struct PaethRuns {
    // 32 bits, so that the compares take them straight from memory
    alignas(16) std::int32_t start[16 * B];        // the first value of a in the run
    alignas(16) std::uint32_t runLength[16 * B];   // 0 where the run is empty
    alignas(16) std::int32_t split[16 * B];        // the value of a where the second result starts
    alignas(16) std::uint8_t beforeSplit[16 * B];  // the result before it, filtered byte added
    alignas(16) std::uint8_t fromSplit[16 * B];    // and from it on
    alignas(16) std::uint8_t filtered[16 * B];
};

// Eight 16-bit lanes into 32-bit ones, `high` their upper halves.
template <typename T>
void StoreWidened(T* to, __m128i lanes, __m128i high) {
    _mm_store_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi16(lanes, high));
    _mm_store_si128(reinterpret_cast<__m128i*>(to + 4), _mm_unpackhi_epi16(lanes, high));
}

// The run of left values in which the predictor is not the left byte, for
// eight above and upper-left bytes in 16-bit lanes (see PaethRuns).
struct RunBounds {
    __m128i rising;     // all ones where above > upper-left
    __m128i start;      // the first value of the run
    __m128i runLength;  // 0 where the run is empty
    __m128i split;      // where the second result starts
};

inline RunBounds PaethRunBounds(__m128i above, __m128i upperLeft) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    const __m128i difference = _mm_sub_epi16(above, upperLeft);
    const __m128i rising = _mm_cmpgt_epi16(difference, zero);
    const __m128i distance = Absolute16(difference);
    const __m128i twice = _mm_add_epi16(distance, distance);
    const __m128i half = _mm_srli_epi16(distance, 1);
    const __m128i runLength = _mm_subs_epu16(_mm_add_epi16(twice, distance), one);
    const __m128i start = _mm_sub_epi16(_mm_add_epi16(upperLeft, one),
                                        _mm_add_epi16(distance, _mm_and_si128(rising, distance)));
    const __m128i split =
        _mm_add_epi16(start, Select(rising, _mm_sub_epi16(_mm_sub_epi16(twice, one), half),
                                    _mm_add_epi16(distance, half)));
    return {rising, start, runLength, split};
}

// Eight bytes of `above`, `upperLeft` (16-bit lanes) into the run tables at `at`.
template <int B>
void PrepareRuns(__m128i above, __m128i upperLeft, PaethRuns<B>& runs, int at) {
    const __m128i zero = _mm_setzero_si128();
    const auto [rising, start, runLength, split] = PaethRunBounds(above, upperLeft);
    StoreWidened(runs.start + at, start, _mm_srai_epi16(start, 15));
    StoreWidened(runs.runLength + at, runLength, zero);
    StoreWidened(runs.split + at, split, _mm_srai_epi16(split, 15));
}

// Sixteen bytes into the run tables from `at` on.
template <int B>
void PrepareRuns(const std::uint8_t* above, const std::uint8_t* upperLeft,
                 const std::uint8_t* filtered, PaethRuns<B>& runs, int at) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upperLeft));
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(filtered));
    PrepareRuns(_mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero), runs, at);
    PrepareRuns(_mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero), runs, at + 8);
    // b > c as unsigned bytes
    const __m128i signBits = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i rising = _mm_cmpgt_epi8(_mm_xor_si128(b, signBits), _mm_xor_si128(c, signBits));
    _mm_store_si128(reinterpret_cast<__m128i*>(runs.beforeSplit + at),
                    _mm_add_epi8(Select(rising, c, b), x));
    _mm_store_si128(reinterpret_cast<__m128i*>(runs.fromSplit + at),
                    _mm_add_epi8(Select(rising, b, c), x));
    _mm_store_si128(reinterpret_cast<__m128i*>(runs.filtered + at), x);
}

// Which of two values a comparison picks is as good as random in real
// images, and a branch would be mispredicted every other byte; compilers may
// make the plain conditional a branch, so these two say conditional move.
// Register operands only: a memory operand would put a load on the chain
// from one left byte to the next.
// `below ? ifTrue : otherwise` for unsigned `value < limit`, and for signed.
inline unsigned SelectIfBelow(unsigned value, unsigned limit, unsigned ifTrue, unsigned otherwise) {
    asm("cmpl %[limit], %[value]\n\tcmovbl %[ifTrue], %[result]"
        : [result] "+r"(otherwise)
        : [value] "r"(value), [limit] "r"(limit), [ifTrue] "r"(ifTrue)
        : "cc");
    return otherwise;
}

inline unsigned SelectIfLess(int value, int limit, unsigned ifTrue, unsigned otherwise) {
    asm("cmpl %[limit], %[value]\n\tcmovll %[ifTrue], %[result]"
        : [result] "+r"(otherwise)
        : [value] "r"(value), [limit] "r"(limit), [ifTrue] "r"(ifTrue)
        : "cc");
    return otherwise;
}

// The part of the predictor that waits for the left byte; returns the
// reconstructed byte.
template <int B>
inline unsigned PaethFromRuns(const PaethRuns<B>& runs, int j, unsigned left) {
    const unsigned leftPredicted = (left + runs.filtered[j]) & 0xFFu;
    const unsigned inRun = left - static_cast<unsigned>(runs.start[j]);
    // Compared with the left byte itself, not with its offset in the run, so
    // that this selection need not wait for the subtraction.
    const unsigned predictedInRun =
        SelectIfLess(static_cast<int>(left), runs.split[j], runs.beforeSplit[j], runs.fromSplit[j]);
    return SelectIfBelow(inRun, runs.runLength[j], predictedInRun, leftPredicted);
}

// Sixteen pixels a step; B chains run side by side, one for each byte of the
// pixel, each in a register of its own.
template <int B>
void UndoPaethByRuns(const std::uint8_t* previous, std::uint8_t* row, std::int32_t length) {
    static_assert(B == 1 || B == 2, "one chain for each byte of the pixel");
    const std::int32_t first = B < length ? B : length;
    for (std::int32_t i = 0; i < first; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + previous[i]);
    unsigned left0 = row[0];
    unsigned left1 = B > 1 && first > 1 ? row[1] : 0;
    PaethRuns<B> runs;
    std::int32_t i = first;
    for (; i + 16 * B <= length; i += 16 * B) {
        for (int part = 0; part < B; ++part)
            PrepareRuns(previous + i + 16 * part, previous + i + 16 * part - B, row + i + 16 * part,
                        runs, 16 * part);
        std::uint8_t* out = row + i;
        // two bytes a round, which for 1-byte pixels halves the loop's own work
        for (int j = 0; j < 16 * B; j += 2) {
            out[j] = static_cast<std::uint8_t>(left0 = PaethFromRuns(runs, j, left0));
            if constexpr (B == 1)
                out[j + 1] = static_cast<std::uint8_t>(left0 = PaethFromRuns(runs, j + 1, left0));
            else
                out[j + 1] = static_cast<std::uint8_t>(left1 = PaethFromRuns(runs, j + 1, left1));
        }
    }
    for (; i < length; ++i)
        row[i] = static_cast<std::uint8_t>(
            row[i] + PaethPredictor(row[i - B], previous[i], previous[i - B]));
}

__m128i LoadBytes(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The whole predictor for one pixel in 16-bit lanes, the filtered bytes
// added: the reconstructed pixel. The lanes above the pixel's own carry bytes
// of the next pixel through the same arithmetic and are never stored. What
// depends on the above and upper-left pixels alone is worked out beside the
// chain from one left pixel to the next.
// The pixels of a 12-byte group (four of 3 bytes, two of 6) from sixteen
// bytes, each in the low lanes of a register of 16-bit lanes.
template <int B>
struct PixelGroup {
    static constexpr int kPixels = 12 / B;
    __m128i pixel[kPixels];
};

template <int B>
PixelGroup<B> SplitGroup(__m128i bytes) {
    const __m128i zero = _mm_setzero_si128();
    PixelGroup<B> group;
    const __m128i first = _mm_unpacklo_epi8(bytes, zero);
    const __m128i second = _mm_unpacklo_epi8(_mm_srli_si128(bytes, 6), zero);
    if constexpr (B == 3) {
        group.pixel[0] = first;
        group.pixel[1] = _mm_srli_si128(first, 6);
        group.pixel[2] = second;
        group.pixel[3] = _mm_srli_si128(second, 6);
    } else {
        group.pixel[0] = first;
        group.pixel[1] = second;
    }
    return group;
}

// Stores a reconstructed pixel with the bytes after it up to 4 (3-byte
// pixels) or 8 (6-byte pixels): the first byte or two of the next pixel,
// which that pixel's own store replaces.
template <int B>
void StoreWidePixel(std::uint8_t* p, __m128i lanes) {
    const __m128i bytes = _mm_packus_epi16(lanes, lanes);
    if constexpr (B == 3) {
        const auto bits = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
        std::memcpy(p, &bits, 4);
    } else {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), bytes);
    }
}

// Paeth for pixels of 3 and 6 bytes, a pixel a step with the whole predictor
// in registers. The rows are read sixteen bytes at a time, a group of 12 bytes
// of pixels a step; the next group is read before this group's stores, which
// write a byte or two into it, and the bytes written past the last group are
// put back from what was read.
template <int B, typename Choose>
void UndoPaethByPixels(const std::uint8_t* previous, std::uint8_t* row, std::int32_t length) {
    static_assert(B == 3 || B == 6, "a group of 12 bytes holds whole pixels");
    constexpr std::int32_t kGroup = 12;
    constexpr int kSpill = B == 3 ? 1 : 2;  // bytes a store writes past its pixel
    std::int32_t i = 0;
    if (length >= B + kGroup + 16) {
        const __m128i zero = _mm_setzero_si128();
        for (; i < B; ++i) row[i] = static_cast<std::uint8_t>(row[i] + previous[i]);
        __m128i left = _mm_unpacklo_epi8(LoadPixel<B>(row), zero);
        __m128i upperLeft = _mm_unpacklo_epi8(LoadPixel<B>(previous), zero);
        __m128i above = LoadBytes(previous + i);
        __m128i filtered = LoadBytes(row + i);
        for (; i + kGroup + 16 <= length; i += kGroup) {
            const __m128i nextAbove = LoadBytes(previous + i + kGroup);
            const __m128i nextFiltered = LoadBytes(row + i + kGroup);
            const PixelGroup<B> aboves = SplitGroup<B>(above);
            const PixelGroup<B> filtereds = SplitGroup<B>(filtered);
#pragma GCC unroll 4
            for (int k = 0; k < PixelGroup<B>::kPixels; ++k) {
                left = PaethPixel<Choose>(left, aboves.pixel[k], upperLeft, filtereds.pixel[k]);
                upperLeft = aboves.pixel[k];
                StoreWidePixel<B>(row + i + B * k, left);
            }
            above = nextAbove;
            filtered = nextFiltered;
        }
        const auto firstBytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(filtered));
        std::memcpy(row + i, &firstBytes, kSpill);
    }
    FinishTail<B>(previous, row, i, length, PaethPredictor);
}

// Pixels of 3 and 6 bytes read in groups, those of 4 and 8 bytes a pixel at
// a time: their pixels lie whole in 32- and 64-bit moves.
template <int B, typename Choose>
void UndoPaethOfPixels(const std::uint8_t* previous, std::uint8_t* row, std::int32_t length) {
    if constexpr (B == 3 || B == 6)
        UndoPaethByPixels<B, Choose>(previous, row, length);
    else
        UndoPaeth<B, Choose>(previous, row, length);
}

#if REVIRU_SHUFFLE_LOOPS
// The same compiled for SSE4.1, everything it calls inlined into it.
template <int B>
REVIRU_BLEND_TARGET __attribute__((flatten)) void UndoPaethBlended(const std::uint8_t* previous,
                                                                   std::uint8_t* row,
                                                                   std::int32_t length) {
    UndoPaethOfPixels<B, ChooseBySse41>(previous, row, length);
}
#endif

// Up has no chain from byte to byte: sixteen bytes a step.
void UndoUp(const std::uint8_t* previous, std::uint8_t* row, std::int32_t length) {
    std::int32_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + i));
        const __m128i filtered = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(filtered, above));
    }
    for (; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + previous[i]);
}

template <int B>
bool Undo(std::uint8_t filterType, const std::uint8_t* previous, std::uint8_t* row,
          std::int32_t length) {
    switch (filterType) {
        case 1:
            UndoSub<B>(row, length);
            return true;
        case 3:
            UndoAverage<B>(previous, row, length);
            return true;
        case 4:
            if constexpr (B <= 2) UndoPaethByRuns<B>(previous, row, length);
#if REVIRU_SHUFFLE_LOOPS
            else if (platform::BlendLoops())
                UndoPaethBlended<B>(previous, row, length);
#endif
            else
                UndoPaethOfPixels<B, ChooseBySse2>(previous, row, length);
            return true;
        default:
            return false;  // None and the undefined types: nothing to do
    }
}

// Sub of 1-byte pixels: each byte is the sum of the filtered bytes up to it,
// a running sum worked out sixteen bytes a step by shifted adds; what carries
// from step to step is the last sum, in every lane, one add a step.
void UndoSubOfBytes(std::uint8_t* row, std::int32_t length) {
    __m128i carried = _mm_setzero_si128();
    std::int32_t i = 0;
    for (; i + 16 <= length; i += 16) {
        __m128i sums = LoadBytes(row + i);
        sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 1));
        sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 2));
        sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 4));
        sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(sums, carried));
        const __m128i lastPairs = _mm_shufflehi_epi16(_mm_unpackhi_epi8(sums, sums), 0xFF);
        carried = _mm_add_epi8(carried, _mm_shuffle_epi32(lastPairs, 0xFF));
    }
    for (i = i == 0 ? 1 : i; i < length; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - 1]);
}

// Of the 1-byte loops Sub and Paeth have one here; Average gains nothing from
// vectors there (one byte per step either way) and stays with the plain loop.
bool UndoOneBytePixels(std::uint8_t filterType, const std::uint8_t* previous, std::uint8_t* row,
                       std::int32_t length) {
    if (filterType == 1) {
        UndoSubOfBytes(row, length);
        return true;
    }
    if (filterType != 4) return false;
    UndoPaethByRuns<1>(previous, row, length);
    return true;
}

bool UnfilterRow(std::uint8_t filterType, const std::uint8_t* previous, std::uint8_t* row,
                 std::int32_t length, std::int32_t distance) {
    if (filterType == 2) {
        UndoUp(previous, row, length);
        return true;
    }
    switch (distance) {
        case 1:
            return UndoOneBytePixels(filterType, previous, row, length);
        case 2:
            return Undo<2>(filterType, previous, row, length);
        case 3:
            return Undo<3>(filterType, previous, row, length);
        case 4:
            return Undo<4>(filterType, previous, row, length);
        case 6:
            return Undo<6>(filterType, previous, row, length);
        case 8:
            return Undo<8>(filterType, previous, row, length);
        default:
            return false;
    }
}

}  // namespace vector_loops
}  // namespace

REVIRU_END_SSE2

bool UnfilterRowVector(std::uint8_t filterType, const std::uint8_t* previous, std::uint8_t* row,
                       std::int32_t length, std::int32_t distance) {
    return vector_loops::UnfilterRow(filterType, previous, row, length, distance);
}

#else  // a build without SSE2: the plain loops do everything

bool UnfilterRowVector(std::uint8_t, const std::uint8_t*, std::uint8_t*, std::int32_t,
                       std::int32_t) {
    return false;
}

#endif

#include "row_conversions.h"

#include <cstddef>
#include <cstring>

#include "platform/cpu.h"

namespace {

// The forms of pixel the converter knows, keyed by sample bytes, samples and
// kept bytes of a pixel.
constexpr std::uint32_t FormKey(std::uint32_t sampleBytes, std::uint32_t samples,
                                std::uint32_t kept) {
    return sampleBytes * 16 + samples * 4 + kept;
}

enum Form : std::uint32_t {
    kGrey8 = FormKey(1, 1, 1),  // grey and palette: copied
    kGreyAlpha8 = FormKey(1, 2, 1),
    kRgb8 = FormKey(1, 3, 3),
    kRgba8 = FormKey(1, 4, 3),
    kGrey16 = FormKey(2, 1, 1),
    kGreyAlpha16 = FormKey(2, 2, 1),
    kRgb16 = FormKey(2, 3, 3),
    kRgba16 = FormKey(2, 4, 3),
};

}  // namespace

#if REVIRU_SSE2_LOOPS
#include <emmintrin.h>
#include <tmmintrin.h>

REVIRU_BEGIN_SSE2
namespace {
namespace vector_loops {

// Each loop converts the pixels from the first as long as its loads and its
// sixteen-byte stores stay inside the row, and returns how many it did; the
// plain loop does the rest. The count runs in size_t, so that the addresses
// follow it without a 32-bit wrap to keep. A store may write bytes past the pixels of its
// step, which the next step or the plain loop then writes again.

__m128i Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

void Store(std::uint8_t* p, __m128i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes);
}

// The first byte of each 2-byte group of the 32 bytes at p (the high byte of
// a big-endian 16-bit sample, the grey of grey and alpha), in order.
__m128i FirstOfPairs(const std::uint8_t* p) {
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    return _mm_packus_epi16(_mm_and_si128(Load(p), lowBytes),
                            _mm_and_si128(Load(p + 16), lowBytes));
}

// The first byte of each 4-byte group of the 64 bytes at p.
__m128i FirstOfFours(const std::uint8_t* p) {
    const __m128i lowByte = _mm_set1_epi32(0xFF);
    const __m128i low =
        _mm_packs_epi32(_mm_and_si128(Load(p), lowByte), _mm_and_si128(Load(p + 16), lowByte));
    const __m128i high =
        _mm_packs_epi32(_mm_and_si128(Load(p + 32), lowByte), _mm_and_si128(Load(p + 48), lowByte));
    return _mm_packus_epi16(low, high);
}

// Five 3-byte pixels in bytes 0 to 14 with their first and third bytes
// exchanged; byte 15 becomes 0.
__m128i ExchangeEnds(__m128i x) {
    const __m128i middle = _mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0);
    const __m128i first = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0);
    const __m128i third = _mm_setr_epi8(0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0);
    const __m128i fromAfter = _mm_and_si128(_mm_srli_si128(x, 2), first);
    const __m128i fromBefore = _mm_and_si128(_mm_slli_si128(x, 2), third);
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(x, middle), fromAfter), fromBefore);
}

// Four 4-byte pixels (red, green, blue, a fourth byte) as four 3-byte pixels
// of blue, green, red in bytes 0 to 11; bytes 12 to 15 become 0.
__m128i BgrOfFours(__m128i x) {
    // the two 16-bit halves of each pixel exchanged: blue, fourth, red, green
    const __m128i halvesExchanged = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1);
    const __m128i bgr = _mm_or_si128(_mm_and_si128(halvesExchanged, _mm_set1_epi32(0x00FF00FF)),
                                     _mm_and_si128(x, _mm_set1_epi32(0x0000FF00)));
    // two pixels of each 64-bit half side by side in its low 6 bytes
    const __m128i firsts = _mm_and_si128(bgr, _mm_set_epi32(0, -1, 0, -1));
    const __m128i seconds =
        _mm_and_si128(_mm_srli_epi64(bgr, 8), _mm_set_epi32(0xFFFF, static_cast<int>(0xFF000000u),
                                                            0xFFFF, static_cast<int>(0xFF000000u)));
    const __m128i pairs = _mm_or_si128(firsts, seconds);
    return _mm_or_si128(_mm_move_epi64(pairs), _mm_slli_si128(_mm_srli_si128(pairs, 8), 6));
}

// The first count past the last step that may start: a step at k needs the
// pixels k to k + needed - 1.
std::size_t StepsEnd(std::uint32_t pixels, std::uint32_t needed) {
    return pixels < needed ? 0 : std::size_t{pixels} - needed + 1;
}

std::uint32_t GreyOfPairs(std::uint8_t* destination, const std::uint8_t* source,
                          std::uint32_t pixels) {
    std::size_t k = 0;
    for (const std::size_t end = StepsEnd(pixels, 16); k < end; k += 16)
        Store(destination + k, FirstOfPairs(source + 2 * k));
    return static_cast<std::uint32_t>(k);
}

std::uint32_t GreyOfFours(std::uint8_t* destination, const std::uint8_t* source,
                          std::uint32_t pixels) {
    std::size_t k = 0;
    for (const std::size_t end = StepsEnd(pixels, 16); k < end; k += 16)
        Store(destination + k, FirstOfFours(source + 4 * k));
    return static_cast<std::uint32_t>(k);
}

std::uint32_t Rgb8(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t pixels) {
    std::size_t k = 0;
    for (const std::size_t end = StepsEnd(pixels, 6); k < end; k += 5)
        Store(destination + 3 * k, ExchangeEnds(Load(source + 3 * k)));
    return static_cast<std::uint32_t>(k);
}

std::uint32_t Rgba8(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t pixels) {
    std::size_t k = 0;
    for (const std::size_t end = StepsEnd(pixels, 6); k < end; k += 4)
        Store(destination + 3 * k, BgrOfFours(Load(source + 4 * k)));
    return static_cast<std::uint32_t>(k);
}

std::uint32_t Rgb16(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t pixels) {
    std::size_t k = 0;
    for (const std::size_t end = StepsEnd(pixels, 6); k < end; k += 5)
        Store(destination + 3 * k, ExchangeEnds(FirstOfPairs(source + 6 * k)));
    return static_cast<std::uint32_t>(k);
}

std::uint32_t Rgba16(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t pixels) {
    std::size_t k = 0;
    for (const std::size_t end = StepsEnd(pixels, 6); k < end; k += 4)
        Store(destination + 3 * k, BgrOfFours(FirstOfPairs(source + 8 * k)));
    return static_cast<std::uint32_t>(k);
}

#if REVIRU_SHUFFLE_LOOPS
// The same colour loops with SSSE3's byte shuffle: blue, green and red of
// five 3-byte pixels or of four 4-byte pixels, in one instruction.
REVIRU_SHUFFLE_TARGET __m128i ReverseThrees(__m128i x) {
    return _mm_shuffle_epi8(x, _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1));
}

REVIRU_SHUFFLE_TARGET __m128i ReverseFours(__m128i x) {
    return _mm_shuffle_epi8(x,
                            _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
}

REVIRU_SHUFFLE_TARGET std::uint32_t ShuffledRgb8(std::uint8_t* destination,
                                                 const std::uint8_t* source, std::uint32_t pixels) {
    std::size_t k = 0;
    for (const std::size_t end = StepsEnd(pixels, 6); k < end; k += 5)
        Store(destination + 3 * k, ReverseThrees(Load(source + 3 * k)));
    return static_cast<std::uint32_t>(k);
}

REVIRU_SHUFFLE_TARGET std::uint32_t ShuffledRgba8(std::uint8_t* destination,
                                                  const std::uint8_t* source,
                                                  std::uint32_t pixels) {
    std::size_t k = 0;
    for (const std::size_t end = StepsEnd(pixels, 6); k < end; k += 4)
        Store(destination + 3 * k, ReverseFours(Load(source + 4 * k)));
    return static_cast<std::uint32_t>(k);
}

REVIRU_SHUFFLE_TARGET std::uint32_t ShuffledRgb16(std::uint8_t* destination,
                                                  const std::uint8_t* source,
                                                  std::uint32_t pixels) {
    std::size_t k = 0;
    for (const std::size_t end = StepsEnd(pixels, 6); k < end; k += 5)
        Store(destination + 3 * k, ReverseThrees(FirstOfPairs(source + 6 * k)));
    return static_cast<std::uint32_t>(k);
}

REVIRU_SHUFFLE_TARGET std::uint32_t ShuffledRgba16(std::uint8_t* destination,
                                                   const std::uint8_t* source,
                                                   std::uint32_t pixels) {
    std::size_t k = 0;
    for (const std::size_t end = StepsEnd(pixels, 6); k < end; k += 4)
        Store(destination + 3 * k, ReverseFours(FirstOfPairs(source + 8 * k)));
    return static_cast<std::uint32_t>(k);
}
#endif

// The pixels from the first that a vector loop converted: 0 where none runs.
std::uint32_t ConvertPrefix(std::uint32_t form, std::uint8_t* destination,
                            const std::uint8_t* source, std::uint32_t pixels) {
#if REVIRU_SHUFFLE_LOOPS
    if (platform::ShuffleLoops()) {
        switch (form) {
            case kRgb8:
                return ShuffledRgb8(destination, source, pixels);
            case kRgba8:
                return ShuffledRgba8(destination, source, pixels);
            case kRgb16:
                return ShuffledRgb16(destination, source, pixels);
            case kRgba16:
                return ShuffledRgba16(destination, source, pixels);
            default:
                break;  // the grey loops shuffle nothing
        }
    }
#endif
    switch (form) {
        case kGreyAlpha8:
        case kGrey16:
            return GreyOfPairs(destination, source, pixels);
        case kGreyAlpha16:
            return GreyOfFours(destination, source, pixels);
        case kRgb8:
            return Rgb8(destination, source, pixels);
        case kRgba8:
            return Rgba8(destination, source, pixels);
        case kRgb16:
            return Rgb16(destination, source, pixels);
        case kRgba16:
            return Rgba16(destination, source, pixels);
        default:
            return 0;
    }
}

}  // namespace vector_loops
}  // namespace
REVIRU_END_SSE2
#endif

void ExpandTwoBitRow(std::uint8_t* destination, const std::uint8_t* source, std::int32_t length) {
    // From the last byte backwards: destination bytes 2i and 2i + 1 lie at or
    // after source byte i, so a source byte is always read before the widening
    // overwrites it, and the row can be widened in place without a copy.
    for (std::int32_t i = length - 1; i >= 0; --i) {
        const std::uint8_t pixels = source[i];
        const auto first =
            static_cast<std::uint8_t>(((pixels >> 6) & 3) << 4 | ((pixels >> 4) & 3));
        const auto second = static_cast<std::uint8_t>(((pixels >> 2) & 3) << 4 | (pixels & 3));
        destination[2 * i] = first;
        destination[2 * i + 1] = second;
    }
}

namespace {

// The plain loop of every form: S source bytes per pixel; the first sample
// (grey) or the first three (red, green, blue) at sample size Z are kept,
// colours reversed, a pixel every `step` destination bytes.
template <std::uint32_t S, std::uint32_t Z, std::uint32_t Kept>
void Gather(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t pixels,
            std::size_t step) {
    for (std::uint32_t k = 0; k < pixels; ++k, source += S, destination += step) {
        if (Kept == 1) {
            destination[0] = source[0];
        } else {
            const std::uint8_t red = source[0];
            const std::uint8_t green = source[Z];
            destination[0] = source[2 * Z];
            destination[1] = green;
            destination[2] = red;
        }
    }
}

// Red, green, blue (and alpha) of 8 bits to blue, green, red side by side,
// a pixel per 32-bit move on little-endian processors: the pixel's bytes
// reversed and shifted down. Each store also writes the first byte of the
// next pixel, which that pixel's own store then replaces; the last pixel goes
// byte by byte, so nothing beyond the row is read or written.
template <std::uint32_t S>
void ReverseColours(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t pixels) {
    if (pixels == 0) return;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (; pixels > 1; --pixels, source += S, destination += 3) {
        std::uint32_t bits;
        std::memcpy(&bits, source, 4);
        bits = __builtin_bswap32(bits) >> 8;
        std::memcpy(destination, &bits, 4);
    }
#endif
    Gather<S, 1, 3>(destination, source, pixels, 3);
}

// Pixels side by side, from the first that the vector loops left.
void ConvertSideBySide(std::uint32_t form, std::uint8_t* destination, const std::uint8_t* source,
                       std::uint32_t pixels) {
    std::uint32_t k = 0;
#if REVIRU_SSE2_LOOPS
    if (platform::VectorLoops()) k = vector_loops::ConvertPrefix(form, destination, source, pixels);
#endif
    const std::uint32_t rest = pixels - k;
    switch (form) {
        case kGrey8:
            return static_cast<void>(std::memcpy(destination + k, source + k, rest));
        case kGreyAlpha8:
        case kGrey16:
            return Gather<2, 1, 1>(destination + k, source + 2 * k, rest, 1);
        case kGreyAlpha16:
            return Gather<4, 2, 1>(destination + k, source + 4 * k, rest, 1);
        case kRgb8:
            return ReverseColours<3>(destination + 3 * k, source + 3 * k, rest);
        case kRgba8:
            return ReverseColours<4>(destination + 3 * k, source + 4 * k, rest);
        case kRgb16:
            return Gather<6, 2, 3>(destination + 3 * k, source + 6 * k, rest, 3);
        case kRgba16:
            return Gather<8, 2, 3>(destination + 3 * k, source + 8 * k, rest, 3);
        default:
            return;
    }
}

// Pixels `step` bytes apart, as an Adam7 pass row places them.
void ConvertSpread(std::uint32_t form, std::uint8_t* destination, const std::uint8_t* source,
                   std::uint32_t pixels, std::size_t step) {
    switch (form) {
        case kGrey8:
            return Gather<1, 1, 1>(destination, source, pixels, step);
        case kGreyAlpha8:
        case kGrey16:
            return Gather<2, 1, 1>(destination, source, pixels, step);
        case kGreyAlpha16:
            return Gather<4, 2, 1>(destination, source, pixels, step);
        case kRgb8:
            return Gather<3, 1, 3>(destination, source, pixels, step);
        case kRgba8:
            return Gather<4, 1, 3>(destination, source, pixels, step);
        case kRgb16:
            return Gather<6, 2, 3>(destination, source, pixels, step);
        case kRgba16:
            return Gather<8, 2, 3>(destination, source, pixels, step);
        default:
            return;
    }
}

// 1-bit pixels into a 1-bit DIB row.
void PlaceBits(std::uint8_t* line, const std::uint8_t* source, std::uint32_t pixels,
               std::uint32_t firstColumn, std::uint32_t columnStep) {
    std::uint32_t x = firstColumn;
    for (std::uint32_t k = 0; k < pixels; ++k, x += columnStep) {
        const auto mask = static_cast<std::uint8_t>(0x80u >> (x % 8));
        std::uint8_t& byte = line[x / 8];
        const bool set = ((source[k / 8] >> (7 - k % 8)) & 1) != 0;
        byte = static_cast<std::uint8_t>(set ? byte | mask : byte & ~mask);
    }
}

// 2- and 4-bit pixels both become one half of a DIB byte.
template <std::uint32_t Bits>
void PlaceNibbles(std::uint8_t* line, const std::uint8_t* source, std::uint32_t pixels,
                  std::uint32_t firstColumn, std::uint32_t columnStep) {
    constexpr std::uint32_t perByte = 8 / Bits;
    std::uint32_t x = firstColumn;
    for (std::uint32_t k = 0; k < pixels; ++k, x += columnStep) {
        const std::uint32_t shift = 8 - Bits * (k % perByte + 1);
        const std::uint32_t value = (source[k / perByte] >> shift) & ((1u << Bits) - 1);
        std::uint8_t& byte = line[x / 2];
        byte = static_cast<std::uint8_t>(x % 2 == 0 ? (byte & 0x0F) | (value << 4)
                                                    : (byte & 0xF0) | value);
    }
}

}  // namespace

void ConvertRowToDib(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t pixels,
                     std::uint32_t sampleBytes, std::uint32_t samples, std::uint32_t kept,
                     std::uint32_t columnStep) {
    const std::uint32_t form = FormKey(sampleBytes, samples, kept);
    if (columnStep <= 1) return ConvertSideBySide(form, destination, source, pixels);
    ConvertSpread(form, destination, source, pixels, std::size_t{columnStep} * kept);
}

void PlaceSubBytePixels(std::uint8_t* line, const std::uint8_t* source, std::uint32_t bits,
                        std::uint32_t pixels, std::uint32_t firstColumn, std::uint32_t columnStep) {
    switch (bits) {
        case 1:
            return PlaceBits(line, source, pixels, firstColumn, columnStep);
        case 2:
            return PlaceNibbles<2>(line, source, pixels, firstColumn, columnStep);
        case 4:
            return PlaceNibbles<4>(line, source, pixels, firstColumn, columnStep);
        default:
            return;
    }
}

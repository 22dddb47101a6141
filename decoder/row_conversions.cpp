#include "row_conversions.h"

#include <cstring>

#include "platform/cpu.h"

#if REVIRU_SSE2_LOOPS
#include <emmintrin.h>

REVIRU_BEGIN_SSE2
namespace {
namespace vector_loops {

// The first byte of every 2-byte group for as many whole groups of sixteen
// bytes as there are; returns how many pixels it did.
std::uint32_t EverySecondByte(std::uint8_t* destination, const std::uint8_t* source,
                              std::uint32_t pixels) {
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    std::uint32_t k = 0;
    for (; k + 8 <= pixels; k += 8) {
        const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 2 * k));
        const __m128i firsts = _mm_and_si128(pairs, lowBytes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + k),
                         _mm_packus_epi16(firsts, firsts));
    }
    return k;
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

// S source bytes per pixel; the first sample (grey) or the first three (red,
// green, blue) at sample size Z are kept, colours reversed.
template <std::uint32_t S, std::uint32_t Z, std::uint32_t Kept>
void Gather(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t pixels) {
    for (std::uint32_t k = 0; k < pixels; ++k, source += S, destination += Kept) {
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

// Red, green, blue (and alpha) of 8 bits to blue, green, red, a pixel per
// 32-bit move on little-endian processors: the pixel's bytes reversed and
// shifted down. Each store also writes the first byte of the next pixel, which
// that pixel's own store then replaces; the last pixel goes byte by byte, so
// nothing beyond the row is read or written.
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
    Gather<S, 1, 3>(destination, source, pixels);
}

// The first byte of every 2-byte group (grey of grey and alpha, the high
// byte of a 16-bit grey sample): sixteen source bytes a step where SSE2 runs.
void EverySecondByte(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t pixels) {
    std::uint32_t k = 0;
#if REVIRU_SSE2_LOOPS
    if (platform::VectorLoops()) k = vector_loops::EverySecondByte(destination, source, pixels);
#endif
    Gather<2, 1, 1>(destination + k, source + 2 * k, pixels - k);
}

}  // namespace

void ConvertRowToDib(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t pixels,
                     std::uint32_t sampleBytes, std::uint32_t samples, std::uint32_t kept) {
    switch (sampleBytes * 16 + samples * 4 + kept) {
        case 1 * 16 + 2 * 4 + 1:
            return EverySecondByte(destination, source, pixels);  // grey, alpha
        case 1 * 16 + 3 * 4 + 3:
            return ReverseColours<3>(destination, source, pixels);  // RGB
        case 1 * 16 + 4 * 4 + 3:
            return ReverseColours<4>(destination, source, pixels);  // RGBA
        case 2 * 16 + 1 * 4 + 1:
            return EverySecondByte(destination, source, pixels);  // grey 16
        case 2 * 16 + 2 * 4 + 1:
            return Gather<4, 2, 1>(destination, source, pixels);
        case 2 * 16 + 3 * 4 + 3:
            return Gather<6, 2, 3>(destination, source, pixels);
        case 2 * 16 + 4 * 4 + 3:
            return Gather<8, 2, 3>(destination, source, pixels);
        default:
            return;  // grey and palette of 8 bits and less are copied as they are
    }
}

/*
 * Turns rows of 16- and 32-bit pixels into 24-bit rows by masking out each channel and scaling it
 * to 8 bits. Masks read from a file go through CheckMasks first, because Channel shifts by the
 * lowest set bit and counts the set bits, which yields a channel's value only when they are
 * contiguous. WidenRow adds to the caller's tally, so one tally can serve all rows of an image.
 */
#include "bmp/bit_fields.h"

#include "bmp/little_endian.h"

namespace bmp {

namespace {

// Gives 32 for a zero mask, too far to shift a 32-bit value, so callers handle zero first.
int LowestBit(std::uint32_t mask) {
    int at = 0;
    while (at < 32 && !(mask >> at & 1)) ++at;
    return at;
}

int BitsSet(std::uint32_t mask) {
    int count = 0;
    for (; mask != 0; mask &= mask - 1) ++count;
    return count;
}

bool OneRun(std::uint32_t mask) {
    if (mask == 0) return true;
    const std::uint64_t shifted = mask >> LowestBit(mask);
    // A single run shifted down to bit 0 shares no bit with its successor: 0x7C00 becomes 31, and
    // 31 & 32 is 0.
    return (shifted & (shifted + 1)) == 0;
}

// One channel of `pixel` as 8 bits. Fewer bits are repeated downwards, so
// that their largest value becomes 255 (5 bits: abcde -> abcdeabc); more
// bits keep their top 8.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0;
    const int bits = BitsSet(mask);
    const std::uint32_t value = (pixel & mask) >> LowestBit(mask);
    if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
    std::uint32_t wide = 0;
    // With 5 bits, 16 gives 16 << 3 | 16 >> 2 = 132, and 31 gives 248 | 7 = 255.
    for (int at = 8 - bits; at > -bits; at -= bits) wide |= at >= 0 ? value << at : value >> -at;
    return static_cast<std::uint8_t>(wide);
}

}  // namespace

ChannelMasks DefaultMasks(int bitCount) {
    if (bitCount == 16) return {0x7C00, 0x03E0, 0x001F, 0};
    return {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
}

bool CheckMasks(const ChannelMasks& m, int bitCount, std::string& error) {
    // Shifting a 32-bit value by 32 is undefined, hence the separate case.
    const std::uint32_t within = bitCount == 32 ? 0xFFFFFFFFu : (1u << bitCount) - 1;
    const std::uint32_t all[] = {m.red, m.green, m.blue, m.alpha};
    std::uint32_t seen = 0;
    for (std::uint32_t mask : all) {
        if (!OneRun(mask) || (mask & ~within) != 0 || (mask & seen) != 0) {
            error = "the bit fields of this BMP file do not describe " + std::to_string(bitCount) +
                    "-bit pixels";
            return false;
        }
        seen |= mask;
    }
    if ((m.red | m.green | m.blue) == 0) {
        error = "the bit fields of this BMP file hold no colour";
        return false;
    }
    return true;
}

void WidenRow(const std::uint8_t* source, int bitCount, const ChannelMasks& masks,
              std::int32_t width, std::uint8_t* target, AlphaTally& alpha) {
    const int bytes = bitCount / 8;
    for (std::int32_t x = 0; x < width; ++x, source += bytes, target += 3) {
        const std::uint32_t pixel = bytes == 2 ? Get16(source) : Get32(source);
        target[0] = Channel(pixel, masks.blue);
        target[1] = Channel(pixel, masks.green);
        target[2] = Channel(pixel, masks.red);
        if (masks.alpha != 0) {
            // Compared in place, unscaled; an alpha of 0 counts as not opaque too.
            const std::uint32_t a = pixel & masks.alpha;
            if (a != 0) alpha.anySet = true;
            if (a != masks.alpha) ++alpha.notOpaque;
        }
    }
}

}  // namespace bmp

// The DIB a decoder leaves in the host's block, as tests compare it: padding
// bytes, which carry nothing, are masked, and a short hash stands for the
// pixels where no second decoder is at hand (the golden table on Windows).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dib_image {

using Bytes = std::vector<std::uint8_t>;

// Bytes of pixel data in one DIB row of `width` pixels of `bitsPerPixel` bits.
inline std::uint32_t PixelBytes(std::uint32_t width, std::uint32_t bitsPerPixel) {
    return (width * bitsPerPixel + 7) / 8;
}

// A copy of `height` rows of `stride` bytes with every byte past the pixel
// bytes of each row, and the unused low bits of a row's last pixel byte, set to 0.
inline Bytes MaskPadding(const std::uint8_t* block, std::uint32_t width, std::uint32_t height,
                         std::uint32_t bitsPerPixel, std::uint32_t stride) {
    Bytes out(block, block + static_cast<std::size_t>(height) * stride);
    const std::uint32_t pixelBytes = PixelBytes(width, bitsPerPixel);
    const std::uint32_t usedBits = width * bitsPerPixel % 8;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * stride;
        for (std::uint32_t i = pixelBytes; i < stride; ++i) row[i] = 0;
        if (usedBits != 0) row[pixelBytes - 1] &= static_cast<std::uint8_t>(0xFF << (8 - usedBits));
    }
    return out;
}

// FNV-1a, 64 bits, as 16 hexadecimal digits.
inline std::string Hash(const Bytes& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = digits[hash & 15];
    return text;
}

// One line of the PngSuite golden table: what fioReadHeader (asked for a
// palette) and fioReadDIBImg give for the file, tab-separated.
constexpr const char* kGoldenHeading =
    "name\twidth\theight\tbytesPerLine\tbitsPerPixel\txResolution\tyResolution\t"
    "paletteEntries\tpaletteHash\tdibHash";

inline std::string GoldenLine(const std::string& name, int width, int height, int bytesPerLine,
                              int bitsPerPixel, int xResolution, int yResolution,
                              const Bytes& paletteRgb, const Bytes& maskedDib) {
    std::string line = name;
    for (int value : {width, height, bytesPerLine, bitsPerPixel, xResolution, yResolution,
                      static_cast<int>(paletteRgb.size() / 3)})
        line += "\t" + std::to_string(value);
    return line + "\t" + Hash(paletteRgb) + "\t" + Hash(maskedDib);
}

}  // namespace dib_image

// Host images and stream helpers for the encoder tests: DIBs made from a seed,
// the PNG rows they stand for (top row first, true colour as red, green,
// blue), and zlib inflation of what the module wrote.
#pragma once

#include <cstdint>
#include <vector>

class IhdrChunk;

namespace encoder_fixtures {

using Bytes = std::vector<std::uint8_t>;

// A bottom-up DIB of `height` rows of `stride` bytes. The padding bytes and the
// unused bits of each row's last pixel byte hold `padding` (which a correct
// encoder never lets into a PNG row except as unused bits).
struct Dib {
    std::uint32_t width = 0, height = 0, bitsPerPixel = 0, stride = 0;
    Bytes bytes;

    std::uint32_t PixelBytes() const { return (width * bitsPerPixel + 7) / 8; }
    const std::uint8_t* Row(std::uint32_t top) const {
        return bytes.data() + static_cast<std::size_t>(height - 1 - top) * stride;
    }
    // The pixel at column c of image row r (0 = top), as its DIB bits.
    std::uint32_t Pixel(std::uint32_t r, std::uint32_t c) const;
};

Dib RandomDib(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel,
              std::uint32_t seed, std::uint8_t padding = 0);

// Clears the unused bits of every row's last pixel byte.
void ClearUnusedBits(Dib* dib);

// The PNG pixel bytes of image row r: the DIB's, true colour reordered.
Bytes PngRow(const Dib& dib, std::uint32_t r);

// The whole zlib stream inflated; empty when it is no complete stream.
Bytes Inflate(const std::uint8_t* stream, std::size_t length);

// Reads and writes pixel k of a packed PNG row of `bits`-bit pixels.
std::uint32_t GetPacked(const std::uint8_t* row, std::uint32_t k, std::uint32_t bits);
void SetPacked(std::uint8_t* row, std::uint32_t k, std::uint32_t bits, std::uint32_t value);

// The save header for the DIB: 8-bit true colour for 24 bits per pixel, a
// palette of its depth otherwise, rows filtered with `filterType`.
void FillHeader(IhdrChunk& header, const Dib& dib, std::uint8_t filterType = 3);

// PNG's interlaced image data for the DIB, built pixel by pixel from the
// definition of Adam7, every row with filter type 0 and unused bits 0.
Bytes ReferencePasses(const Dib& dib);

}  // namespace encoder_fixtures

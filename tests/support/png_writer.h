// A tiny PNG writer for tests: images of any accepted colour type and bit depth
// from raw pixels, every row with a filter of the caller's choice, interlaced
// or not, compressed by zlib. It is written from the format's definition alone
// and shares no code with the module.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace png_writer {

using Bytes = std::vector<std::uint8_t>;

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bitDepth = 8;
    std::uint8_t colorType = 0;
    Bytes pixels;  // unfiltered PNG rows of RowBytes each, the top row first
};

std::uint32_t SamplesPerPixel(std::uint8_t colorType);
std::uint32_t BitsPerPixel(const Image& image);
std::uint32_t RowBytes(std::uint32_t width, std::uint32_t bitsPerPixel);

// An image of random pixels (palette indices stay below 2^bitDepth).
Image RandomImage(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
                  std::uint8_t colorType, std::uint32_t seed);

// Chooses the filter type of one filtered row, by its index in the stream.
using FilterChoice = std::function<std::uint8_t(std::uint32_t rowIndex)>;

// The uncompressed image data: filtered rows with their filter bytes, the seven
// Adam7 passes one after the other when `interlaced`.
Bytes ImageData(const Image& image, bool interlaced, const FilterChoice& filterOf);

// A zlib stream; level 0 stores the data, so that a cut at byte n of the
// stream leaves a known number of rows.
Bytes Compress(const Bytes& raw, int level = 9);
Bytes Chunk(const char* type, const Bytes& data);
Bytes IhdrData(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
               std::uint8_t colorType, std::uint8_t interlace);
Bytes BigEndian(std::uint32_t value);

// A whole file: signature, IHDR, the chunks of `beforeIdat`, the compressed
// stream split into IDAT chunks of at most `idatSize` bytes, IEND.
Bytes File(const Image& image, std::uint8_t interlace, const Bytes& compressed,
           const Bytes& beforeIdat = {}, std::size_t idatSize = 1 << 20);

// Convenience: random filters from `seed`, compressed, one file.
Bytes EncodeFile(const Image& image, bool interlaced, std::uint32_t seed);

}  // namespace png_writer

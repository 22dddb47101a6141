/*
 * Turns raw pixel rows into the bytes of a PNG file. ImageData splits the image into passes and
 * filters each row, Compress packs the result into a zlib stream, and File cuts that stream into
 * IDAT chunks behind the signature and header; EncodeFile runs these steps in that order. Each
 * step takes and returns plain bytes, so a test can change them in between. Header values and
 * chunk types are written as given.
 */
#include "png_writer.h"

#include <zlib.h>

#include <cstdlib>
#include <random>
#include <stdexcept>

namespace png_writer {

namespace {

// A pass takes every columnStep-th pixel from startColumn on, in every rowStep-th row from
// startRow on.
struct Pass {
    std::uint32_t startRow, startColumn, rowStep, columnStep;
};
// Written out here again rather than taken from the module, so that the tests
// do not lean on the table they check.
constexpr Pass kPasses[7] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                             {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};

// Bits are numbered from the highest of each byte, as PNG packs pixels: in 0xB4 (10110100), two
// bits at offset 2 read as 3.
std::uint32_t GetBits(const Bytes& row, std::uint32_t bitOffset, std::uint32_t bits) {
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < bits; ++i) {
        const std::uint32_t bit = bitOffset + i;
        value = value << 1 | ((row[bit / 8] >> (7 - bit % 8)) & 1u);
    }
    return value;
}

// Bits are only ever set, so the target must be 0 beforehand. The value 2 in two bits at offset 4
// of an empty byte gives 0x08.
void PutBits(Bytes& row, std::uint32_t bitOffset, std::uint32_t bits, std::uint32_t value) {
    for (std::uint32_t i = 0; i < bits; ++i) {
        const std::uint32_t bit = bitOffset + i;
        const std::uint32_t one = (value >> (bits - 1 - i)) & 1u;
        row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | one << (7 - bit % 8));
    }
}

// Ties must fall to a, then b, then c, or a decoder would predict another byte. For a = 12, b = 9,
// c = 10, p is 11 and the distances are 1, 2 and 1, so a wins over c.
int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Appends the filter byte and the filtered row to `out`.
void AppendFiltered(Bytes& out, const Bytes& row, const Bytes& previous, std::uint8_t filter,
                    std::uint32_t distance) {
    out.push_back(filter);
    for (std::size_t i = 0; i < row.size(); ++i) {
        // The first pixel of a row has no left neighbour; the format counts it as 0, here and for
        // c.
        const int a = i >= distance ? row[i - distance] : 0;
        const int b = previous[i];
        const int c = i >= distance ? previous[i - distance] : 0;
        int predictor = 0;
        switch (filter) {
            case 1:
                predictor = a;
                break;
            case 2:
                predictor = b;
                break;
            case 3:
                // The sum is an int, so it keeps its carry: (200 + 100) / 2 is 150.
                predictor = (a + b) / 2;
                break;
            case 4:
                predictor = Paeth(a, b, c);
                break;
            // Filter 0, like any number above 4, leaves the bytes as they are.
            default:
                break;
        }
        // The difference wraps modulo 256: 5 - 10 is stored as 251, and a decoder's 251 + 10 wraps
        // back to 5.
        out.push_back(static_cast<std::uint8_t>(row[i] - predictor));
    }
}

}  // namespace

std::uint32_t SamplesPerPixel(std::uint8_t colorType) {
    switch (colorType) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        // Grey and palette images have one sample per pixel.
        default:
            return 1;
    }
}

std::uint32_t BitsPerPixel(const Image& image) {
    return SamplesPerPixel(image.colorType) * image.bitDepth;
}

std::uint32_t RowBytes(std::uint32_t width, std::uint32_t bitsPerPixel) {
    return (width * bitsPerPixel + 7) / 8;
}

Image RandomImage(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
                  std::uint8_t colorType, std::uint32_t seed) {
    Image image{width, height, bitDepth, colorType, {}};
    const std::uint32_t rowBytes = RowBytes(width, BitsPerPixel(image));
    // The standard fixes the sequence of mt19937, so a seed gives the same image on every
    // platform.
    std::mt19937 random(seed);
    image.pixels.resize(static_cast<std::size_t>(rowBytes) * height);
    for (auto& byte : image.pixels) byte = static_cast<std::uint8_t>(random());
    // Bits past the last pixel of a row carry nothing; keep them zero so that
    // images compare equal whatever a decoder does with them.
    const std::uint32_t usedBits = width * BitsPerPixel(image);
    if (usedBits % 8 != 0) {
        // Three pixels of 2 bits use 6 bits of their byte, so the mask is 0xFC.
        const auto mask = static_cast<std::uint8_t>(0xFF << (8 - usedBits % 8));
        for (std::uint32_t y = 0; y < height; ++y) image.pixels[(y + 1) * rowBytes - 1] &= mask;
    }
    return image;
}

Bytes ImageData(const Image& image, bool interlaced, const FilterChoice& filterOf) {
    const std::uint32_t bpp = BitsPerPixel(image);
    // Filters compare bytes one whole pixel apart; pixels smaller than a byte use the byte before.
    const std::uint32_t distance = bpp / 8 == 0 ? 1 : bpp / 8;
    const std::uint32_t rowBytes = RowBytes(image.width, bpp);
    Bytes out;
    std::uint32_t rowIndex = 0;
    // A plain image is treated as one pass that takes every pixel.
    const Pass whole{0, 0, 1, 1};
    const Pass* passes = interlaced ? kPasses : &whole;
    const int passCount = interlaced ? 7 : 1;
    for (int p = 0; p < passCount; ++p) {
        const Pass& pass = passes[p];
        // An empty pass adds nothing to the stream, not even filter bytes: an image 4 pixels wide
        // has no second pass. The check also keeps the unsigned subtraction below from wrapping.
        if (image.width <= pass.startColumn || image.height <= pass.startRow) continue;
        // Rounded up, so that a partial step still counts: width 10 from column 4 in steps of 8
        // gives (10 - 4 + 7) / 8 = 1.
        const std::uint32_t columns =
            (image.width - pass.startColumn + pass.columnStep - 1) / pass.columnStep;
        // Each pass is filtered as an image of its own, so the row above its first one is all
        // zeros.
        Bytes previous(RowBytes(columns, bpp), 0);
        for (std::uint32_t y = pass.startRow; y < image.height; y += pass.rowStep) {
            const Bytes source(
                image.pixels.begin() + static_cast<std::ptrdiff_t>(y * rowBytes),
                image.pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * rowBytes));
            Bytes row(previous.size(), 0);
            std::uint32_t k = 0;
            // x is the pixel's place in the full row, k its place in the narrower row of the pass.
            for (std::uint32_t x = pass.startColumn; x < image.width; x += pass.columnStep, ++k) {
                if (bpp % 8 == 0) {  // whole bytes, up to 8 of them
                    for (std::uint32_t i = 0; i < bpp / 8; ++i)
                        row[k * bpp / 8 + i] = source[x * bpp / 8 + i];
                } else {
                    PutBits(row, k * bpp, bpp, GetBits(source, x * bpp, bpp));
                }
            }
            // The row index runs on across passes, and `previous` takes the unfiltered row, since
            // filters predict from original bytes.
            AppendFiltered(out, row, previous, filterOf(rowIndex++), distance);
            previous = row;
        }
    }
    return out;
}

Bytes Compress(const Bytes& raw, int level) {
    // compressBound gives the worst case; compress2 then puts the real length in `size`, and the
    // buffer is cut to it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

Bytes BigEndian(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes Chunk(const char* type, const Bytes& data) {
    // The length covers the data alone, not the type or the CRC.
    Bytes out = BigEndian(static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    const Bytes crcBytes = BigEndian(static_cast<std::uint32_t>(crc));
    out.insert(out.end(), crcBytes.begin(), crcBytes.end());
    return out;
}

Bytes IhdrData(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
               std::uint8_t colorType, std::uint8_t interlace) {
    Bytes data = BigEndian(width);
    const Bytes h = BigEndian(height);
    data.insert(data.end(), h.begin(), h.end());
    // The zeros are the compression and filter methods, for which PNG defines no other value.
    data.insert(data.end(), {bitDepth, colorType, 0, 0, interlace});
    return data;
}

Bytes File(const Image& image, std::uint8_t interlace, const Bytes& compressed,
           const Bytes& beforeIdat, std::size_t idatSize) {
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const Bytes ihdr = Chunk(
        "IHDR", IhdrData(image.width, image.height, image.bitDepth, image.colorType, interlace));
    out.insert(out.end(), ihdr.begin(), ihdr.end());
    out.insert(out.end(), beforeIdat.begin(), beforeIdat.end());
    // 25 bytes with idatSize 10 become chunks of 10, 10 and 5. idatSize must be above 0 for the
    // loop to advance, and an empty stream gives no IDAT.
    for (std::size_t at = 0; at < compressed.size(); at += idatSize) {
        const std::size_t end = std::min(compressed.size(), at + idatSize);
        const Bytes idat =
            Chunk("IDAT", Bytes(compressed.begin() + static_cast<std::ptrdiff_t>(at),
                                compressed.begin() + static_cast<std::ptrdiff_t>(end)));
        out.insert(out.end(), idat.begin(), idat.end());
    }
    const Bytes iend = Chunk("IEND", {});
    out.insert(out.end(), iend.begin(), iend.end());
    return out;
}

Bytes EncodeFile(const Image& image, bool interlaced, std::uint32_t seed) {
    std::mt19937 random(seed);
    // ImageData asks once for each row in stream order, so a seed settles every filter, one of the
    // five types 0 to 4.
    const Bytes raw = ImageData(
        image, interlaced, [&](std::uint32_t) { return static_cast<std::uint8_t>(random() % 5); });
    return File(image, interlaced ? 1 : 0, Compress(raw));
}

}  // namespace png_writer

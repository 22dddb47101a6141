/*
 * Makes random DIBs and derives from them the bytes that PNG output can be compared with. PngRow
 * gives one row of a sequential image and ReferencePasses the whole interlaced data, both with red
 * first, while Inflate unpacks a zlib stream. Reading and writing packed pixels follow one layout,
 * with the leftmost pixel in the highest bits of its byte. Row and column numbers are not
 * range-checked here.
 */
#include "encoder_fixtures.h"

#include <zlib.h>

#include <random>

#include "container/ihdr_chunk.h"

namespace encoder_fixtures {

// At 24 bits the first stored byte becomes the low one, so blue, green, red reads as 0xRRGGBB;
// ReferencePasses takes red from the top on that basis.
std::uint32_t Dib::Pixel(std::uint32_t r, std::uint32_t c) const {
    const std::uint8_t* row = Row(r);
    if (bitsPerPixel == 24)
        return std::uint32_t{row[3 * c]} | std::uint32_t{row[3 * c + 1]} << 8 |
               std::uint32_t{row[3 * c + 2]} << 16;
    return GetPacked(row, c, bitsPerPixel);
}

// Equal sizes and seed give equal pixels whatever the padding, since padding only fills the bytes
// and bits outside the pixels and draws no random numbers.
Dib RandomDib(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel,
              std::uint32_t seed, std::uint8_t padding) {
    Dib dib;
    dib.width = width;
    dib.height = height;
    dib.bitsPerPixel = bitsPerPixel;
    // Rows round up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, 12 bytes.
    dib.stride = (width * bitsPerPixel + 31) / 32 * 4;
    dib.bytes.assign(static_cast<std::size_t>(dib.stride) * height, padding);
    std::mt19937 random(seed);
    const std::uint32_t pixelBytes = dib.PixelBytes();
    const std::uint32_t unusedBits = pixelBytes * 8 - width * bitsPerPixel;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = dib.bytes.data() + static_cast<std::size_t>(y) * dib.stride;
        for (std::uint32_t i = 0; i < pixelBytes; ++i) row[i] = static_cast<std::uint8_t>(random());
        if (unusedBits != 0) {
            const unsigned mask = (1u << unusedBits) - 1;
            row[pixelBytes - 1] =
                static_cast<std::uint8_t>((row[pixelBytes - 1] & ~mask) | (padding & mask));
        }
    }
    return dib;
}

// With 6 unused bits the mask is 0xC0, which keeps the two leftmost bits of the last pixel byte.
// Stride bytes after it stay as they are.
void ClearUnusedBits(Dib* dib) {
    const std::uint32_t pixelBytes = dib->PixelBytes();
    const std::uint32_t unusedBits = pixelBytes * 8 - dib->width * dib->bitsPerPixel;
    if (unusedBits == 0) return;
    for (std::uint32_t y = 0; y < dib->height; ++y)
        dib->bytes[static_cast<std::size_t>(y) * dib->stride + pixelBytes - 1] &=
            static_cast<std::uint8_t>(0xFFu << unusedBits);
}

// The result has neither the stride padding nor a filter byte.
Bytes PngRow(const Dib& dib, std::uint32_t r) {
    const std::uint8_t* row = dib.Row(r);
    Bytes out(row, row + dib.PixelBytes());
    if (dib.bitsPerPixel == 24)
        for (std::size_t i = 0; i + 2 < out.size(); i += 3) std::swap(out[i], out[i + 2]);
    return out;
}

// An empty result means failure, or a stream that holds no data. A truncated stream ends the loop
// with an error status, and bytes left over after the stream's end are refused too.
Bytes Inflate(const std::uint8_t* stream, std::size_t length) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    Bytes out;
    std::uint8_t buffer[16384];
    z.next_in = const_cast<Bytef*>(stream);
    z.avail_in = static_cast<uInt>(length);
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END || z.avail_in != 0) return {};
    return out;
}

std::uint32_t GetPacked(const std::uint8_t* row, std::uint32_t k, std::uint32_t bits) {
    if (bits == 8) return row[k];
    const std::uint32_t bit = k * bits;
    // For 2-bit pixel 5, bit is 10: byte 1, shift 8 - 2 - 2 = 4. Widths below 8 must divide 8, or
    // a pixel would straddle two bytes.
    const std::uint32_t shift = 8 - bits - bit % 8;
    return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}

// Neighbouring pixels in the byte are kept, and value bits above the pixel's width are dropped.
void SetPacked(std::uint8_t* row, std::uint32_t k, std::uint32_t bits, std::uint32_t value) {
    if (bits == 8) {
        row[k] = static_cast<std::uint8_t>(value);
        return;
    }
    const std::uint32_t bit = k * bits;
    const std::uint32_t shift = 8 - bits - bit % 8;
    const std::uint32_t mask = ((1u << bits) - 1) << shift;
    row[bit / 8] = static_cast<std::uint8_t>((row[bit / 8] & ~mask) | ((value << shift) & mask));
}

// Each row is filter byte 0 and then its pixels, repacked from the start of a byte.
Bytes ReferencePasses(const Dib& dib) {
    // Starting row, starting column, row step, column step of passes 1 to 7.
    static const std::uint32_t passes[7][4] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4},
                                               {0, 2, 4, 4}, {2, 0, 4, 2}, {0, 1, 2, 2},
                                               {1, 0, 2, 1}};
    Bytes out;
    for (const auto& p : passes) {
        for (std::uint32_t r = p[0]; r < dib.height; r += p[2]) {
            Bytes row;
            std::uint32_t k = 0;
            for (std::uint32_t c = p[1]; c < dib.width; c += p[3], ++k) {
                const std::uint32_t value = dib.Pixel(r, c);
                if (dib.bitsPerPixel == 24) {
                    row.push_back(static_cast<std::uint8_t>(value >> 16));
                    row.push_back(static_cast<std::uint8_t>(value >> 8));
                    row.push_back(static_cast<std::uint8_t>(value));
                } else {
                    // Growing the row appends zero bytes, so unused bits at its end stay zero. At
                    // 1 bit, k = 8 needs 9 / 8 + 1 = 2 bytes.
                    row.resize((std::size_t{k} + 1) * dib.bitsPerPixel / 8 +
                               ((k + 1) * dib.bitsPerPixel % 8 != 0 ? 1 : 0));
                    SetPacked(row.data(), k, dib.bitsPerPixel, value);
                }
            }
            // In an image 4 wide, pass 2 starts at column 4 and finds no pixel; a lone filter byte
            // would shift all later data.
            if (k == 0) continue;  // an empty pass has no rows at all
            out.push_back(0);
            out.insert(out.end(), row.begin(), row.end());
        }
    }
    return out;
}

void FillHeader(IhdrChunk& header, const Dib& dib, std::uint8_t filterType) {
    header.width = dib.width;
    header.height = static_cast<std::int32_t>(dib.height);
    header.headerBitDepth =
        dib.bitsPerPixel == 24 ? 8 : static_cast<std::uint8_t>(dib.bitsPerPixel);
    header.headerColorType = dib.bitsPerPixel == 24 ? 2 : 3;
    header.filterType = filterType;
}

}  // namespace encoder_fixtures

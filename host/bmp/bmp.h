// Windows bitmap files (BMP), read and written in memory: the host's side of
// the conversion, shared by both builds. Written as the module's DIB blocks
// hold them: 1, 4, 8 and 24 bits per pixel, uncompressed. Read in the forms
// other programs write too: RLE4 and RLE8, 16 and 32 bits with or without
// bit fields (made 24-bit), the OS/2 headers and the V4 and V5 headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bmp {

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb& other) const {
        return red == other.red && green == other.green && blue == other.blue;
    }
};

// A DIB as the module's blocks hold it: rows of Stride() bytes, bottom row
// first, 24-bit pixels in blue, green, red order.
struct Bitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int bitsPerPixel = 0;  // 1, 4, 8 or 24
    std::uint32_t xPixelsPerMetre = 0;
    std::uint32_t yPixelsPerMetre = 0;
    std::vector<Rgb> palette;  // empty for 24 bits per pixel
    std::vector<std::uint8_t> bits;
    // Set by Read: one line for each thing of the file that the bitmap could
    // not keep (an alpha channel that is not opaque), for the user to see.
    // Write ignores it.
    std::vector<std::string> warnings;
};

// The largest width and height: what the module's 16-bit header record holds.
constexpr std::int32_t kMaxDimension = 32767;

// Bytes of one DIB row, a multiple of 4. Arguments within the limits above.
std::uint32_t Stride(std::int32_t width, int bitsPerPixel);

// The BMP file: BITMAPFILEHEADER, BITMAPINFOHEADER, the palette, the bits.
std::vector<std::uint8_t> Write(const Bitmap& bitmap);

// The part of that file before the bits, for `imageBytes` bytes of rows that
// follow as they stand (the module's block, written without a copy);
// `bitmap.bits` is not looked at.
std::vector<std::uint8_t> WriteHeaders(const Bitmap& bitmap, std::uint32_t imageBytes);

// Where Read puts the pixel rows: storage of `bytes` zeroed bytes that stays
// the caller's (the host's memory block for the module, so that the image is
// held once), or null when so much memory cannot be had.
class PixelStore {
public:
    virtual ~PixelStore() = default;
    virtual std::uint8_t* Provide(std::size_t bytes) = 0;
};

// Parses a BMP file. On failure returns false with one line saying why in
// `error`. Every size is checked against the bytes present before it is used,
// and the pixels are decoded straight into the store. On success `bitmap`
// holds all but the pixels (`bits` stays empty) and `bitmap.warnings` says
// what was dropped.
bool Read(const std::uint8_t* data, std::size_t size, Bitmap& bitmap, PixelStore& store,
          std::string& error);

// The same with the pixels in `bitmap.bits`.
bool Read(const std::uint8_t* data, std::size_t size, Bitmap& bitmap, std::string& error);

}  // namespace bmp

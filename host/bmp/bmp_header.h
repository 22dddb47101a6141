// The headers of a BMP file in every form that programs write, brought to
// one shape: the 12-byte core header of OS/2 1.x and early Windows, the OS/2
// 2.x header (16 to 64 bytes), and the Windows headers of 40, 52, 56, 108
// (V4) and 124 (V5) bytes. Everything here is checked against the file's
// size before it is used; nothing is checked against the pixels yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bmp {

// How the pixel data is stored, in the Windows numbering.
enum class Compression : std::uint32_t {
    kNone = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kAlphaBitFields = 6,
};

// Where each channel lies in a 16- or 32-bit pixel; 0 for a channel absent.
struct ChannelMasks {
    std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};

struct Header {
    std::uint32_t pixelOffset = 0;  // from the file header
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: the rows are stored top row first
    int bitCount = 0;
    Compression compression = Compression::kNone;
    std::uint32_t imageSize = 0;  // bytes of pixel data; 0 when not given
    std::int32_t xPixelsPerMetre = 0, yPixelsPerMetre = 0;
    std::uint32_t paletteStart = 0;  // the byte after the headers and masks
    std::uint32_t paletteEntries = 0;
    int paletteEntryBytes = 4;  // 3 in the core form
    ChannelMasks masks;         // for 16 and 32 bits: given, or the defaults
};

// Parses and checks the headers of `data`; false with one line in `error`.
bool ParseHeader(const std::uint8_t* data, std::size_t size, Header& header, std::string& error);

}  // namespace bmp

// BMP files as Windows writes them: a 14-byte file header, a 40-byte (or
// longer) information header, the palette as blue, green, red, 0 quads, and
// the pixel rows from the offset that the file header gives.
#include "bmp/bmp.h"

#include <algorithm>

namespace bmp {

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kCoreHeaderBytes = 12;  // the OS/2 1.x form
constexpr std::uint32_t kRgb = 0;

std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The fields of BITMAPINFOHEADER that a reader needs, still unchecked.
struct InfoHeader {
    std::uint32_t size;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t planes;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::int32_t xPelsPerMeter;
    std::int32_t yPelsPerMeter;
    std::uint32_t colorsUsed;
};

InfoHeader ParseInfoHeader(const std::uint8_t* p) {
    InfoHeader h;
    h.size = Get32(p);
    h.width = static_cast<std::int32_t>(Get32(p + 4));
    h.height = static_cast<std::int32_t>(Get32(p + 8));
    h.planes = Get16(p + 12);
    h.bitCount = Get16(p + 14);
    h.compression = Get32(p + 16);
    h.xPelsPerMeter = static_cast<std::int32_t>(Get32(p + 24));
    h.yPelsPerMeter = static_cast<std::int32_t>(Get32(p + 28));
    h.colorsUsed = Get32(p + 32);
    return h;
}

const char* CompressionName(std::uint32_t compression) {
    switch (compression) {
        case 1:
            return "RLE8 compression";
        case 2:
            return "RLE4 compression";
        case 3:
            return "bit-field pixels (BI_BITFIELDS)";
        case 4:
            return "JPEG compression";
        case 5:
            return "PNG compression";
        case 6:
            return "bit-field pixels with alpha";
        default:
            return "an unknown compression";
    }
}

// Why the information header cannot be taken, or an empty text.
std::string CheckInfoHeader(const InfoHeader& h) {
    if (h.planes != 1) return "a BMP file with " + std::to_string(h.planes) + " planes (must be 1)";
    switch (h.bitCount) {
        case 1:
        case 4:
        case 8:
        case 24:
            break;
        case 16:
        case 32:
            return std::to_string(h.bitCount) +
                   " bits per pixel are not supported (only 1, 4, 8 and 24)";
        default:
            return "a BMP file with " + std::to_string(h.bitCount) + " bits per pixel";
    }
    if (h.compression != kRgb)
        return std::string(CompressionName(h.compression)) +
               " is not supported (only uncompressed BMP files)";
    if (h.width <= 0 || h.width > kMaxDimension)
        return "width " + std::to_string(h.width) + " is out of range (1 to 32767)";
    // Negative heights mark top-down rows; widened first, as -INT32_MIN overflows.
    const std::int64_t rows = h.height < 0 ? -static_cast<std::int64_t>(h.height) : h.height;
    if (rows == 0 || rows > kMaxDimension)
        return "height " + std::to_string(h.height) + " is out of range (1 to 32767)";
    if (h.bitCount <= 8 && h.colorsUsed > (1u << h.bitCount))
        return "a palette of " + std::to_string(h.colorsUsed) + " colours for " +
               std::to_string(h.bitCount) + " bits per pixel";
    return {};
}

// The largest palette index that a pixel of `bitmap` uses.
unsigned LargestIndex(const Bitmap& bitmap) {
    const std::uint32_t stride = Stride(bitmap.width, bitmap.bitsPerPixel);
    const int bpp = bitmap.bitsPerPixel;
    const unsigned mask = (1u << bpp) - 1;
    unsigned largest = 0;
    for (std::int32_t y = 0; y < bitmap.height; ++y) {
        const std::uint8_t* row = bitmap.bits.data() + static_cast<std::size_t>(y) * stride;
        for (std::int32_t x = 0; x < bitmap.width; ++x) {
            const std::uint32_t bit = static_cast<std::uint32_t>(x) * bpp;
            const unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & mask;
            largest = std::max(largest, index);
        }
    }
    return largest;
}

}  // namespace

std::uint32_t Stride(std::int32_t width, int bitsPerPixel) {
    return (static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(bitsPerPixel) + 31) /
           32 * 4;
}

std::vector<std::uint8_t> Write(const Bitmap& bitmap) {
    const std::uint32_t paletteBytes = static_cast<std::uint32_t>(bitmap.palette.size()) * 4;
    const std::uint32_t pixelOffset =
        static_cast<std::uint32_t>(kFileHeaderBytes) + kInfoHeaderBytes + paletteBytes;
    const auto imageBytes = static_cast<std::uint32_t>(bitmap.bits.size());
    std::vector<std::uint8_t> out;
    out.reserve(pixelOffset + imageBytes);
    out.push_back('B');
    out.push_back('M');
    Put32(out, pixelOffset + imageBytes);
    Put32(out, 0);  // two reserved words
    Put32(out, pixelOffset);
    Put32(out, kInfoHeaderBytes);
    Put32(out, static_cast<std::uint32_t>(bitmap.width));
    Put32(out, static_cast<std::uint32_t>(bitmap.height));  // positive: bottom-up
    Put16(out, 1);
    Put16(out, static_cast<std::uint16_t>(bitmap.bitsPerPixel));
    Put32(out, kRgb);
    Put32(out, imageBytes);
    Put32(out, bitmap.xPixelsPerMetre);
    Put32(out, bitmap.yPixelsPerMetre);
    Put32(out, static_cast<std::uint32_t>(bitmap.palette.size()));
    Put32(out, 0);  // all colours important
    for (const Rgb& colour : bitmap.palette) {
        out.push_back(colour.blue);
        out.push_back(colour.green);
        out.push_back(colour.red);
        out.push_back(0);
    }
    out.insert(out.end(), bitmap.bits.begin(), bitmap.bits.end());
    return out;
}

bool Read(const std::uint8_t* data, std::size_t size, Bitmap& bitmap, std::string& error) {
    if (size < 2 || data[0] != 'B' || data[1] != 'M') {
        error = "not a BMP file";
        return false;
    }
    if (size < kFileHeaderBytes + 4) {
        error = "truncated BMP file (the headers are cut short)";
        return false;
    }
    const std::uint32_t pixelOffset = Get32(data + 10);
    const std::uint32_t headerSize = Get32(data + kFileHeaderBytes);
    if (headerSize == kCoreHeaderBytes || headerSize < kInfoHeaderBytes) {
        error = "an OS/2 BMP header of " + std::to_string(headerSize) +
                " bytes is not supported (only Windows BMP files)";
        return false;
    }
    // Later header versions (52 to 124 bytes) begin with the same 40 bytes.
    if (headerSize > size - kFileHeaderBytes) {
        error = "truncated BMP file (the headers are cut short)";
        return false;
    }
    const InfoHeader info = ParseInfoHeader(data + kFileHeaderBytes);
    error = CheckInfoHeader(info);
    if (!error.empty()) return false;

    const std::uint64_t paletteStart = kFileHeaderBytes + static_cast<std::uint64_t>(headerSize);
    std::uint32_t colours = 0;
    if (info.bitCount <= 8) colours = info.colorsUsed != 0 ? info.colorsUsed : 1u << info.bitCount;
    const std::uint64_t paletteEnd = paletteStart + 4ull * colours;
    if (paletteEnd > size) {
        error = "truncated BMP file (the palette is cut short)";
        return false;
    }
    if (pixelOffset < paletteEnd) {
        error = "a BMP file whose pixel data would overlap its headers";
        return false;
    }
    const bool topDown = info.height < 0;
    const std::int32_t rows = topDown ? -info.height : info.height;
    const std::uint32_t stride = Stride(info.width, info.bitCount);
    const std::uint64_t imageBytes =
        static_cast<std::uint64_t>(stride) * static_cast<std::uint32_t>(rows);
    if (pixelOffset + imageBytes > size) {
        error = "truncated BMP file (" + std::to_string(pixelOffset + imageBytes - size) +
                " bytes of pixel data are missing)";
        return false;
    }

    Bitmap result;
    result.width = info.width;
    result.height = rows;
    result.bitsPerPixel = info.bitCount;
    // Negative resolutions mean nothing; they count as not given.
    result.xPixelsPerMetre =
        info.xPelsPerMeter > 0 ? static_cast<std::uint32_t>(info.xPelsPerMeter) : 0;
    result.yPixelsPerMetre =
        info.yPelsPerMeter > 0 ? static_cast<std::uint32_t>(info.yPelsPerMeter) : 0;
    for (std::uint32_t i = 0; i < colours; ++i) {
        const std::uint8_t* quad = data + paletteStart + 4ull * i;
        result.palette.push_back({quad[2], quad[1], quad[0]});
    }
    result.bits.resize(static_cast<std::size_t>(imageBytes));
    const std::uint8_t* source = data + pixelOffset;
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::int32_t target = topDown ? rows - 1 - y : y;
        std::copy_n(source + static_cast<std::size_t>(y) * stride, stride,
                    result.bits.begin() + static_cast<std::ptrdiff_t>(target) * stride);
    }
    // A pixel whose index lies past a short palette would make an invalid PNG
    // palette image; such indexes get black entries, as Windows shows them.
    if (result.bitsPerPixel <= 8) {
        const unsigned needed = LargestIndex(result) + 1;
        if (result.palette.size() < needed) result.palette.resize(needed);
    }
    bitmap = std::move(result);
    error.clear();
    return true;
}

}  // namespace bmp

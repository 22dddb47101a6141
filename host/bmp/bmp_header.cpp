// One parser for every header form: the shorter forms are read into a zeroed
// copy of the longest layout that they begin like, so each field has one
// offset and a field that a short header leaves out reads as 0.
#include "bmp/bmp_header.h"

#include <algorithm>
#include <cstring>

#include "bmp/bit_fields.h"
#include "bmp/little_endian.h"

namespace bmp {

namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kOs2ShortestBytes = 16;  // OS/2 2.x may end after any field
constexpr std::uint32_t kOs2HeaderBytes = 64;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kMasksInHeaderBytes = 52;  // red, green and blue masks inside
constexpr std::uint32_t kAlphaInHeaderBytes = 56;  // and the alpha mask
constexpr std::int32_t kMaxDimension = 32767;      // what the module's records hold

enum class Form { kCore, kOs2, kWindows };

bool TellForm(std::uint32_t headerSize, Form& form) {
    if (headerSize == kCoreHeaderBytes) {
        form = Form::kCore;
    } else if ((headerSize >= kOs2ShortestBytes && headerSize < kInfoHeaderBytes) ||
               headerSize == kOs2HeaderBytes) {
        form = Form::kOs2;
    } else if (headerSize >= kInfoHeaderBytes) {
        form = Form::kWindows;  // 40, 52, 56, V4 (108), V5 (124) and later
    } else {
        return false;
    }
    return true;
}

// The core form: 16-bit width and height, no compression, 3-byte palette entries.
void ParseCore(const std::uint8_t* p, Header& h) {
    h.width = Get16(p + 4);
    h.height = Get16(p + 6);
    h.bitCount = Get16(p + 10);
    h.paletteEntryBytes = 3;
}

const char* RefusedCompressionName(std::uint32_t compression, bool os2) {
    switch (compression) {
        case 3:
            return "OS/2 Huffman compression";
        case 4:
            return os2 ? "OS/2 24-bit RLE compression" : "JPEG compression";
        case 5:
            return "PNG compression";
        default:
            return "an unknown compression";
    }
}

// The first 40 bytes, which the OS/2 2.x and Windows forms share.
bool ParseInfo(const std::uint8_t* p, Form form, Header& h, std::string& error) {
    if (Get16(p + 12) != 1) {
        error = "a BMP file with " + std::to_string(Get16(p + 12)) + " planes (must be 1)";
        return false;
    }
    h.width = static_cast<std::int32_t>(Get32(p + 4));
    h.height = static_cast<std::int32_t>(Get32(p + 8));
    h.bitCount = Get16(p + 14);
    const std::uint32_t compression = Get32(p + 16);
    h.imageSize = Get32(p + 20);
    h.xPixelsPerMetre = static_cast<std::int32_t>(Get32(p + 24));
    h.yPixelsPerMetre = static_cast<std::int32_t>(Get32(p + 28));
    h.paletteEntries = Get32(p + 32);
    // OS/2 2.x gives 3 and 4 other meanings (Huffman 1D, 24-bit RLE).
    const bool os2 = form == Form::kOs2;
    switch (compression) {
        case 0:
        case 1:
        case 2:
            h.compression = static_cast<Compression>(compression);
            return true;
        case 3:
            if (os2) break;
            h.compression = Compression::kBitFields;
            return true;
        case 6:
            if (os2) break;
            h.compression = Compression::kAlphaBitFields;
            return true;
        default:
            break;
    }
    const char* name = RefusedCompressionName(compression, os2);
    error = std::string(name) + " is not supported in BMP files";
    return false;
}

bool CheckSizes(const Header& h, std::string& error) {
    if (h.width <= 0 || h.width > kMaxDimension) {
        error = "width " + std::to_string(h.width) + " is out of range (1 to 32767)";
        return false;
    }
    // Negative heights mark top-down rows; widened first, as -INT32_MIN overflows.
    const std::int64_t rows = h.height < 0 ? -static_cast<std::int64_t>(h.height) : h.height;
    if (rows == 0 || rows > kMaxDimension) {
        error = "height " + std::to_string(h.height) + " is out of range (1 to 32767)";
        return false;
    }
    return true;
}

// Which compressions go with which pixel sizes, as Windows defines them.
bool CheckPixelForm(const Header& h, std::string& error) {
    const Compression c = h.compression;
    bool fits = false;
    switch (h.bitCount) {
        case 1:
            fits = c == Compression::kNone;
            break;
        case 4:
            fits = c == Compression::kNone || c == Compression::kRle4;
            break;
        case 8:
            fits = c == Compression::kNone || c == Compression::kRle8;
            break;
        case 24:
            fits = c == Compression::kNone;
            break;
        case 16:
        case 32:
            fits = c == Compression::kNone || c == Compression::kBitFields ||
                   c == Compression::kAlphaBitFields;
            break;
        default:
            error = "a BMP file with " + std::to_string(h.bitCount) +
                    " bits per pixel (only 1, 4, 8, 16, 24 and 32)";
            return false;
    }
    if (!fits) {
        static const char* const kNames[] = {
            "no compression",       "RLE8 compression", "RLE4 compression", "bit fields", "", "",
            "bit fields with alpha"};
        error = std::string(kNames[static_cast<std::uint32_t>(c)]) + " with " +
                std::to_string(h.bitCount) + " bits per pixel is not a valid BMP file";
        return false;
    }
    return true;
}

// The masks of a 16- or 32-bit image: given in the header (52 bytes and
// longer), after a 40-byte header, or the fixed 5-5-5 and 8-8-8 layouts.
bool ReadMasks(const std::uint8_t* data, std::size_t size, const std::uint8_t* info, Header& h,
               std::string& error) {
    if (h.compression == Compression::kNone) {
        h.masks = DefaultMasks(h.bitCount);
        return true;
    }
    const bool withAlpha = h.compression == Compression::kAlphaBitFields;
    if (h.headerSize >= kMasksInHeaderBytes) {
        h.masks.red = Get32(info + 40);
        h.masks.green = Get32(info + 44);
        h.masks.blue = Get32(info + 48);
        if (h.headerSize >= kAlphaInHeaderBytes) h.masks.alpha = Get32(info + 52);
    } else {
        const std::uint32_t count = withAlpha ? 4 : 3;
        if (static_cast<std::uint64_t>(h.paletteStart) + 4 * count > size) {
            error = "truncated BMP file (the bit fields are cut short)";
            return false;
        }
        const std::uint8_t* p = data + h.paletteStart;
        h.masks = {Get32(p), Get32(p + 4), Get32(p + 8), withAlpha ? Get32(p + 12) : 0};
        h.paletteStart += 4 * count;
    }
    return CheckMasks(h.masks, h.bitCount, error);
}

// The palette's size: the count given, else all that the depth can index;
// when the pixels begin sooner, as some writers of the core form leave it,
// what lies before them.
bool SizePalette(Header& h, std::string& error) {
    if (h.bitCount > 8) {
        h.paletteEntries = 0;  // a colour table of true-colour images only suggests
        return true;
    }
    const std::uint32_t most = 1u << h.bitCount;
    if (h.paletteEntries > most) {
        error = "a palette of " + std::to_string(h.paletteEntries) + " colours for " +
                std::to_string(h.bitCount) + " bits per pixel";
        return false;
    }
    if (h.paletteEntries == 0) {
        h.paletteEntries = most;
        if (h.pixelOffset > h.paletteStart) {
            const std::uint32_t room = (h.pixelOffset - h.paletteStart) / h.paletteEntryBytes;
            h.paletteEntries = std::min(most, std::max(room, 1u));
        }
    }
    return true;
}

}  // namespace

bool ParseHeader(const std::uint8_t* data, std::size_t size, Header& h, std::string& error) {
    if (size == 0) {
        error = "not a BMP file (the file is empty)";
        return false;
    }
    if (size == 1 && data[0] == 'B') {
        error = "truncated BMP file (it ends inside the signature)";
        return false;
    }
    if (size < 2 || data[0] != 'B' || data[1] != 'M') {
        error = "not a BMP file";
        return false;
    }
    if (size < kFileHeaderBytes + 4) {
        error = "truncated BMP file (the headers are cut short)";
        return false;
    }
    h = Header{};
    h.pixelOffset = Get32(data + 10);
    h.headerSize = Get32(data + kFileHeaderBytes);
    Form form;
    if (!TellForm(h.headerSize, form)) {
        error = "a BMP header of " + std::to_string(h.headerSize) + " bytes is not known";
        return false;
    }
    if (h.headerSize > size - kFileHeaderBytes) {
        error = "truncated BMP file (the headers are cut short)";
        return false;
    }
    std::uint8_t info[kInfoHeaderBytes + 16] = {};
    std::memcpy(info, data + kFileHeaderBytes, std::min<std::size_t>(h.headerSize, sizeof info));
    h.paletteStart = kFileHeaderBytes + h.headerSize;
    if (form == Form::kCore) {
        ParseCore(info, h);
        if (Get16(info + 8) != 1) {
            error = "a BMP file with " + std::to_string(Get16(info + 8)) + " planes (must be 1)";
            return false;
        }
    } else if (!ParseInfo(info, form, h, error)) {
        return false;
    }
    if (!CheckPixelForm(h, error) || !CheckSizes(h, error)) return false;
    if (form == Form::kCore && h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 &&
        h.bitCount != 24) {
        error = std::to_string(h.bitCount) + " bits per pixel are not valid in a core BMP header";
        return false;
    }
    if (h.bitCount == 16 || h.bitCount == 32) {
        if (!ReadMasks(data, size, info, h, error)) return false;
    }
    if (!SizePalette(h, error)) return false;
    const std::uint64_t paletteEnd =
        h.paletteStart + static_cast<std::uint64_t>(h.paletteEntries) * h.paletteEntryBytes;
    if (paletteEnd > size) {
        error = "truncated BMP file (the palette is cut short)";
        return false;
    }
    if (h.pixelOffset < paletteEnd) {
        error = "a BMP file whose pixel data would overlap its headers";
        return false;
    }
    return true;
}

}  // namespace bmp

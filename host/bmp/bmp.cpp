// BMP files as Windows writes them: a 14-byte file header, a 40-byte
// information header, the palette as blue, green, red, 0 quads, and the pixel
// rows. Reading takes what bmp_header.h parses, then the rows in their form.
#include "bmp/bmp.h"

#include <algorithm>
#include <new>

#include "bmp/bit_fields.h"
#include "bmp/bmp_header.h"
#include "bmp/rle.h"

namespace bmp {

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kRgb = 0;

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The largest palette index that a pixel of the rows uses.
unsigned LargestIndex(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                      int bpp) {
    const std::uint32_t stride = Stride(width, bpp);
    const unsigned mask = (1u << bpp) - 1;
    unsigned largest = 0;
    for (std::int32_t y = 0; y < height && largest < mask; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * stride;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t bit = static_cast<std::uint32_t>(x) * bpp;
            const unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & mask;
            largest = std::max(largest, index);
        }
    }
    return largest;
}

// The bitmap's row that stream row `y` of a file of `rows` rows fills.
std::size_t TargetRow(const Header& header, std::int32_t rows, std::int32_t y) {
    return static_cast<std::size_t>(header.height < 0 ? rows - 1 - y : y);
}

// The bytes of pixel data in the file: what the header says, when it fits.
std::size_t PixelBytes(const Header& header, std::size_t size) {
    const std::size_t present = size - header.pixelOffset;
    return header.imageSize != 0 && header.imageSize < present ? header.imageSize : present;
}

std::int32_t RowCount(const Header& header) {
    return header.height < 0 ? -header.height : header.height;
}

// The DIB's bits per pixel: 16 and 32 become 24.
int TargetBits(const Header& header) {
    return header.bitCount == 16 || header.bitCount == 32 ? 24 : header.bitCount;
}

std::uint8_t* ProvideRows(const Header& header, PixelStore& store, std::string& error) {
    const std::size_t bytes =
        std::size_t{Stride(header.width, TargetBits(header))} * std::size_t(RowCount(header));
    std::uint8_t* pixels = store.Provide(bytes);
    if (pixels == nullptr)
        error = "out of memory for the image (" + std::to_string(header.width) + " x " +
                std::to_string(RowCount(header)) + " pixels, " + std::to_string(bytes) + " bytes)";
    return pixels;
}

bool ReadRle(const std::uint8_t* data, std::size_t size, const Header& header, PixelStore& store,
             std::uint8_t*& pixels, std::string& error) {
    if (header.pixelOffset >= size) {
        error = "truncated BMP file (the RLE data is missing)";
        return false;
    }
    pixels = ProvideRows(header, store, error);
    if (pixels == nullptr) return false;
    return DecodeRle(data + header.pixelOffset, PixelBytes(header, size), header.bitCount,
                     header.width, RowCount(header), Stride(header.width, header.bitCount),
                     header.height < 0, pixels, error);
}

// Uncompressed rows: copied as they are, or widened to 24 bits.
bool ReadRows(const std::uint8_t* data, std::size_t size, const Header& header, PixelStore& store,
              std::uint8_t*& pixels, std::vector<std::string>& warnings, std::string& error) {
    const std::int32_t rows = RowCount(header);
    const std::uint32_t stride = Stride(header.width, header.bitCount);
    const std::uint64_t imageBytes = static_cast<std::uint64_t>(stride) * rows;
    if (header.pixelOffset + imageBytes > size) {
        error = "truncated BMP file (" + std::to_string(header.pixelOffset + imageBytes - size) +
                " bytes of pixel data are missing)";
        return false;
    }
    pixels = ProvideRows(header, store, error);
    if (pixels == nullptr) return false;
    const bool widen = TargetBits(header) != header.bitCount;
    const std::uint32_t targetStride = Stride(header.width, TargetBits(header));
    const std::uint8_t* source = data + header.pixelOffset;
    AlphaTally alpha;
    for (std::int32_t y = 0; y < rows; ++y, source += stride) {
        std::uint8_t* target = pixels + TargetRow(header, rows, y) * targetStride;
        if (widen)
            WidenRow(source, header.bitCount, header.masks, header.width, target, alpha);
        else
            std::copy_n(source, stride, target);
    }
    // An alpha channel of zeros only is one that the writer left unset.
    if (alpha.anySet && alpha.notOpaque > 0)
        warnings.push_back("the BMP file's alpha channel is dropped: " +
                           std::to_string(alpha.notOpaque) + " of " +
                           std::to_string(static_cast<std::uint64_t>(header.width) * rows) +
                           " pixels are not opaque");
    return true;
}

// The rows into the store; `pixels` is where it put them.
bool ReadPixels(const std::uint8_t* data, std::size_t size, const Header& header,
                PixelStore& store, std::uint8_t*& pixels, std::vector<std::string>& warnings,
                std::string& error) {
    if (header.compression == Compression::kRle4 || header.compression == Compression::kRle8)
        return ReadRle(data, size, header, store, pixels, error);
    return ReadRows(data, size, header, store, pixels, warnings, error);
}

// The rows in a vector of the bitmap's own.
class VectorStore : public PixelStore {
public:
    explicit VectorStore(std::vector<std::uint8_t>& bits) : bits_(bits) {}
    std::uint8_t* Provide(std::size_t bytes) override {
        try {
            bits_.assign(bytes, 0);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        return bits_.data();
    }

private:
    std::vector<std::uint8_t>& bits_;
};

}  // namespace

std::uint32_t Stride(std::int32_t width, int bitsPerPixel) {
    return (static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(bitsPerPixel) + 31) /
           32 * 4;
}

std::vector<std::uint8_t> Write(const Bitmap& bitmap) {
    std::vector<std::uint8_t> out =
        WriteHeaders(bitmap, static_cast<std::uint32_t>(bitmap.bits.size()));
    out.insert(out.end(), bitmap.bits.begin(), bitmap.bits.end());
    return out;
}

std::vector<std::uint8_t> WriteHeaders(const Bitmap& bitmap, std::uint32_t imageBytes) {
    const std::uint32_t paletteBytes = static_cast<std::uint32_t>(bitmap.palette.size()) * 4;
    const std::uint32_t pixelOffset =
        static_cast<std::uint32_t>(kFileHeaderBytes) + kInfoHeaderBytes + paletteBytes;
    std::vector<std::uint8_t> out;
    out.reserve(pixelOffset);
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
    return out;
}

bool Read(const std::uint8_t* data, std::size_t size, Bitmap& bitmap, PixelStore& store,
          std::string& error) {
    Header header;
    if (!ParseHeader(data, size, header, error)) return false;
    Bitmap result;
    for (std::uint32_t i = 0; i < header.paletteEntries; ++i) {
        const std::uint8_t* entry = data + header.paletteStart + i * header.paletteEntryBytes;
        result.palette.push_back({entry[2], entry[1], entry[0]});
    }
    std::uint8_t* pixels = nullptr;
    if (!ReadPixels(data, size, header, store, pixels, result.warnings, error)) return false;
    result.width = header.width;
    result.height = RowCount(header);
    result.bitsPerPixel = TargetBits(header);
    // Negative resolutions mean nothing; they count as not given.
    result.xPixelsPerMetre =
        header.xPixelsPerMetre > 0 ? static_cast<std::uint32_t>(header.xPixelsPerMetre) : 0;
    result.yPixelsPerMetre =
        header.yPixelsPerMetre > 0 ? static_cast<std::uint32_t>(header.yPixelsPerMetre) : 0;
    // A pixel whose index lies past a short palette would make an invalid PNG
    // palette image; such indexes get black entries, as Windows shows them.
    if (result.bitsPerPixel <= 8) {
        const unsigned needed =
            LargestIndex(pixels, result.width, result.height, result.bitsPerPixel) + 1;
        if (result.palette.size() < needed) result.palette.resize(needed);
    }
    bitmap = std::move(result);
    error.clear();
    return true;
}

bool Read(const std::uint8_t* data, std::size_t size, Bitmap& bitmap, std::string& error) {
    std::vector<std::uint8_t> bits;
    VectorStore store(bits);
    if (!Read(data, size, bitmap, store, error)) return false;
    bitmap.bits = std::move(bits);
    return true;
}

}  // namespace bmp

// The input as a BMP file, through the host's reader: the part of reviru
// that takes files other programs wrote, RLE streams and bit fields included.
//
// The invariants: a refusal says why in one line; an accepted file is a DIB
// the module can take (1 to 32767 pixels a side, 1, 4, 8 or 24 bits, rows of
// Stride() bytes, a palette the depth can index and none for 24 bits); and
// what the reader accepted, written back as a plain BMP and read again, is
// the same bitmap.
#include <cstdint>
#include <string>

#include "bmp/bmp.h"
#include "fuzz_support.h"

namespace {

std::uint32_t LittleEndian(const std::uint8_t* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

// A small file may still describe a huge image, and the reader rightly
// allocates what a valid one needs: the fuzzer leaves such headers alone, as
// an allocation of gigabytes says nothing about the parser.
bool DescribesAHugeImage(const std::uint8_t* data, std::size_t size) {
    if (size < 26) return false;
    const bool core = LittleEndian(data + 14, 4) == 12;
    const std::int64_t width = core ? LittleEndian(data + 18, 2)
                                    : static_cast<std::int32_t>(LittleEndian(data + 18, 4));
    const std::int64_t height = core ? LittleEndian(data + 20, 2)
                                     : static_cast<std::int32_t>(LittleEndian(data + 22, 4));
    const std::int64_t pixels = (width < 0 ? -width : width) * (height < 0 ? -height : height);
    return pixels > (std::int64_t{1} << 24);
}

bool IsOneLine(const std::string& text) {
    return !text.empty() && text.find('\n') == std::string::npos;
}

void CheckIsModuleDib(const bmp::Bitmap& bitmap) {
    FUZZ_CHECK(bitmap.width >= 1 && bitmap.width <= bmp::kMaxDimension);
    FUZZ_CHECK(bitmap.height >= 1 && bitmap.height <= bmp::kMaxDimension);
    const int bits = bitmap.bitsPerPixel;
    FUZZ_CHECK(bits == 1 || bits == 4 || bits == 8 || bits == 24);
    FUZZ_CHECK(bitmap.bits.size() ==
               std::size_t{bmp::Stride(bitmap.width, bits)} * std::size_t(bitmap.height));
    if (bits == 24)
        FUZZ_CHECK(bitmap.palette.empty());
    else
        FUZZ_CHECK(bitmap.palette.size() <= (std::size_t{1} << bits));
    for (const std::string& warning : bitmap.warnings) FUZZ_CHECK(IsOneLine(warning));
}

void CheckRoundTrip(const bmp::Bitmap& bitmap) {
    const std::vector<std::uint8_t> written = bmp::Write(bitmap);
    bmp::Bitmap again;
    std::string error;
    FUZZ_CHECK(bmp::Read(written.data(), written.size(), again, error));
    FUZZ_CHECK(again.width == bitmap.width && again.height == bitmap.height);
    FUZZ_CHECK(again.bitsPerPixel == bitmap.bitsPerPixel);
    FUZZ_CHECK(again.xPixelsPerMetre == bitmap.xPixelsPerMetre);
    FUZZ_CHECK(again.yPixelsPerMetre == bitmap.yPixelsPerMetre);
    FUZZ_CHECK(again.palette == bitmap.palette);
    FUZZ_CHECK(again.bits == bitmap.bits);
    FUZZ_CHECK(again.warnings.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (DescribesAHugeImage(data, size)) return 0;
    bmp::Bitmap bitmap;
    std::string error;
    if (!bmp::Read(data, size, bitmap, error)) {
        FUZZ_CHECK(IsOneLine(error));
        return 0;
    }
    CheckIsModuleDib(bitmap);
    CheckRoundTrip(bitmap);
    return 0;
}

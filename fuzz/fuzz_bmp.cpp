// The input as a BMP file, through the host's reader: the part of reviru
// that takes files other programs wrote, RLE streams and bit fields included.
//
// The invariants: a refusal says why in one line; an accepted file is a DIB
// the module can take (1 to 32767 pixels a side, 1, 4, 8 or 24 bits, rows of
// Stride() bytes, a palette the depth can index and none for 24 bits); and
// what the reader accepted, written back as a plain BMP and read again, is
// the same bitmap. The reader asks for the pixel memory once at most.
#include <cstdint>
#include <string>
#include <vector>

#include "bmp/bmp.h"
#include "fuzz_support.h"

namespace {

// A small file may describe a huge image (an RLE stream that ends at once
// can fill 32767 x 32767 pixels), which the reader rightly takes. The pixels
// go to a store that refuses more than this, as a host's memory runs out, so
// such headers are fuzzed too: the refusal must be as clean as any other.
constexpr std::size_t kLargestStore = std::size_t{64} << 20;

class LimitedStore : public bmp::PixelStore {
public:
    explicit LimitedStore(std::vector<std::uint8_t>& bits) : bits_(bits) {}
    std::uint8_t* Provide(std::size_t bytes) override {
        ++calls;
        if (bytes > kLargestStore) return nullptr;
        bits_.assign(bytes, 0);
        return bits_.data();
    }
    int calls = 0;

private:
    std::vector<std::uint8_t>& bits_;
};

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
    bmp::Bitmap bitmap;
    std::string error;
    std::vector<std::uint8_t> bits;
    LimitedStore store(bits);
    const bool read = bmp::Read(data, size, bitmap, store, error);
    FUZZ_CHECK(store.calls <= 1);  // the image is held once
    if (!read) {
        FUZZ_CHECK(IsOneLine(error));
        return 0;
    }
    FUZZ_CHECK(store.calls == 1 && bitmap.bits.empty());
    bitmap.bits = std::move(bits);
    CheckIsModuleDib(bitmap);
    CheckRoundTrip(bitmap);
    return 0;
}

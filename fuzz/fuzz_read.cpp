// The input as a PNG file, read as a host reads it: fioReadHeader without
// and with a palette, then fioReadDIBImg into a block of exactly
// bytesPerLine * height bytes between guard bytes.
//
// Invariants besides "no crash": results are 0 or 1; a refused header leaves
// the host's record as it was; an accepted one describes a DIB the host can
// allocate; nothing is written outside the block; every palette handed out is
// the host's (and is deleted here); the module's heap and the cursor are as
// they were after each call. The pixels are read twice, the one-call inflate
// path allowed and forbidden: block and result must be the same, except where
// the one-call path decoded a stream that zlib then found damaged (the
// constructions libdeflate accepts and zlib refuses, decoder/inflater.h). At
// exit the run reports how many of its decodes took each path, and how many
// fell in that class.
#include <cstdio>
#include <cstring>
#include <vector>

#include "decoder/inflater.h"
#include "fuzz_support.h"
#include "support/faulty_heap.h"

namespace {

// Decoding a huge image is slow and proves nothing more than a small one.
constexpr std::uint64_t kMaxPixels = 16u << 20;
constexpr std::size_t kGuardBytes = 64;
constexpr std::uint8_t kGuard = 0xA5;
constexpr std::uint8_t kUnwritten = 0x5A;

ImageHeader PatternRecord() {
    ImageHeader record;
    std::memset(&record, 0xC3, sizeof record);
    return record;
}

bool SameBytes(const ImageHeader& a, const ImageHeader& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void CheckDescription(const ImageHeader& record, const ImageHeader& before) {
    FUZZ_CHECK(record.format == 1);
    FUZZ_CHECK(record.width > 0);
    FUZZ_CHECK(record.height > 0);
    const int bits = record.bitsPerPixel;
    FUZZ_CHECK(bits == 1 || bits == 4 || bits == 8 || bits == 24);
    const std::uint32_t stride = (std::uint32_t(record.width) * std::uint32_t(bits) + 31) / 32 * 4;
    FUZZ_CHECK(record.bytesPerLine == stride);
    // A resolution the record cannot hold reads as not given, never wrapped.
    FUZZ_CHECK(record.xResolution >= 0 && record.yResolution >= 0);
    FUZZ_CHECK(record.reserved1 == 0 && record.reserved2 == 0 && record.reserved3 == 0);
    FUZZ_CHECK(record.reserved4 == 1);
    // The two alignment spans are the host's.
    FUZZ_CHECK(record.unused14 == before.unused14);
    FUZZ_CHECK(record.unused30 == before.unused30);
}

// The same description, whatever the palette request was.
bool SameDescription(const ImageHeader& a, const ImageHeader& b) {
    ImageHeader left = a;
    ImageHeader right = b;
    left.palette = right.palette = 0;
    return SameBytes(left, right);
}

void CheckPalette(RvPalette palette) {
    if (palette == 0) return;
    fuzz::DeletePalette(palette);
}

// The decodes that reached an inflater, by path, printed when the run ends.
struct PathShares {
    std::uint64_t whole = 0;
    std::uint64_t zlib = 0;
    std::uint64_t acceptedByOneCallOnly = 0;
    ~PathShares() {
        const std::uint64_t all = whole + zlib;
        if (all == 0) return;
        std::fprintf(stderr,
                     "fuzz_read: %llu decodes, %.1f %% in one call, %.1f %% through zlib; "
                     "%llu decoded in one call that zlib finds damaged\n",
                     static_cast<unsigned long long>(all), 100.0 * double(whole) / double(all),
                     100.0 * double(zlib) / double(all),
                     static_cast<unsigned long long>(acceptedByOneCallOnly));
    }
};
PathShares shares;

struct PixelRead {
    std::int32_t result;
    std::vector<std::uint8_t> block;
};

PixelRead ReadPixelsOnce(RvFile file, const ImageHeader& record) {
    const std::size_t blockBytes = std::size_t{record.bytesPerLine} * std::size_t(record.height);
    std::vector<std::uint8_t> buffer(kGuardBytes + blockBytes + kGuardBytes, kGuard);
    std::memset(buffer.data() + kGuardBytes, kUnwritten, blockBytes);

    ImageBuffer image{};
    image.storage = storagePointer;
    image.bits = buffer.data() + kGuardBytes;
    const std::int32_t result = fioReadDIBImg(file, &image, 0);
    FUZZ_CHECK(result == 0 || result == 1);
    bool guardsIntact = true;
    for (std::size_t i = 0; i < kGuardBytes; ++i)
        guardsIntact =
            guardsIntact && buffer[i] == kGuard && buffer[kGuardBytes + blockBytes + i] == kGuard;
    FUZZ_CHECK(guardsIntact);
    return {result, buffer};
}

void ReadPixels(RvFile file, const ImageHeader& record) {
    const std::uint64_t pixels = std::uint64_t(record.width) * std::uint64_t(record.height);
    if (pixels > kMaxPixels) return;
    const InflatePathCounts before = InflatePathsTaken();
    const PixelRead allowed = ReadPixelsOnce(file, record);
    const InflatePathCounts after = InflatePathsTaken();
    shares.whole += after.whole - before.whole;
    shares.zlib += after.zlib - before.zlib;
    SetWholeInflateBound(0);
    const PixelRead zlibOnly = ReadPixelsOnce(file, record);
    SetWholeInflateBound(DefaultWholeInflateBound());
    FUZZ_CHECK(allowed.result == zlibOnly.result);
    if (allowed.block == zlibOnly.block) return;
    const bool oneCall = after.whole > before.whole;
    const bool zlibRefused = InflatePathsTaken().zlibDataErrors > after.zlibDataErrors;
    FUZZ_CHECK(oneCall && zlibRefused);
    ++shares.acceptedByOneCallOnly;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::PrepareModule();
    const fuzz::MemoryFile file(data, size);
    if (!file.IsOpen()) return 0;
    const std::size_t liveBlocks = test_heap::LiveBlocks();
    const std::uintptr_t cursor = fuzz::CurrentCursor();

    const ImageHeader before = PatternRecord();
    ImageHeader plain = before;
    const std::int32_t described = fioReadHeader(file.Handle(), &plain, 0);
    FUZZ_CHECK(described == 0 || described == 1);
    if (described == 1) {
        CheckDescription(plain, before);
        FUZZ_CHECK(plain.palette == 0);
    } else {
        FUZZ_CHECK(SameBytes(plain, before));
    }
    FUZZ_CHECK(test_heap::LiveBlocks() == liveBlocks);

    ImageHeader withPalette = before;
    const std::int32_t again = fioReadHeader(file.Handle(), &withPalette, 1);
    FUZZ_CHECK(again == described);
    if (again == 1) {
        FUZZ_CHECK(SameDescription(withPalette, plain));
        CheckPalette(withPalette.palette);
    } else {
        FUZZ_CHECK(SameBytes(withPalette, before));
    }
    CheckPalette(fioReadPalette(file.Handle()));
    FUZZ_CHECK(test_heap::LiveBlocks() == liveBlocks);

    if (described == 1) ReadPixels(file.Handle(), plain);
    FUZZ_CHECK(test_heap::LiveBlocks() == liveBlocks);
    FUZZ_CHECK(fuzz::CurrentCursor() == cursor);
    return 0;
}

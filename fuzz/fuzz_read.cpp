// The input as a PNG file, read as a host reads it: fioReadHeader without
// and with a palette, then fioReadDIBImg into a block of exactly
// bytesPerLine * height bytes between guard bytes.
//
// Invariants besides "no crash": results are 0 or 1; a refused header leaves
// the host's record as it was; an accepted one describes a DIB the host can
// allocate; nothing is written outside the block; every palette handed out is
// the host's (and is deleted here); the module's heap and the cursor are as
// they were after each call.
#include <cstring>
#include <vector>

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

void ReadPixels(RvFile file, const ImageHeader& record) {
    const std::uint64_t pixels = std::uint64_t(record.width) * std::uint64_t(record.height);
    if (pixels > kMaxPixels) return;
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

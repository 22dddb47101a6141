// The input drives a host image: its kind (1, 4 or 8 bits with a palette, or
// 24 bits), size, resolution, palette, pixels and the save options. The image
// is saved with fioSaveHeader + fioSaveDIBImg and read back with
// fioReadHeader + fioReadDIBImg.
//
// Invariants: every such save succeeds and leaves the host's block as it was;
// the file starts with the signature and ends with IEND; reading it back gives
// the same size, kind, resolution and pixels (padding aside), and the palette's
// first 2^bits entries; nothing leaks.
#include <algorithm>
#include <cstring>
#include <vector>

#include "encoder/save_state.h"
#include "fuzz_support.h"
#include "platform/palette.h"
#include "plugin/save_settings.h"
#include "support/faulty_heap.h"

namespace {

constexpr int kMaxWidth = 256;
constexpr int kMaxHeight = 128;
constexpr int kMaxDotsPerInch = 10000;
constexpr std::size_t kGuardBytes = 32;
constexpr std::uint8_t kGuard = 0xA5;

// Takes the input byte by byte, and then zeros.
class ByteSource {
public:
    ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t Next16() { return static_cast<std::uint16_t>(Next() << 8 | Next()); }
    // The rest of the input, repeated to fill `out` (zeros for no input left):
    // repeats make the long matches and flat rows that filters and deflate
    // treat differently from noise.
    void Fill(std::uint8_t* out, std::size_t count) {
        const std::size_t rest = size_ - at_;
        for (std::size_t i = 0; i < count; ++i) out[i] = rest == 0 ? 0 : data_[at_ + i % rest];
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct HostImage {
    ImageHeader record{};
    std::vector<platform::PaletteEntry> colours;
    std::vector<std::uint8_t> block;  // guard, rows, guard
    int quality = 0;
    int interlace = 0;

    std::uint8_t* Pixels() { return block.data() + kGuardBytes; }
    std::size_t PixelBytes() const { return block.size() - 2 * kGuardBytes; }
};

HostImage DescribeImage(ByteSource& input) {
    static const std::int16_t kBits[] = {1, 4, 8, 24};
    HostImage image;
    const std::uint8_t options = input.Next();
    image.quality = options % 3;
    image.interlace = (options >> 2) & 1;
    ImageHeader& record = image.record;
    record.format = 1;
    record.bitsPerPixel = kBits[(options >> 3) & 3];
    record.width = static_cast<std::int16_t>(1 + input.Next() % kMaxWidth);
    record.height = static_cast<std::int16_t>(1 + input.Next() % kMaxHeight);
    record.bytesPerLine =
        static_cast<std::uint16_t>((record.width * record.bitsPerPixel + 31) / 32 * 4);
    record.xResolution = static_cast<std::int16_t>(input.Next16() % kMaxDotsPerInch);
    record.yResolution = static_cast<std::int16_t>(input.Next16() % kMaxDotsPerInch);
    if (record.bitsPerPixel < 24) {
        // Up to 256 entries whatever the depth: a save keeps only the first
        // 2^bits of a longer palette.
        image.colours.resize(1 + std::size_t{input.Next()});
        for (platform::PaletteEntry& entry : image.colours)
            entry = {input.Next(), input.Next(), input.Next(), 0};
    }
    const std::size_t pixelBytes = std::size_t{record.bytesPerLine} * std::size_t(record.height);
    image.block.assign(kGuardBytes + pixelBytes + kGuardBytes, kGuard);
    input.Fill(image.Pixels(), pixelBytes);
    return image;
}

RvPalette MakePalette(const std::vector<platform::PaletteEntry>& colours) {
    std::vector<std::uint8_t> storage(platform::LogPaletteBytes(std::uint32_t(colours.size())));
    auto* palette = reinterpret_cast<platform::LogPalette*>(storage.data());
    palette->version = platform::kPaletteVersion;
    palette->entryCount = static_cast<std::uint16_t>(colours.size());
    std::memcpy(palette->entries, colours.data(), colours.size() * sizeof colours[0]);
    return platform::CreateLogicalPalette(palette);
}

// The rows with every bit that carries no pixel cleared: the padding to the
// 4-byte row end and the unused low bits of a row's last pixel byte.
std::vector<std::uint8_t> MaskPadding(const std::uint8_t* rows, const ImageHeader& record) {
    const std::size_t stride = record.bytesPerLine;
    std::vector<std::uint8_t> out(rows, rows + stride * std::size_t(record.height));
    const std::size_t usedBits = std::size_t(record.width) * std::size_t(record.bitsPerPixel);
    const std::size_t fullBytes = usedBits / 8;
    for (std::size_t y = 0; y < std::size_t(record.height); ++y) {
        std::uint8_t* row = out.data() + y * stride;
        std::size_t i = fullBytes;
        if (usedBits % 8 != 0) row[i++] &= static_cast<std::uint8_t>(0xFF << (8 - usedBits % 8));
        for (; i < stride; ++i) row[i] = 0;
    }
    return out;
}

// Blocks on the module's heap, less the one the module-wide saveHeader keeps
// from load to unload (the IHDR bytes of the latest save).
std::size_t CallBlocks() { return test_heap::LiveBlocks() - (saveHeader.data != nullptr ? 1 : 0); }

bool GuardsIntact(const std::vector<std::uint8_t>& block) {
    for (std::size_t i = 0; i < kGuardBytes; ++i)
        if (block[i] != kGuard || block[block.size() - 1 - i] != kGuard) return false;
    return true;
}

void CheckFileFrame(const fuzz::Bytes& file) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const std::uint8_t kIend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    FUZZ_CHECK(file.size() >= 8 + 25 + 12);
    if (file.size() < 8 + 25 + 12) return;
    FUZZ_CHECK(std::memcmp(file.data(), kSignature, 8) == 0);
    FUZZ_CHECK(std::memcmp(file.data() + file.size() - 12, kIend, 12) == 0);
    FUZZ_CHECK(std::memcmp(file.data() + 12, "IHDR", 4) == 0);
    // As the save found the options in the profile: another process that
    // shares the profile may have changed them since this one wrote them.
    FUZZ_CHECK(file[8 + 8 + 12] == (interlaceSetting != 0 ? 1 : 0));
}

void CheckPaletteKept(RvPalette palette, const HostImage& image) {
    FUZZ_CHECK(palette != 0);
    if (palette == 0) return;
    const std::size_t kept =
        std::min<std::size_t>(image.colours.size(), std::size_t{1} << image.record.bitsPerPixel);
    FUZZ_CHECK(platform::PaletteEntryCount(palette) == kept);
    std::vector<platform::PaletteEntry> read(kept);
    FUZZ_CHECK(platform::ReadPaletteEntries(palette, 0, std::uint32_t(kept), read.data()) == kept);
    for (std::size_t i = 0; i < kept; ++i)
        FUZZ_CHECK(read[i].red == image.colours[i].red && read[i].green == image.colours[i].green &&
                   read[i].blue == image.colours[i].blue);
    fuzz::DeletePalette(palette);
}

void ReadBack(const fuzz::MemoryFile& file, const HostImage& image) {
    ImageHeader record;
    std::memset(&record, 0xC3, sizeof record);
    FUZZ_CHECK(fioReadHeader(file.Handle(), &record, 1) == 1);
    FUZZ_CHECK(record.width == image.record.width && record.height == image.record.height);
    FUZZ_CHECK(record.bitsPerPixel == image.record.bitsPerPixel);
    FUZZ_CHECK(record.bytesPerLine == image.record.bytesPerLine);
    FUZZ_CHECK(record.xResolution == image.record.xResolution);
    FUZZ_CHECK(record.yResolution == image.record.yResolution);
    if (image.record.bitsPerPixel < 24) {
        CheckPaletteKept(record.palette, image);
    } else if (record.palette != 0) {
        fuzz::DeletePalette(record.palette);
    }
    if (record.bytesPerLine != image.record.bytesPerLine || record.height != image.record.height)
        return;

    std::vector<std::uint8_t> block(image.block.size(), kGuard);
    ImageBuffer buffer{};
    buffer.storage = storagePointer;
    buffer.bits = block.data() + kGuardBytes;
    FUZZ_CHECK(fioReadDIBImg(file.Handle(), &buffer, 0) == 1);
    FUZZ_CHECK(GuardsIntact(block));
    FUZZ_CHECK(MaskPadding(block.data() + kGuardBytes, record) ==
               MaskPadding(image.block.data() + kGuardBytes, image.record));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::PrepareModule();
    ByteSource input(data, size);
    HostImage image = DescribeImage(input);
    const std::vector<std::uint8_t> original = image.block;
    const fuzz::MemoryFile file(nullptr, 0);
    if (!file.IsOpen()) return 0;
    fuzz::UseSaveOptions(image.quality, image.interlace);
    const std::size_t liveBlocks = CallBlocks();

    RvPalette palette = 0;
    if (!image.colours.empty()) palette = MakePalette(image.colours);
    image.record.palette = palette;
    fioSaveHeader(0, &image.record, 1, 0);
    ImageBuffer buffer{};
    buffer.storage = storagePointer;
    buffer.bits = image.Pixels();
    FUZZ_CHECK(fioSaveDIBImg(file.Handle(), &buffer, 0) == 1);
    FUZZ_CHECK(image.block == original);
    if (palette != 0) fuzz::DeletePalette(palette);
    FUZZ_CHECK(CallBlocks() == liveBlocks);

    CheckFileFrame(file.Contents());
    ReadBack(file, image);
    FUZZ_CHECK(CallBlocks() == liveBlocks);
    return 0;
}

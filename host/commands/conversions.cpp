#include "commands/conversions.h"

#include <cstring>
#include <memory>
#include <vector>

#include "bmp/bmp.h"
#include "commands/progress_bar.h"
#include "files/input_file.h"
#include "files/safe_output.h"
#include "platform/host_platform.h"
#include "png_check/png_check.h"
#include "resolution.h"

namespace host {

namespace {

// The longest DIB row that the record's 16-bit bytesPerLine holds.
constexpr std::uint32_t kMaxBytesPerLine = 65535;
// The record's 16-bit width and height.
constexpr std::uint32_t kMaxSide = 32767;

// The largest PNG file: the module reads it by 32-bit signed offsets.
constexpr std::uint64_t kLargestPng = 0x7FFFFFFF;
// The largest BMP file whose image the module can take: 32767 rows of 21844
// pixels at 32 bits, with the largest headers and palette, rounded up.
constexpr std::uint64_t kLargestBmp = std::uint64_t{3} << 30;

const InputForm kPngInput = {std::string("\x89PNG\r\n\x1a\n", 8), kLargestPng, "PNG"};
const InputForm kBmpInput = {"BM", kLargestBmp, "BMP"};

// A movable memory block of the host's, freed on every path.
class PixelBlock {
public:
    explicit PixelBlock(std::uint32_t bytes) : block_(AllocateBlock(bytes)), bytes_(bytes) {}
    PixelBlock(const PixelBlock&) = delete;
    PixelBlock& operator=(const PixelBlock&) = delete;
    ~PixelBlock() {
        if (block_ != RvMemory{}) FreeBlock(block_);
    }
    bool valid() const { return block_ != RvMemory{}; }
    ImageBuffer Buffer() const {
        ImageBuffer buffer{};
        buffer.storage = storageGlobalHandle;
        buffer.memoryHandle = block_;
        return buffer;
    }
    // The block's bytes, locked until Unlock.
    const std::uint8_t* Lock() const { return static_cast<const std::uint8_t*>(LockBlock(block_)); }
    void Unlock() const { UnlockBlock(block_); }
    std::uint32_t bytes() const { return bytes_; }

private:
    RvMemory block_;
    std::uint32_t bytes_;
};

// The BMP reader's rows, decoded straight into a block for the module; the
// block is locked while the reader fills it.
class BlockStore : public bmp::PixelStore {
public:
    BlockStore() = default;
    BlockStore(const BlockStore&) = delete;
    BlockStore& operator=(const BlockStore&) = delete;
    ~BlockStore() { Unlock(); }
    std::uint8_t* Provide(std::size_t bytes) override {
        if (bytes == 0 || bytes > 0xFFFFFFFFu) return nullptr;
        block_ = std::make_unique<PixelBlock>(static_cast<std::uint32_t>(bytes));
        if (!block_->valid()) return nullptr;
        RvMemory handle = block_->Buffer().memoryHandle;
        locked_ = static_cast<std::uint8_t*>(LockBlock(handle));
        if (locked_ != nullptr) handle_ = handle;
        return locked_;
    }
    void Unlock() {
        if (locked_ != nullptr) UnlockBlock(handle_);
        locked_ = nullptr;
    }
    const PixelBlock* block() const { return block_.get(); }

private:
    std::unique_ptr<PixelBlock> block_;
    RvMemory handle_{};
    std::uint8_t* locked_ = nullptr;
};

// A palette handle of the host's, deleted on every path.
class OwnedPalette {
public:
    explicit OwnedPalette(RvPalette palette) : palette_(palette) {}
    OwnedPalette(const OwnedPalette&) = delete;
    OwnedPalette& operator=(const OwnedPalette&) = delete;
    ~OwnedPalette() { DeletePalette(palette_); }
    RvPalette get() const { return palette_; }

private:
    RvPalette palette_;
};

std::string TooWide(std::uint32_t width) {
    // 24-bit rows are padded to four bytes: 21844 pixels take 65532.
    return "the image is too wide for the module (" + std::to_string(width) + " pixels; at most " +
           std::to_string(kMaxBytesPerLine / 4 * 4 / 3) +
           " in true colour, as a bitmap row holds at most 65535 bytes)";
}

// The PNG file checked, then opened for the module, then its header read.
// A damaged file goes on only when `partial` allows it and it can be read
// at all; `report` then says what is missing.
bool ReadHeader(const ModuleApi& api, const std::string& path, bool partial, InputFile& file,
                ImageHeader& header, png_check::Report& report, std::string& error) {
    if (!file.Load(path, kPngInput, true, error)) return false;
    report = png_check::Check(file.data(), file.size());
    if (report.verdict != png_check::Verdict::Valid && !(partial && report.recoverable)) {
        error = report.reason;
        if (partial && report.verdict != png_check::Verdict::NotPng)
            error += "; nothing to recover";
        return false;
    }
    if (report.width > kMaxSide || report.height > kMaxSide) {
        error = "the image is too large for the module (" + std::to_string(report.width) + " x " +
                std::to_string(report.height) + " pixels; at most 32767 x 32767)";
        return false;
    }
    // True colour becomes 24 bits per pixel: the row limit is known before
    // the module is asked.
    if ((report.colourType == 2 || report.colourType == 6) &&
        bmp::Stride(static_cast<std::int32_t>(report.width), 24) > kMaxBytesPerLine) {
        error = TooWide(report.width);
        return false;
    }
    ImageHeader read{};
    if (!api.readHeader(file.get(), &read, 1)) {
        error = "the module cannot read this PNG file (colour type " +
                std::to_string(report.colourType) + ", bit depth " +
                std::to_string(report.bitDepth) + ")";
        return false;
    }
    header = read;
    const int bpp = header.bitsPerPixel;
    if (bmp::Stride(static_cast<std::int32_t>(report.width), bpp) > kMaxBytesPerLine ||
        report.width != static_cast<std::uint32_t>(header.width) ||
        report.height != static_cast<std::uint32_t>(header.height)) {
        DeletePalette(header.palette);
        error = TooWide(report.width);
        return false;
    }
    if ((bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) ||
        header.bytesPerLine != bmp::Stride(header.width, bpp)) {
        DeletePalette(header.palette);
        error = "the module described the image in a way the host cannot use (" +
                std::to_string(bpp) + " bits per pixel, " + std::to_string(header.bytesPerLine) +
                " bytes per line)";
        return false;
    }
    return true;
}

// The palette that a BMP of `bitsPerPixel` bits gets from the module's
// palette: at most 2^bits entries. True colour gets none, even when the PNG
// suggests one.
bool BmpPalette(const ImageHeader& header, std::vector<bmp::Rgb>& palette, std::string& error) {
    std::vector<bmp::Rgb> colours = PaletteColours(header.palette);
    if (header.bitsPerPixel == 24) {
        palette.clear();
        return true;
    }
    const std::size_t most = std::size_t{1} << header.bitsPerPixel;
    if (colours.empty()) {
        error = "the module gave no palette for a palette image";
        return false;
    }
    if (colours.size() > most) colours.resize(most);
    palette = std::move(colours);
    return true;
}

// The pixel call with the progress bar around it; the callback is taken back
// afterwards, as the module keeps it installed when it fails early.
int32_t WithProgress(const ModuleApi& api, const std::string& label,
                     int32_t(RV_API* operation)(RvFile, ImageBuffer*, int32_t), RvFile file,
                     ImageBuffer& buffer) {
    BeginProgressBar(label.substr(label.find_last_of("/\\") + 1));
    api.setWaitingCallback(DrawProgress);
    const int32_t result = operation(file, &buffer, 0);
    api.setWaitingCallback(nullptr);
    EndProgressBar();
    return result;
}

}  // namespace

std::uint32_t PixelsPerMetre(std::int16_t dotsPerInch) {
    return resolution::PixelsPerMetre(dotsPerInch);
}

std::int16_t DotsPerInch(std::uint32_t pixelsPerMetre) {
    // Beyond the record's range the resolution is better left out than wrapped.
    return resolution::DotsPerInch(pixelsPerMetre);
}

bool DescribePng(const ModuleApi& api, const std::string& path, PngFacts& facts,
                 std::string& error) {
    InputFile file;
    if (!ReadHeader(api, path, false, file, facts.header, facts.form, error)) return false;
    OwnedPalette palette(facts.header.palette);
    facts.paletteSize = static_cast<std::uint32_t>(PaletteColours(palette.get()).size());
    return true;
}

bool DecodeToBmp(const ModuleApi& api, const std::string& input, const std::string& output,
                 const DecodeOptions& options, std::string& note, std::string& error) {
    // The target is looked at first: a refusal costs no decoding.
    FileFacts facts;
    if (!IsStandardStream(output)) {
        const std::string refusal = RefusalToReplace(output, options.rules, facts);
        if (!refusal.empty()) {
            error = refusal;
            return false;
        }
    }
    InputFile file;
    ImageHeader header{};
    png_check::Report report;
    if (!ReadHeader(api, input, options.partial, file, header, report, error)) return false;
    if (report.verdict != png_check::Verdict::Valid)
        note = report.reason + "; " + std::to_string(report.rowsFound) + " of " +
               std::to_string(report.rowsNeeded) + " rows recovered" +
               (report.interlace ? " (counted over the interlace passes)" : "");
    OwnedPalette palette(header.palette);
    bmp::Bitmap bitmap;
    if (!BmpPalette(header, bitmap.palette, error)) return false;

    const std::uint32_t bytes =
        std::uint32_t{header.bytesPerLine} * static_cast<std::uint32_t>(header.height);
    PixelBlock block(bytes);
    if (!block.valid()) {
        error = "out of memory for a pixel block of " + std::to_string(bytes) + " bytes";
        return false;
    }
    ImageBuffer buffer = block.Buffer();
    if (!WithProgress(api, input, api.readDibImg, file.get(), buffer)) {
        error = "the module could not decode the image data";
        return false;
    }
    file.Release();  // the input's spool is not needed any more
    bitmap.width = header.width;
    bitmap.height = header.height;
    bitmap.bitsPerPixel = header.bitsPerPixel;
    bitmap.xPixelsPerMetre = PixelsPerMetre(header.xResolution);
    bitmap.yPixelsPerMetre = PixelsPerMetre(header.yResolution);
    // The rows go to the file from the block as the module left them.
    const std::uint8_t* rows = block.Lock();
    if (rows == nullptr) {
        error = "cannot lock the pixel block";
        return false;
    }
    const bool written =
        WriteSafely(output, options.rules, bmp::WriteHeaders(bitmap, block.bytes()), rows,
                    block.bytes(), error);
    block.Unlock();
    return written;
}

bool EncodeToPng(const ModuleApi& api, const std::string& input, const std::string& output,
                 const OutputRules& rules, std::string& note, std::string& error) {
    FileFacts facts;
    if (!IsStandardStream(output)) {
        const std::string refusal = RefusalToReplace(output, rules, facts);
        if (!refusal.empty()) {
            error = refusal;
            return false;
        }
    }
    InputFile file;
    if (!file.Load(input, kBmpInput, false, error)) return false;
    bmp::Bitmap bitmap;
    BlockStore pixels;
    if (!bmp::Read(file.data(), file.size(), bitmap, pixels, error)) return false;
    pixels.Unlock();
    file.Release();  // the file's bytes are not needed any more
    for (const std::string& warning : bitmap.warnings)
        note += (note.empty() ? "" : "; ") + warning;
    const std::uint32_t stride = bmp::Stride(bitmap.width, bitmap.bitsPerPixel);
    if (stride > kMaxBytesPerLine) {
        error = "the image is too wide for the module (rows of " + std::to_string(stride) +
                " bytes; at most 65535, which is 21844 pixels at 24 bits)";
        return false;
    }
    OwnedPalette palette(bitmap.palette.empty() ? RvPalette{} : CreatePalette(bitmap.palette));
    if (!bitmap.palette.empty() && palette.get() == RvPalette{}) {
        error = "cannot create a palette of " + std::to_string(bitmap.palette.size()) + " colours";
        return false;
    }
    ImageHeader header{};
    header.format = 1;
    header.width = static_cast<std::int16_t>(bitmap.width);
    header.height = static_cast<std::int16_t>(bitmap.height);
    header.bytesPerLine = static_cast<std::uint16_t>(stride);
    header.bitsPerPixel = static_cast<std::int16_t>(bitmap.bitsPerPixel);
    header.xResolution = DotsPerInch(bitmap.xPixelsPerMetre);
    header.yResolution = DotsPerInch(bitmap.yPixelsPerMetre);
    header.palette = palette.get();
    header.reserved4 = 1;
    api.saveHeader(0, &header, palette.get() != RvPalette{} ? 1 : 0, 0);

    SafeOutput target;
    if (!target.Open(output, rules, error)) return false;
    ImageBuffer buffer = pixels.block()->Buffer();
    if (!WithProgress(api, input, api.saveDibImg, target.file(), buffer)) {
        error = "the module could not write the PNG file";
        return false;
    }
    return target.Commit(error);
}

}  // namespace host

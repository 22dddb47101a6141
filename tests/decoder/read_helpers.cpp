/*
 * Writes a file image to a temporary file, runs the module's reading calls on it, and gathers what
 * they returned and wrote into a ReadResult. ReadPng goes through the header first and takes the
 * block size from it, while ReadPixels goes straight to Decode with the caller's size. Decode
 * builds a GuardedBlock, passes its record to the module, then has Collect copy the bytes out
 * before the block is freed. The fill patterns and the inflate bound outlive a single read.
 */
#include "read_helpers.h"

#include "decoder/inflater.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "support/dib_image.h"
#include "support/temp_file.h"

namespace read_helpers {

ZlibPathOnly::ZlibPathOnly() { SetWholeInflateBound(0); }

// Puts back the default, not the bound found on entry, so the end of an inner scope also ends the
// effect of an outer one.
ZlibPathOnly::~ZlibPathOnly() { SetWholeInflateBound(DefaultWholeInflateBound()); }


namespace {

// The host's pre-fill of a block, made once per size and seed: the cut-stream
// tests read the same large block hundreds of times.
const Bytes& FillPattern(std::uint32_t bytes, int seed) {
    static Bytes patterns[2];
    Bytes& pattern = patterns[seed & 1];
    // Seeds of equal parity share a slot, so the first byte tells them apart: seed 0 starts with
    // 13, seed 2 with 195. A refill overwrites what an earlier returned reference shows, so
    // callers copy the pattern at once.
    if (pattern.size() != bytes || (bytes != 0 && pattern[0] != FillByte(0, seed))) {
        pattern.resize(bytes);
        for (std::uint32_t i = 0; i < bytes; ++i) pattern[i] = FillByte(i, seed);
    }
    return pattern;
}

// A guarded region: guards, block, guards, in one allocation the test owns or
// in one movable block of the host.
class GuardedBlock {
public:
    GuardedBlock(std::uint32_t bytes, const ReadOptions& options)
        : bytes_(bytes), storage_(options.storage) {
        // For 100 bytes this is 228: guards at 0 to 63, the block at 64 to 163, guards again at
        // 164 to 227.
        const std::uint32_t total = bytes + 2 * kGuardBytes;
        if (storage_ == storageGlobalHandle) {
            memory_ = host::AllocateBlock(total);
            base_ = static_cast<std::uint8_t*>(host::LockBlock(memory_));
        } else {
            owned_.resize(total);
            base_ = owned_.data();
        }
        std::memset(base_, kGuard, total);
        const Bytes& fill = FillPattern(bytes, options.fillSeed);
        if (bytes != 0) std::memcpy(base_ + kGuardBytes, fill.data(), bytes);
        // The module receives the handle unlocked; from here base_ may be stale, because a movable
        // block can change address, and Collect must lock again.
        if (storage_ == storageGlobalHandle) host::UnlockBlock(memory_);
    }
    ~GuardedBlock() {
        if (memory_ != 0) host::FreeBlock(memory_);
    }

    // The record the module gets; the first pixel byte lies kGuardBytes in,
    // reached through the offset argument.
    ImageBuffer Buffer() {
        ImageBuffer buffer{};
        buffer.storage = storage_;
        buffer.memoryHandle = memory_;
        buffer.bits = storage_ == storagePointer ? base_ : nullptr;
        return buffer;
    }

    void Collect(ReadResult& result) {
        if (storage_ == storageGlobalHandle)
            base_ = static_cast<std::uint8_t*>(host::LockBlock(memory_));
        result.block.assign(base_ + kGuardBytes, base_ + kGuardBytes + bytes_);
        // One pass checks both sides, pairing byte i of the front guard with byte i behind the
        // block. The flag is only ever cleared here.
        for (std::uint32_t i = 0; i < kGuardBytes; ++i) {
            if (base_[i] != kGuard || base_[kGuardBytes + bytes_ + i] != kGuard)
                result.guardsIntact = false;
        }
        if (storage_ == storageGlobalHandle) host::UnlockBlock(memory_);
    }

private:
    std::uint32_t bytes_;
    std::uint16_t storage_;
    RvMemory memory_ = 0;
    Bytes owned_;
    std::uint8_t* base_ = nullptr;
};

void Decode(test_file::TempFile& file, std::uint32_t bytes, const ReadOptions& options,
            ReadResult& result) {
    GuardedBlock block(bytes, options);
    ImageBuffer buffer = block.Buffer();
    result.pixelResult = fioReadDIBImg(file.Handle(), &buffer, static_cast<int32_t>(kGuardBytes));
    block.Collect(result);
}

}  // namespace

Bytes ReadResult::Pixels() const {
    // Without an accepted header there is no row layout to mask by, so the raw block is returned.
    // A ReadPixels result is in this state until the caller fills in header and headerResult.
    if (headerResult == 0 || header.bytesPerLine == 0) return block;
    return dib_image::MaskPadding(block.data(), static_cast<std::uint32_t>(header.width),
                                  static_cast<std::uint32_t>(header.height),
                                  static_cast<std::uint32_t>(header.bitsPerPixel),
                                  header.bytesPerLine);
}

ImageHeader UntouchedHeader() {
    ImageHeader header;
    // memset also covers any padding inside the struct, which SameBytes compares along with the
    // fields.
    std::memset(&header, 0xCD, sizeof header);
    return header;
}

bool SameBytes(const ImageHeader& a, const ImageHeader& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

ReadResult ReadPng(const Bytes& file, const ReadOptions& options) {
    test_file::TempFile temp(file);
    ReadResult result;
    result.header = UntouchedHeader();
    result.headerResult = fioReadHeader(temp.Handle(), &result.header, options.wantPalette ? 1 : 0);
    if (result.headerResult != 0 && result.header.palette != 0) {
        // The colours are copied out before the palette is deleted; the handle value left in the
        // header must not be used afterwards.
        result.palette = host::PaletteColours(result.header.palette);
        host::DeletePalette(result.header.palette);
    }
    std::uint32_t bytes = options.blockBytes;
    if (!options.forceBlockBytes) {
        // A refused header ends the read with an empty block and pixelResult 0, unless the caller
        // forces a size.
        if (result.headerResult == 0) return result;
        // With 28 bytes per line and 7 rows the block is 196 bytes, row padding included.
        bytes = std::uint32_t{result.header.bytesPerLine} *
                static_cast<std::uint32_t>(result.header.height);
    }
    Decode(temp, bytes, options, result);
    return result;
}

ReadResult ReadPixels(const Bytes& file, std::uint32_t bytes, const ReadOptions& options) {
    test_file::TempFile temp(file);
    ReadResult result;
    Decode(temp, bytes, options, result);
    return result;
}

Bytes LoadTestFile(const std::string& relativePath) {
    return test_file::ReadWholeFile(std::string(REVIRU_TEST_DATA) + "/" + relativePath);
}

std::vector<SuiteFile> SuiteFiles() {
    std::ifstream manifest(std::string(REVIRU_TEST_DATA) + "/pngsuite/MANIFEST.tsv");
    std::vector<SuiteFile> files;
    std::string line;
    std::getline(manifest, line);  // the heading
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string name, bytes, sha, colourType, bitDepth, interlace;
        std::getline(fields, name, '\t');
        std::getline(fields, bytes, '\t');
        std::getline(fields, sha, '\t');
        std::getline(fields, colourType, '\t');
        std::getline(fields, bitDepth, '\t');
        std::getline(fields, interlace, '\t');
        // Skips blank lines, and makes the look at name[0] below valid. A manifest that cannot be
        // opened gives an empty list.
        if (name.empty()) continue;
        files.push_back({name, interlace == "adam7", name[0] == 'x'});
    }
    return files;
}

}  // namespace read_helpers

// Reading a PNG file through the module as a host does: fioReadHeader, a
// block sized from the record, fioReadDIBImg. The block lies between guard
// bytes and starts pre-filled with a pattern, so that a test sees writes
// outside it and bytes the decoder never stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reviru32.h"
#include "support/host_services.h"

namespace read_helpers {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kGuardBytes = 64;
constexpr std::uint8_t kGuard = 0xC3;

// The host's pre-fill of block byte i; two seeds differ at every byte.
inline std::uint8_t FillByte(std::size_t i, int seed) {
    return static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(seed) * 91 + 13);
}

struct ReadOptions {
    std::uint16_t storage = storagePointer;
    int fillSeed = 0;
    bool wantPalette = true;
    // Decode into a block of this many bytes instead of the record's size
    // (for files whose header the module refuses).
    bool forceBlockBytes = false;
    std::uint32_t blockBytes = 0;
};

struct ReadResult {
    int headerResult = 0;
    ImageHeader header{};
    std::vector<host::Rgb> palette;
    int pixelResult = 0;
    Bytes block;  // the bytes between the guards, as the module left them
    bool guardsIntact = true;

    std::uint32_t stride() const { return header.bytesPerLine; }
    // The block with its padding masked: what the oracle describes.
    Bytes Pixels() const;
};

// The record as a host hands it in: every byte a known value.
ImageHeader UntouchedHeader();
bool SameBytes(const ImageHeader& a, const ImageHeader& b);

ReadResult ReadPng(const Bytes& file, const ReadOptions& options = {});

// Only fioReadDIBImg, into a guarded block of `bytes` bytes.
ReadResult ReadPixels(const Bytes& file, std::uint32_t bytes, const ReadOptions& options = {});

// Within its scope every decode inflates through zlib, never in one call.
class ZlibPathOnly {
public:
    ZlibPathOnly();
    ~ZlibPathOnly();
    ZlibPathOnly(const ZlibPathOnly&) = delete;
    ZlibPathOnly& operator=(const ZlibPathOnly&) = delete;
};

Bytes LoadTestFile(const std::string& relativePath);  // under the test data folder

// The PngSuite files of MANIFEST.tsv: name and whether it is interlaced or corrupt.
struct SuiteFile {
    std::string name;
    bool interlaced;
    bool corrupt;
};
std::vector<SuiteFile> SuiteFiles();

}  // namespace read_helpers

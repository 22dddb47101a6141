// Writing the host's DIB as a PNG file: fioSaveHeader and fioSaveDIBImg.
#include "save_pipeline.h"

#include "../container/chunk_search.h"
#include "../container/phys_chunk.h"
#include "../container/plte_chunk.h"
#include "../platform/files.h"
#include "../plugin/module_call.h"
#include "../plugin/module_state.h"
#include "../plugin/pixel_block.h"
#include "../plugin/progress.h"
#include "../plugin/save_settings.h"
#include "../plugin/wait_cursor.h"
#include "encode_geometry.h"
#include "filter_row.h"
#include "interlaced_encoder.h"
#include "resolution.h"
#include "reviru32.h"
#include "save_state.h"
#include "sequential_encoder.h"

namespace {

constexpr std::uint8_t kTrueColour = 2;
constexpr std::uint8_t kPaletteColour = 3;

// The compression of each quality setting. Where the image data fits the
// one-call bound: libdeflate's level and row filter, and for Best Size a
// second stream, Normal's, kept where it is the shorter, so that the quality
// meant to be the smallest never gives a larger file than Normal. Above the
// bound: zlib's level and row filter. Interlaced rows are not filtered, and
// libdeflate's near-optimal levels weigh so many more matches on them that
// Best Size takes a lower level there. The trial of zlib's path, in percent
// (see IdatStream): zlib's stream where a sample of it is over 1 % shorter
// than libdeflate's; for Best Size interlaced, whose libdeflate level 9 is
// zlib's 9 give or take a per cent, and zlib's stream costs no more than the
// save took before, wherever it is not over 1 % longer.
struct Compression {
    std::int32_t wholeLevel;
    std::int32_t interlacedWholeLevel;
    std::uint8_t wholeFilter;
    std::int32_t zlibLevel;
    std::uint8_t zlibFilter;
    std::int32_t alternativeLevel;
    std::uint8_t alternativeFilter;
    std::uint32_t zlibTrialPercent;
    std::uint32_t interlacedZlibTrialPercent;
};

constexpr std::uint8_t kSub = 1, kAverage = 3, kPaeth = 4;
constexpr std::uint8_t kPerRow = static_cast<std::uint8_t>(kFilterPerRow);
constexpr Compression kNormal = {6, 6, kPaeth, 6, kAverage, 0, 0, 99, 99};

Compression CompressionFor(std::int32_t quality) {
    switch (quality) {
        case qualityBestSize:
            return {11, 9, kPerRow, 9, kPaeth, kNormal.wholeLevel, kNormal.wholeFilter, 99, 101};
        case qualityBestSpeed:
            return {1, 1, kSub, 1, kSub, 0, 0, 99, 99};
        default:
            return kNormal;  // Normal, and any value the file holds
    }
}

// Only depths PNG allows for a palette image are recorded as such; any other
// value is recorded as depth 0, which no encoder accepts, so that a value
// whose low 8 bits happen to be a valid depth (264, say) is not written as one.
std::uint8_t PaletteDepthOf(std::int16_t bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1:
        case 2:
        case 4:
        case 8:
            return static_cast<std::uint8_t>(bitsPerPixel);
        default:
            return 0;
    }
}

bool WriteFixedBytes(platform::FileHandle file, const std::uint8_t* bytes, std::uint32_t count) {
    std::uint32_t done = 0;
    platform::WriteToFile(file, bytes, count, &done);
    return done == count;
}

// PNG allows a palette image at most 2 to the power of its bit depth colours;
// a larger host palette gives its first ones.
ResultCode WritePalette(platform::FileHandle file) {
    PlteChunk plte;
    const ResultCode filled = plte.FromPalette(savePalette);
    if (filled != ResultCode::Ok) return filled;
    const std::uint32_t largest = 3u << saveHeader.headerBitDepth;
    if (plte.length > largest) plte.length = largest;
    return plte.Write(file);
}

// The chunks in file order, each written only after the one before it was.
ResultCode WriteStream(platform::FileHandle file, const IdatStream& idat) {
    if (!WriteFixedBytes(file, PngSignature, sizeof PngSignature)) return ResultCode::WriteError;
    stepProgress(112);
    ResultCode result = saveHeader.Write(file);
    if (result != ResultCode::Ok) return result;
    {
        PhysChunk phys;
        phys.pixelsPerUnitX = static_cast<std::uint32_t>(resolutionX);
        phys.pixelsPerUnitY = static_cast<std::uint32_t>(resolutionY);
        // The resolution is a nicety: a pHYs chunk that could not be started
        // is left out and the file stays whole. Once part of it is out, the
        // file holds a broken chunk, and the save fails.
        result = phys.Write(file);
        if (result != ResultCode::Ok && phys.BytesWritten() != 0) return result;
    }
    stepProgress(144);
    if (savePalette != 0) {
        result = WritePalette(file);
        if (result != ResultCode::Ok) return result;
    }
    result = idat.Write(file);
    if (result != ResultCode::Ok) return result;
    if (!WriteFixedBytes(file, IendChunkBytes, sizeof IendChunkBytes))
        return ResultCode::WriteError;
    return ResultCode::Ok;
}

// The DIB bytes the save header describes: a movable block shorter than that
// (a host that sized it for another header) is refused before a byte of it is
// read. A header the encoder refuses needs no bytes: the save fails on it.
std::uint64_t DibBytesOfSaveHeader() {
    EncodeGeometry geometry;
    if (SequentialGeometry(saveHeader, &geometry) != ResultCode::Ok) return 0;
    return std::uint64_t{geometry.dibStride} * geometry.height;
}

ResultCode SaveImage(platform::FileHandle file, const std::uint8_t* firstPixel) {
    if (!loadSaveOptions()) return ResultCode::OutOfMemory;
    saveHeader.interlaceMethod = interlaceSetting != 0 ? 1 : 0;
    IdatStream idat;
    const Compression compression = CompressionFor(qualitySetting);
    idat.compressionLevel = compression.zlibLevel;
    const bool interlaced = saveHeader.interlaceMethod != 0;
    idat.wholeLevel = interlaced ? compression.interlacedWholeLevel : compression.wholeLevel;
    idat.zlibTrialPercent =
        interlaced ? compression.interlacedZlibTrialPercent : compression.zlibTrialPercent;
    idat.wholeFilter = compression.wholeFilter;
    idat.alternativeLevel = compression.alternativeLevel;
    idat.alternativeFilter = compression.alternativeFilter;
    saveHeader.filterType = compression.zlibFilter;
    // Colour type 3 without PLTE is no PNG file: such a save writes nothing.
    if (saveHeader.headerColorType == kPaletteColour && savePalette == 0) return ResultCode::Failed;

    // The whole image is encoded before the first byte goes out, so a failure
    // here leaves the file untouched.
    const ResultCode encoded = EncodeImage(idat, saveHeader, firstPixel);
    if (encoded != ResultCode::Ok) return encoded;
    return WriteStream(file, idat);
}

}  // namespace

ResultCode EncodeImage(IdatStream& idat, const IhdrChunk& header, const std::uint8_t* firstPixel) {
    if (header.interlaceMethod != 0) return EncodeInterlaced(idat, header, firstPixel);
    return EncodeSequential(idat, header, firstPixel);
}

extern "C" {

int32_t RV_API fioSaveHeader(int32_t /*ignored1*/, ImageHeader* header, int32_t usePalette,
                             int32_t /*ignored2*/) {
    const ModuleCall call;
    if (!call.entered()) return 0;
    if (header == nullptr) return 1;
    saveHeader.width = static_cast<std::uint32_t>(std::int32_t{header->width});
    saveHeader.height = header->height;
    if (header->bitsPerPixel == 24) {
        saveHeader.headerBitDepth = 8;
        saveHeader.headerColorType = kTrueColour;
    } else {
        saveHeader.headerBitDepth = PaletteDepthOf(header->bitsPerPixel);
        saveHeader.headerColorType = kPaletteColour;
    }
    saveHeader.compressionMethod = 0;
    savePalette = header->bitsPerPixel < 24 && usePalette != 0 ? header->palette : 0;
    // A negative resolution says nothing and goes out as 0.
    resolutionX = static_cast<std::int32_t>(resolution::PixelsPerMetre(header->xResolution));
    resolutionY = static_cast<std::int32_t>(resolution::PixelsPerMetre(header->yResolution));
    return 1;
}

int32_t RV_API fioSaveDIBImg(RvFile file, ImageBuffer* buffer, int32_t offset) {
    const ModuleCall call;
    if (!call.entered()) return 0;
    const WaitCursor wait;
    beginProgress(0, 160);
    ResultCode outcome = ResultCode::Failed;
    {
        const PixelBlock block(buffer, offset);  // unlocked before the progress ends
        if (block.firstByte() != nullptr && block.Holds(DibBytesOfSaveHeader()))
            outcome = SaveImage(file, block.firstByte());
    }
    endProgress();
    return outcome == ResultCode::Ok ? 1 : 0;
}

}  // extern "C"

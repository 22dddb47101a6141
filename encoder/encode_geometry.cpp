#include "encode_geometry.h"

#include <cstddef>
#include <limits>

#include "../plugin/dib_layout.h"
#include "adam7.h"

namespace {

constexpr std::uint8_t kTrueColour = 2;
constexpr std::uint8_t kPaletteColour = 3;

// PNG allows chunks and image dimensions of at most 2^31 - 1; the output size
// is also derived from the data size taken as a signed 32-bit value.
constexpr std::uint64_t kLargestSize = std::numeric_limits<std::int32_t>::max();

bool IsWrittenKind(std::uint8_t colourType, std::uint8_t bitDepth) {
    if (colourType == kTrueColour) return bitDepth == 8;
    if (colourType == kPaletteColour)
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    return false;
}

std::uint64_t PackedBytes(std::uint64_t pixels, std::uint64_t pixelBits) {
    return (pixels * pixelBits + 7) / 8;
}

// The most the output buffer may grow to: one part in a thousand over the
// data and 12 bytes, truncate(dataSize * 1.001) + 12 as double precision
// gives it. Deflate's worst case stays below it, and it keeps the chunk under
// 2^31 bytes. Worked out in integers, so that no floating-point unit or mode
// can change it (the x87 unit, rounding to 64 bits, gives one byte less for
// 33,000 bytes): 1.001 as a double is 1.001 - 496 / (1000 * 2^52), so the
// product falls short of dataSize + dataSize / 1000, and a whole number
// truncates to one less, unless rounding to a double lifts it back, which
// happens where the shortfall m * 496 / 2^52 (m = dataSize / 1000) is under
// half the spacing of doubles below 1001 m, 2^(E - 53) for
// 2^E <= 1001 m < 2^(E + 1): where 992 m < 2^E. Exact up to data sizes far
// beyond the largest one allowed.
std::uint64_t OutputSizeFor(std::uint64_t dataSize) {
    const std::uint64_t thousands = dataSize / 1000;
    std::uint64_t room = dataSize + thousands;
    if (dataSize % 1000 == 0 && thousands != 0) {
        std::uint64_t power = 1;  // 2^E
        while (power <= room / 2) power *= 2;
        if (992 * thousands >= power) --room;
    }
    return room + 12;
}

// What both layouts share: the kind of image, the DIB side and the checks of
// the sizes that are common to them.
ResultCode CommonGeometry(const IhdrChunk& header, EncodeGeometry* geometry) {
    if (!IsWrittenKind(header.headerColorType, header.headerBitDepth)) return ResultCode::Failed;
    // The header carries the host's signed 16-bit sizes widened: a negative
    // width shows as a huge unsigned value.
    if (header.width == 0 || header.width > kLargestSize || header.height <= 0)
        return ResultCode::Failed;

    const bool trueColour = header.headerColorType == kTrueColour;
    geometry->width = header.width;
    geometry->height = static_cast<std::uint32_t>(header.height);
    geometry->pixelBits = trueColour ? 3u * header.headerBitDepth : header.headerBitDepth;
    geometry->filterDistance = trueColour ? 3 : 1;

    const std::uint64_t dibStride = DibStride(geometry->width, geometry->pixelBits);
    // The encoders address every DIB row from the first pixel byte.
    if (dibStride * geometry->height > std::numeric_limits<std::uint32_t>::max() ||
        dibStride * geometry->height > std::numeric_limits<std::size_t>::max())
        return ResultCode::OutOfMemory;
    geometry->dibStride = static_cast<std::uint32_t>(dibStride);
    return ResultCode::Ok;
}

ResultCode SetDataSize(std::uint64_t dataSize, EncodeGeometry* geometry) {
    const std::uint64_t outputSize = OutputSizeFor(dataSize);
    if (dataSize > kLargestSize || outputSize > kLargestSize) return ResultCode::OutOfMemory;
    geometry->dataSize = static_cast<std::uint32_t>(dataSize);
    geometry->outputSize = static_cast<std::uint32_t>(outputSize);
    return ResultCode::Ok;
}

}  // namespace

ResultCode SequentialGeometry(const IhdrChunk& header, EncodeGeometry* geometry) {
    EncodeGeometry result;
    ResultCode code = CommonGeometry(header, &result);
    if (code != ResultCode::Ok) return code;

    const std::uint64_t rowBytes = PackedBytes(result.width, result.pixelBits);
    const std::uint64_t rowPitch = rowBytes + 1;
    code = SetDataSize(rowPitch * result.height, &result);
    if (code != ResultCode::Ok) return code;

    result.rowBytes = static_cast<std::uint32_t>(rowBytes);
    result.rowPitch = static_cast<std::uint32_t>(rowPitch);
    // Below 8 bits per sample a byte holds several pixels, which no filter
    // distance lines up; such rows go unfiltered.
    result.rowFilter = header.headerBitDepth >= 8 ? header.filterType : 0;
    *geometry = result;
    return ResultCode::Ok;
}

ResultCode InterlacedGeometry(const IhdrChunk& header, EncodeGeometry* geometry) {
    EncodeGeometry result;
    ResultCode code = CommonGeometry(header, &result);
    if (code != ResultCode::Ok) return code;

    std::uint64_t dataSize = 0;
    for (const Adam7Pass& pass : kAdam7) {
        const std::uint64_t columns = PassColumns(pass, result.width);
        const std::uint64_t rows = PassRows(pass, result.height);
        if (columns == 0 || rows == 0) continue;  // an empty pass has no filter bytes either
        dataSize += rows * (1 + PackedBytes(columns, result.pixelBits));
    }
    code = SetDataSize(dataSize, &result);
    if (code != ResultCode::Ok) return code;
    result.rowBytes = static_cast<std::uint32_t>(PackedBytes(result.width, result.pixelBits));
    result.rowPitch = result.rowBytes + 1;
    *geometry = result;
    return ResultCode::Ok;
}

std::uint32_t FilteredRowBytes(std::uint32_t columns, std::uint32_t pixelBits) {
    return static_cast<std::uint32_t>(1 + PackedBytes(columns, pixelBits));
}

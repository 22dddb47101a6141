#include "ihdr_chunk.h"

#include "byte_order.h"
#include "chunk_search.h"
#include "crc32.h"

namespace {

constexpr std::uint32_t kHeaderBytes = 13;

enum HeaderByte : int { kBitDepth = 8, kColorType = 9, kInterlace = 12 };

std::int32_t ChannelsOfColorType(std::uint8_t colorType) {
    switch (colorType) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
    }
}

}  // namespace

ResultCode IhdrChunk::ReadFrom(ChunkSource& source, std::int32_t offset) {
    const ResultCode read = PngChunk::ReadFrom(source, offset);
    if (read != ResultCode::Ok) return read;
    if (ChunkTypeEquals(type, "IHDR") == 0) {
        Release();
        return ResultCode::Failed;
    }
    // A header too short to hold all its fields is as unusable as one with a
    // zero width; nothing beyond its data is ever looked at.
    if (length < kHeaderBytes || data == nullptr) return ResultCode::BadHeader;

    rawHeader = data;
    width = LoadBigEndian32(data);
    height = static_cast<std::int32_t>(LoadBigEndian32(data + 4));
    const std::uint8_t depth = data[kBitDepth];
    const std::uint8_t colorType = data[kColorType];
    headerBitDepth = depth;
    headerColorType = colorType;
    bitsPerPixel = depth;
    bitDepth = depth;
    interlaceMethod = data[kInterlace];
    if (width == 0 || height == 0 || depth == 0) return ResultCode::BadHeader;

    channels = ChannelsOfColorType(colorType);
    if (depth == 16) is16Bit = 1;
    if (colorType == 3) return ResultCode::Ok;
    if ((colorType & 2u) != 0) bitsPerPixel = 3u * depth;
    if ((colorType & 4u) != 0) {
        hasAlpha = 1;
        bitsPerPixel += depth;
    }
    return ResultCode::Ok;
}

ResultCode IhdrChunk::Write(platform::FileHandle file) {
    SetType("IHDR");
    // The old buffer goes, so rawHeader must not keep pointing into it, also
    // when no new one can be had.
    rawHeader = ReplaceData(kHeaderBytes);
    if (rawHeader == nullptr) return ResultCode::OutOfMemory;
    StoreBigEndian32(data, width);
    StoreBigEndian32(data + 4, static_cast<std::uint32_t>(height));
    data[kBitDepth] = headerBitDepth;
    data[kColorType] = headerColorType;
    data[10] = compressionMethod;
    data[11] = 0;  // filter method: PNG defines only 0; filterType is the encoder's own
    data[kInterlace] = interlaceMethod;
    length = kHeaderBytes;
    crc = ChunkCrc(type, data, length);
    return PngChunk::Write(file);
}

int IhdrChunk::IsGray() const {
    if (rawHeader == nullptr) return 0;
    return headerColorType == 0 || headerColorType == 4 ? 1 : 0;
}

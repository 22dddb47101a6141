#include "phys_chunk.h"

#include "byte_order.h"
#include "crc32.h"

namespace {
constexpr std::uint32_t kPhysBytes = 9;
constexpr std::uint8_t kUnitMetre = 1;
}  // namespace

ResultCode PhysChunk::ReadFrom(ChunkSource& source, std::int32_t offset) {
    const ResultCode read = PngChunk::ReadFrom(source, offset);
    if (read != ResultCode::Ok) return read;
    // A chunk too short for its unit byte carries no usable resolution, the
    // same as one whose unit is unknown.
    if (length < kPhysBytes || data == nullptr || data[8] == 0) {
        pixelsPerUnitX = 0;
        pixelsPerUnitY = 0;
    } else {
        pixelsPerUnitX = LoadBigEndian32(data);
        pixelsPerUnitY = LoadBigEndian32(data + 4);
    }
    return ResultCode::Ok;
}

ResultCode PhysChunk::Write(platform::FileHandle file) {
    SetType("pHYs");
    if (ReplaceData(kPhysBytes) == nullptr) return ResultCode::OutOfMemory;
    StoreBigEndian32(data, pixelsPerUnitX);
    StoreBigEndian32(data + 4, pixelsPerUnitY);
    data[8] = kUnitMetre;
    length = kPhysBytes;
    crc = ChunkCrc(type, data, length);
    return PngChunk::Write(file);
}

#include "chunk_search.h"

#include <cstdint>

#include "byte_order.h"

const std::uint8_t PngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
const std::uint8_t IendChunkBytes[12] = {0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
                                         0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

int ChunkTypeEquals(const void* a, const void* b) {
    if (a == nullptr || b == nullptr) return 0;
    const auto* left = static_cast<const std::uint8_t*>(a);
    const auto* right = static_cast<const std::uint8_t*>(b);
    for (int i = 0; i < 4; ++i)
        if (left[i] != right[i]) return 0;
    return 1;
}

namespace {

bool HasSignatureAt(platform::FileHandle file, std::int32_t offset) {
    if (!platform::SetFilePosition(file, offset, platform::SeekFrom::Start)) return false;
    std::uint8_t bytes[8];
    std::uint32_t done = 0;
    if (!platform::ReadFromFile(file, bytes, sizeof bytes, &done) || done != sizeof bytes)
        return false;
    for (int i = 0; i < 8; ++i)
        if (bytes[i] != PngSignature[i]) return false;
    return true;
}

}  // namespace

std::int32_t FindChunk(platform::FileHandle file, const char* wanted, std::int32_t offset) {
    if (!HasSignatureAt(file, offset)) return 0;
    // The walk position is kept in 64 bits: a length above PNG's limit must
    // not wrap it round to a place already passed. Every step moves on by at
    // least the 12 bytes of a chunk's frame, so the walk always ends.
    std::int64_t position = std::int64_t{offset} + 8;
    for (;;) {
        std::uint8_t header[8];
        std::uint32_t done = 0;
        if (!platform::ReadFromFile(file, header, sizeof header, &done)) return 0;
        if (done < sizeof header) return -1;
        if (ChunkTypeEquals(header + 4, wanted) != 0) return static_cast<std::int32_t>(position);
        position += std::int64_t{LoadBigEndian32(header)} + 12;
        if (position > INT32_MAX) return 0;  // beyond what a file position can say
        if (!platform::SetFilePosition(file, static_cast<std::int32_t>(position),
                                       platform::SeekFrom::Start))
            return 0;
    }
}

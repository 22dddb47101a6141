#include "crc32.h"

#include <zlib.h>

std::uint32_t UpdateCrc(std::uint32_t crc, const std::uint8_t* bytes, std::int32_t count) {
    if (count <= 0) return crc;
    // zlib's crc32() takes and gives the register complemented.
    return ~static_cast<std::uint32_t>(crc32(~crc & 0xFFFFFFFFu, bytes, static_cast<uInt>(count)));
}

std::uint32_t ChunkCrc(const std::uint8_t* type, const std::uint8_t* data, std::uint32_t length) {
    std::uint32_t crc = UpdateCrc(0xFFFFFFFFu, type, 4);
    // UpdateCrc counts in 31 bits; a longer stream goes through in pieces.
    constexpr std::uint32_t kPiece = 0x40000000u;
    while (data != nullptr && length > 0) {
        const std::uint32_t piece = length < kPiece ? length : kPiece;
        crc = UpdateCrc(crc, data, static_cast<std::int32_t>(piece));
        data += piece;
        length -= piece;
    }
    return ~crc;
}

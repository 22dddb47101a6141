// CRC-32 of PNG chunks: the standard reflected CRC (polynomial 0xEDB88320)
// over the four type bytes and the data bytes, computed by zlib's crc32().
#pragma once

#include <cstdint>

// Adds `count` bytes to the running register `crc` and returns it. The caller
// starts the register at 0xFFFFFFFF and complements the result. A count of 0 or
// less leaves the register as it is.
std::uint32_t UpdateCrc(std::uint32_t crc, const std::uint8_t* bytes, std::int32_t count);

// The CRC field of a chunk: type and data, started and complemented.
std::uint32_t ChunkCrc(const std::uint8_t* type, const std::uint8_t* data, std::uint32_t length);

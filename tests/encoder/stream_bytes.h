// The bytes of a save's output buffer, block after block, as one vector.
#pragma once

#include <cstdint>
#include <vector>

#include "container/growing_buffer.h"

inline std::vector<std::uint8_t> StreamBytes(const GrowingBuffer& buffer) {
    std::vector<std::uint8_t> bytes;
    buffer.ForEachPiece([&bytes](const std::uint8_t* piece, std::uint32_t count) {
        bytes.insert(bytes.end(), piece, piece + count);
        return true;
    });
    return bytes;
}

// The host's DIB: rows of a multiple of 4 bytes, the bottom row of the image
// first. Every codec finds image rows through these, so the bottom-up mapping
// lives in one place.
#pragma once

#include <cstdint>

// Bytes of one DIB row of `width` pixels of `bitsPerPixel` bits, padding
// included; computed in 64 bits so that no width wraps it.
constexpr std::uint64_t DibStride(std::uint64_t width, std::uint64_t bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// The first byte of image row `row` (0 = the top of the image) in a block of
// `height` rows of `stride` bytes.
inline std::uint8_t* DibRow(std::uint8_t* block, std::uint32_t height, std::uint32_t stride,
                            std::uint32_t row) {
    return block + static_cast<std::size_t>(height - 1 - row) * stride;
}

inline const std::uint8_t* DibRow(const std::uint8_t* block, std::uint32_t height,
                                  std::uint32_t stride, std::uint32_t row) {
    return block + static_cast<std::size_t>(height - 1 - row) * stride;
}

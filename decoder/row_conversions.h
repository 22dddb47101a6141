// Turning reconstructed PNG rows into DIB rows. Lengths are byte counts; none of
// these reports an error, and a length of 0 or less does nothing.
#pragma once

#include <cstdint>

// Keeps the high byte of every big-endian 16-bit sample, in place: afterwards the
// first length / 2 bytes hold one byte per sample.
void ReduceTo8Bit(std::uint8_t* buffer, std::int32_t length);

// Drops the alpha sample of each pixel; `length` counts source bytes, one byte
// per sample. Mode 1 (grey and alpha) keeps the grey byte; mode 3 (RGB and
// alpha) stores blue, green, red. Any other mode does nothing.
void DropAlpha(std::uint8_t* destination, const std::uint8_t* source, std::int32_t length,
               std::int32_t mode);

// Widens each source byte of four 2-bit pixels into two destination bytes of two
// 4-bit pixels each, values kept. Destination and source may be the same bytes.
void ExpandTwoBitRow(std::uint8_t* destination, const std::uint8_t* source, std::int32_t length);

// Exchanges the first and third byte of the first `width` 3-byte pixels of each
// of `height` 24-bit DIB rows from `block` on. 0 for a null block, else 1.
int SwapRedBlue(std::uint8_t* block, std::uint32_t width, std::uint32_t height);

// Copies whole 3-byte pixels with the first and third byte exchanged (RGB to BGR
// and back); a trailing partial pixel is not copied.
void CopyRgbAsBgr(std::uint8_t* destination, const std::uint8_t* source, std::int32_t length);

// Writes `pixels` DIB pixels from a reconstructed PNG row of 8- or 16-bit
// samples (`sampleBytes` 1 or 2, `samples` per pixel 1 to 4), leaving the
// source as it is: the high byte of each sample, alpha dropped, and for
// `kept` 3 the colours as blue, green, red. Writes `pixels` x `kept` bytes.
void ConvertRowToDib(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t pixels,
                     std::uint32_t sampleBytes, std::uint32_t samples, std::uint32_t kept);

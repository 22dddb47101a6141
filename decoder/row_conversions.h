// Turning reconstructed PNG rows into DIB rows. Lengths are byte counts; none of
// these reports an error, and a length of 0 or less does nothing.
#pragma once

#include <cstdint>

// Widens each source byte of four 2-bit pixels into two destination bytes of two
// 4-bit pixels each, values kept. Destination and source may be the same bytes.
void ExpandTwoBitRow(std::uint8_t* destination, const std::uint8_t* source, std::int32_t length);

// Writes `pixels` DIB pixels from a reconstructed PNG row of 8- or 16-bit
// samples (`sampleBytes` 1 or 2, `samples` per pixel 1 to 4), leaving the
// source as it is: the high byte of each sample, alpha dropped, and for
// `kept` 3 the colours as blue, green, red. Writes `pixels` x `kept` bytes.
void ConvertRowToDib(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t pixels,
                     std::uint32_t sampleBytes, std::uint32_t samples, std::uint32_t kept);

// Turning reconstructed PNG rows into DIB rows: the one converter that both
// decoders call, for whole rows and for the pixels of an Adam7 pass row,
// which land every `columnStep` columns. Lengths are byte or pixel counts;
// none of these reports an error, and a length of 0 does nothing.
#pragma once

#include <cstdint>

// Widens each source byte of four 2-bit pixels into two destination bytes of two
// 4-bit pixels each, values kept. Destination and source may be the same bytes.
void ExpandTwoBitRow(std::uint8_t* destination, const std::uint8_t* source, std::int32_t length);

// Writes `pixels` DIB pixels from a reconstructed PNG row of 8- or 16-bit
// samples (`sampleBytes` 1 or 2, `samples` per pixel 1 to 4), leaving the
// source as it is: the high byte of each sample, alpha dropped, and for
// `kept` 3 the colours as blue, green, red. Pixel k goes to destination +
// k x columnStep x kept, and nothing else is written: with the step 1, the
// first pixels x kept bytes. Rows of 16 source pixel bytes and more go through
// vector loops where the processor has them (SSSE3 shuffles, else SSE2), with
// the same result.
void ConvertRowToDib(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t pixels,
                     std::uint32_t sampleBytes, std::uint32_t samples, std::uint32_t kept,
                     std::uint32_t columnStep = 1);

// Places the `pixels` pixels of a row of 1, 2 or 4 bits (most significant
// first) into a DIB row of 1 bit (`bits` 1) or 4 bits (`bits` 2 and 4) per
// pixel, pixel k at column firstColumn + k x columnStep. Only the bits of the
// placed pixels change; any other `bits` places nothing.
void PlaceSubBytePixels(std::uint8_t* line, const std::uint8_t* source, std::uint32_t bits,
                        std::uint32_t pixels, std::uint32_t firstColumn, std::uint32_t columnStep);

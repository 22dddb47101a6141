// Adam7 encoding: the seven passes of the host's bottom-up DIB, unfiltered,
// compressed into one IDAT chunk.
#pragma once

#include <cstdint>

#include "../container/idat_stream.h"
#include "../container/ihdr_chunk.h"
#include "../container/result_code.h"

// Extracts the passes and compresses them at idat.compressionLevel; every
// row gets filter type 0. On Ok idat.data holds the zlib stream. Reports
// progress 16, 48 and 96. OutOfMemory when the pass buffer cannot be had (or
// a size does not fit), Failed for a pixel size the passes are not cut for
// (2 bits among them), CompressError when the output buffer cannot grow as
// far as the stream needs or deflate fails.
ResultCode EncodeInterlaced(IdatStream& idat, const IhdrChunk& header,
                            const std::uint8_t* firstPixel);

// Writes the non-empty passes of the `width` x `height` DIB at `firstPixel`
// back to back into `passes`, each row starting with `filterByte` (written by
// the 8- and 24-bit variants; the 1- and 4-bit variants write 0). `passes`
// holds the interlaced data size that InterlacedGeometry gives; the bits a
// packed row of passes 1 to 6 leaves unused are 0, those of pass 7 are the
// DIB's. Returns 1,
// or 0 with nothing written when pixelBits is not 1, 4, 8 or 24.
int ExtractPasses(std::uint8_t* passes, const std::uint8_t* firstPixel, std::uint32_t width,
                  std::uint32_t height, std::uint8_t filterByte, std::uint32_t pixelBits);

// Non-interlaced encoding: the host's bottom-up DIB becomes the filtered,
// compressed image data of one IDAT chunk.
#pragma once

#include <cstdint>

#include "../container/idat_chunk.h"
#include "../container/ihdr_chunk.h"
#include "../container/result_code.h"

// Lays out every image row, top row first, with its filter-type byte, filters
// the rows of images of 8 bits per sample with header.filterType, and
// compresses the whole at chunk.compressionLevel. On Ok the chunk's data holds
// the zlib stream and length its size. Reports progress 16, 48 and 96.
// OutOfMemory when the strip buffer cannot be had (or a size does not fit),
// Failed for an image kind the module does not write, CompressError when the
// output buffer cannot be had or deflate fails.
//
// The rows are filtered straight from the DIB into a strip buffer of whole
// rows, each strip deflated before the next is laid out: the stream is the
// one a single deflate of the whole image data gives.
ResultCode EncodeSequential(IdatChunk& chunk, const IhdrChunk& header,
                            const std::uint8_t* firstPixel);

// Deflates `inputSize` bytes of `input` into `output` (`outputSize` bytes,
// already the chunk's data) in one call sequence on the module's zStream, and
// on a complete stream sets the chunk's length. Ok or CompressError.
ResultCode CompressImageData(IdatChunk& chunk, std::uint8_t* output, const std::uint8_t* input,
                             std::uint32_t outputSize, std::uint32_t inputSize);

class RowSource;

// The same over the `inputSize` bytes `rows` hands out piece by piece: every
// piece but the last is deflated without flushing, the last one finishes the
// stream, so the stream is the same as from one call over all of them.
ResultCode CompressRows(IdatChunk& chunk, std::uint8_t* output, RowSource& rows,
                        std::uint32_t outputSize, std::uint32_t inputSize);

struct EncodeGeometry;

// The last steps of both encoders: gives the chunk an output buffer of
// g.outputSize bytes, compresses the g.dataSize bytes `rows` hands out into
// it and reports progress 96. Ok, or CompressError when the buffer cannot be
// had or deflate fails.
ResultCode CompressIntoChunk(IdatChunk& chunk, RowSource& rows, const EncodeGeometry& g);

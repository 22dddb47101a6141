// Non-interlaced encoding: the host's bottom-up DIB becomes the filtered,
// compressed image data of one IDAT chunk.
#pragma once

#include <cstdint>

#include "../container/idat_stream.h"
#include "../container/ihdr_chunk.h"
#include "../container/result_code.h"

// Lays out every image row, top row first, with its filter-type byte, filters
// the rows of images of 8 bits per sample with header.filterType, and
// compresses the whole at idat.compressionLevel. On Ok idat.data holds the
// zlib stream. Reports progress 16, 48 and 96. OutOfMemory when the strip
// buffer cannot be had (or a size does not fit), Failed for an image kind the
// module does not write, CompressError when the output buffer cannot grow as
// far as the stream needs or deflate fails.
//
// The rows are filtered straight from the DIB into a strip buffer of whole
// rows, each strip deflated before the next is laid out: the stream is the
// one a single deflate of the whole image data gives.
ResultCode EncodeSequential(IdatStream& idat, const IhdrChunk& header,
                            const std::uint8_t* firstPixel);

// Deflates `inputSize` bytes of `input` into idat.data, which grows as far as
// its limit, in one call sequence on the module's zStream. Ok with the whole
// stream in idat.data, or CompressError with idat.data empty.
ResultCode CompressImageData(IdatStream& idat, const std::uint8_t* input, std::uint32_t inputSize);

class RowSource;

// The same over the `inputSize` bytes `rows` hands out piece by piece: every
// piece but the last is deflated without flushing, the last one finishes the
// stream, so the stream is the same as from one call over all of them. The
// stream does not depend on how the output room is cut either: the buffer
// takes a block whenever deflate has filled the one before.
ResultCode CompressRows(IdatStream& idat, RowSource& rows, std::uint32_t inputSize);

struct EncodeGeometry;

// The last steps of both encoders: limits idat.data to g.outputSize bytes,
// compresses the g.dataSize bytes `rows` hands out into it and reports
// progress 96. Ok, or CompressError when the buffer cannot grow as far as the
// stream needs or deflate fails.
ResultCode CompressIntoChunk(IdatStream& idat, RowSource& rows, const EncodeGeometry& g);

// Non-interlaced encoding: the host's bottom-up DIB becomes the filtered,
// compressed image data of one IDAT chunk.
#pragma once

#include <cstdint>

#include "../container/idat_stream.h"
#include "../container/ihdr_chunk.h"
#include "../container/result_code.h"

// Lays out every image row, top row first, with its filter-type byte, filters
// the rows of images of 8 bits per sample with header.filterType, and
// compresses the whole: in one libdeflate call at idat.wholeLevel where the
// data fits the one-call bound (or through zlib, where idat.zlibTrialPercent
// asks for a trial on a sample of the data and zlib's sample stream is the
// shorter by that much), else through zlib's streaming deflate at
// idat.compressionLevel. On Ok idat.data holds the zlib stream. Reports
// progress 16, 48 and 96. OutOfMemory when the strip buffer cannot be had
// (or a size does not fit), Failed for an image kind the module does not
// write, CompressError when the output buffer cannot grow as far as the
// stream needs or deflate fails.
ResultCode EncodeSequential(IdatStream& idat, const IhdrChunk& header,
                            const std::uint8_t* firstPixel);

class RowSource;

// Deflates the `inputSize` bytes `rows` hands out piece by piece into
// idat.data, which grows as far as its limit, in one call sequence of zlib on
// the module's zStream at idat.compressionLevel: every piece but the last is
// deflated without flushing, the last one finishes the stream, so the stream
// is the same as from one call over all of them. The stream does not depend
// on how the output room is cut either: the buffer takes a block whenever
// deflate has filled the one before. Ok with the whole stream in idat.data,
// or CompressError with idat.data empty.
ResultCode CompressRows(IdatStream& idat, RowSource& rows, std::uint32_t inputSize);

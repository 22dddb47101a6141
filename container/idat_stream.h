// The image data of a save: the zlib stream, held in a buffer that grows as
// deflate fills it (or in the one block a one-call compressor fills), and
// written as one IDAT chunk; and how the encoders are to make it.
#pragma once

#include <cstdint>

#include "../platform/files.h"
#include "growing_buffer.h"
#include "result_code.h"

class IdatStream {
public:
    // Writes length, type, the stream a block at a time and the CRC at the
    // file's current position; WriteError unless every byte went out.
    ResultCode Write(platform::FileHandle file) const;

    // zlib's level for the streaming deflate: 1, 6 or 9.
    std::int32_t compressionLevel = 0;
    // libdeflate's level (1 to 12) for a one-call deflate of the whole data
    // where it fits the bound, and the row filter of that path (-1: the
    // header's, which zlib's path uses); a level of 0 sends every image
    // through zlib.
    std::int32_t wholeLevel = 0;
    std::int32_t wholeFilter = -1;
    // A second one-call stream tried after the first: the data laid out with
    // `alternativeFilter` at libdeflate level `alternativeLevel` (0: none),
    // kept when it is shorter.
    std::int32_t alternativeLevel = 0;
    std::int32_t alternativeFilter = 0;
    // The trial of zlib's path on a one-call save (0: none): zlib's stream at
    // compressionLevel of a sample of the data, laid out as zlib's path lays
    // it out, against libdeflate's of the same sample; where zlib's is below
    // this share of libdeflate's, in percent, zlib deflates the whole data.
    std::uint32_t zlibTrialPercent = 0;
    // Set by the encoders: whether libdeflate made the stream in one call.
    bool oneCall = false;
    GrowingBuffer data;
};

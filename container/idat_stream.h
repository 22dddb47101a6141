// The image data of a save: deflate's stream, held in a buffer that grows as
// deflate fills it, and written as one IDAT chunk.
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

    std::int32_t compressionLevel = 0;  // deflate level of a save: 1, 6 or 9
    GrowingBuffer data;
};

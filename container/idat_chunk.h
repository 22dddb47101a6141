// The image data. Reading gathers the data of all consecutive IDAT chunks into
// one buffer. A save writes its stream through an IdatStream.
//
// After a Read, `length` is the number of bytes really gathered: when the file
// ends inside an IDAT chunk, the data stops where the file does. A seek or read
// that fails leaves the chunk empty and the Read fails.
#pragma once

#include "png_chunk.h"

class IdatChunk : public PngChunk {
public:
    IdatChunk() = default;
    ResultCode ReadFrom(ChunkSource& source, std::int32_t offset) override;
};

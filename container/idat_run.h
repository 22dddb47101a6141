// The run of consecutive IDAT chunks that holds an image's compressed stream,
// walked a chunk header at a time: IdatChunk gathers its data, the decoder's
// stream input reads it piece by piece.
#pragma once

#include <cstdint>

#include "chunk_source.h"

// One chunk header of the run, and where the chunk that follows it begins.
struct IdatRunHeader {
    std::uint32_t dataLength = 0;
    std::int64_t dataStart = 0;
    std::int64_t nextChunk = 0;
};

// What the chunk header at a position says about the run.
enum class IdatRunStep { InRun, EndsRun, Unreadable };

// Reads the chunk header at `position` and tells whether it belongs to the
// run: read whole, typed IDAT, and ending where a 32-bit file position can
// still reach (a longer one cannot be real, and positioning over it would
// wrap). Any other header ends the run, and so does the end of the file; a
// file that fails to seek or read is Unreadable.
IdatRunStep ReadIdatRunHeader(ChunkSource& source, std::int64_t position, IdatRunHeader* header);

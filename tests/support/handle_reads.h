// Chunk reads straight from a file handle, as the tests and the fuzzers make
// them to hold the chunk objects against the bytes of a file: a chunk kind's
// ReadFrom and FindChunk over the handle's own calls (FileCalls), the image
// data and the search with the newer family of calls, every other chunk with
// the older one. The module itself reads through a FileWindow.
#pragma once

#include <cstdint>

#include "container/chunk_search.h"
#include "container/chunk_source.h"
#include "container/idat_chunk.h"
#include "container/png_chunk.h"

inline ResultCode ReadFromHandle(PngChunk& chunk, RvFile file, std::int32_t offset) {
    FileCalls calls(file, FileCalls::Family::Legacy);
    return chunk.ReadFrom(calls, offset);
}

inline ResultCode ReadFromHandle(IdatChunk& chunk, RvFile file, std::int32_t offset) {
    FileCalls calls(file, FileCalls::Family::Newer);
    return chunk.ReadFrom(calls, offset);
}

inline std::int32_t FindChunk(RvFile file, const char* wanted, std::int32_t offset) {
    FileCalls calls(file, FileCalls::Family::Newer);
    return FindChunk(calls, wanted, offset);
}

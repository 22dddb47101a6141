// Finding chunks by type, and the fixed bytes at the start and end of a file.
#pragma once

#include <cstdint>

#include "../platform/files.h"
#include "chunk_source.h"

extern const std::uint8_t PngSignature[8];
extern const std::uint8_t IendChunkBytes[12];

// 1 when the four bytes at a and b are equal (case counts), else 0; 0 for null.
int ChunkTypeEquals(const void* a, const void* b);

// The file position of the length field of the first chunk of type `wanted`
// after the signature at `offset`; -1 when the file ends without one; 0 when
// the file cannot be positioned or read, has no signature at `offset`, or
// holds a length that would carry the walk past a 32-bit file position.
std::int32_t FindChunk(ChunkSource& source, const char* wanted, std::int32_t offset);

// One question of a walk: a chunk type, and where its first chunk stands, as
// FindChunk would answer it. A chunk that PNG places before the image data
// (PLTE, pHYs) is asked for with beforeImageData: the walk then answers -1 for
// it once it meets the first IDAT chunk, instead of walking the rest of the
// file for a chunk that may not stand there.
struct ChunkQuery {
    const char* wanted;
    std::int32_t position;
    bool beforeImageData = false;
};

// Answers every query with one walk, which ends once all are answered: each
// gets what FindChunk for its type alone would give, or -1 for a chunk asked
// for before the image data that the walk did not meet before it.
void FindChunks(ChunkSource& source, std::int32_t offset, ChunkQuery* queries, int count);

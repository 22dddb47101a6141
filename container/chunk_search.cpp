#include "chunk_search.h"

#include <cstdint>

#include "byte_order.h"

const std::uint8_t PngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
const std::uint8_t IendChunkBytes[12] = {0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
                                         0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

int ChunkTypeEquals(const void* a, const void* b) {
    if (a == nullptr || b == nullptr) return 0;
    const auto* left = static_cast<const std::uint8_t*>(a);
    const auto* right = static_cast<const std::uint8_t*>(b);
    for (int i = 0; i < 4; ++i)
        if (left[i] != right[i]) return 0;
    return 1;
}

namespace {

bool HasSignatureAt(ChunkSource& source, std::int32_t offset) {
    std::uint8_t bytes[8];
    if (FetchAll(source, offset, bytes, sizeof bytes) != Fetched::Ok) return false;
    for (int i = 0; i < 8; ++i)
        if (bytes[i] != PngSignature[i]) return false;
    return true;
}

// Gives every query still open the walk's outcome.
void AnswerTheRest(ChunkQuery* queries, int count, std::int32_t outcome) {
    for (int i = 0; i < count; ++i)
        if (queries[i].position == 0) queries[i].position = outcome;
}

// Gives the chunk at `position` of type `type` to the open queries of that
// type; an IDAT chunk ends the open queries for chunks that must precede it.
// True when none is left open.
bool Answer(ChunkQuery* queries, int count, const std::uint8_t* type, std::int32_t position) {
    const bool imageData = ChunkTypeEquals(type, "IDAT") != 0;
    bool allAnswered = true;
    for (int i = 0; i < count; ++i) {
        if (queries[i].position == 0 && ChunkTypeEquals(type, queries[i].wanted) != 0)
            queries[i].position = position;
        else if (queries[i].position == 0 && imageData && queries[i].beforeImageData)
            queries[i].position = -1;
        allAnswered = allAnswered && queries[i].position != 0;
    }
    return allAnswered;
}

}  // namespace

void FindChunks(ChunkSource& source, std::int32_t offset, ChunkQuery* queries, int count) {
    for (int i = 0; i < count; ++i) queries[i].position = 0;
    if (!HasSignatureAt(source, offset)) return;
    // The walk position is kept in 64 bits: a length above PNG's limit must
    // not wrap it round to a place already passed. Every step moves on by at
    // least the 12 bytes of a chunk's frame, so the walk always ends.
    std::int64_t position = std::int64_t{offset} + 8;
    for (;;) {
        std::uint8_t header[8];
        std::uint32_t done = 0;
        if (source.Fetch(position, header, sizeof header, &done) != Fetched::Ok) return;
        if (done < sizeof header) return AnswerTheRest(queries, count, -1);
        if (Answer(queries, count, header + 4, static_cast<std::int32_t>(position))) return;
        position += std::int64_t{LoadBigEndian32(header)} + 12;
        if (position > INT32_MAX) return;  // beyond what a file position can say
    }
}

std::int32_t FindChunk(ChunkSource& source, const char* wanted, std::int32_t offset) {
    ChunkQuery query{wanted, 0};
    FindChunks(source, offset, &query, 1);
    return query.position;
}

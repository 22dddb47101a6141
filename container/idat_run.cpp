/*
 * Decides from a chunk's length and type whether it continues the IDAT run, and fills the caller's
 * header only when it does.
 */
#include "idat_run.h"

#include "byte_order.h"
#include "chunk_search.h"

IdatRunStep ReadIdatRunHeader(ChunkSource& source, std::int64_t position, IdatRunHeader* header) {
    if (position < 0) return IdatRunStep::EndsRun;  // no chunk lies before the file
    std::uint8_t bytes[8];
    std::uint32_t done = 0;
    if (source.Fetch(position, bytes, sizeof bytes, &done) != Fetched::Ok)
        return IdatRunStep::Unreadable;
    if (done != sizeof bytes) return IdatRunStep::EndsRun;
    if (ChunkTypeEquals(bytes + 4, "IDAT") == 0) return IdatRunStep::EndsRun;
    header->dataLength = LoadBigEndian32(bytes);
    // Length, type and CRC take 12 bytes: at position 100, 50 data bytes put the next chunk at
    // 162.
    const std::int64_t next = position + 12 + header->dataLength;
    if (next > INT32_MAX) return IdatRunStep::EndsRun;
    header->dataStart = position + 8;
    header->nextChunk = next;
    return IdatRunStep::InRun;
}

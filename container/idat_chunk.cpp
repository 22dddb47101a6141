#include "idat_chunk.h"

#include <cstdint>

#include "../platform/memory.h"
#include "byte_order.h"
#include "chunk_search.h"
#include "idat_run.h"

namespace {

// The sum of the data lengths of the run at `offset`, false when the file
// fails. Each chunk of the run ends below 2^31, so the sum stays below 2^31 too.
bool RunLength(ChunkSource& source, std::int32_t offset, std::uint32_t* total) {
    *total = 0;
    IdatRunHeader header;
    IdatRunStep read;
    for (std::int64_t position = offset;
         (read = ReadIdatRunHeader(source, position, &header)) == IdatRunStep::InRun;
         position = header.nextChunk)
        *total += header.dataLength;
    return read != IdatRunStep::Unreadable;
}

// Reads the run's data into `buffer` of `capacity` bytes and stores how many
// bytes arrived; false when the file fails. A file that ends inside a chunk's
// data ends the gather with the bytes that were there, so nothing unread is
// ever handed on.
bool GatherRun(ChunkSource& source, std::int32_t offset, std::uint8_t* buffer,
               std::uint32_t capacity, std::uint32_t* gathered) {
    *gathered = 0;
    IdatRunHeader header;
    IdatRunStep read;
    for (std::int64_t position = offset;
         (read = ReadIdatRunHeader(source, position, &header)) == IdatRunStep::InRun;
         position = header.nextChunk) {
        const std::uint32_t room = capacity - *gathered;
        const std::uint32_t wanted = header.dataLength < room ? header.dataLength : room;
        std::uint32_t done = 0;
        if (source.Fetch(header.dataStart, buffer + *gathered, wanted, &done) != Fetched::Ok)
            return false;
        *gathered += done;
        if (done != header.dataLength) return true;
    }
    return read != IdatRunStep::Unreadable;
}

}  // namespace

ResultCode IdatChunk::ReadFrom(ChunkSource& source, std::int32_t offset) {
    // No stale data: with no IDAT at `offset` the chunk is empty.
    Release();
    // A file that fails while the run is read gives no data: what a failed
    // read left in the buffer is not the file's.
    std::uint32_t total = 0;
    if (!RunLength(source, offset, &total)) return ResultCode::ReadError;
    // The run holds no more data than the file from `offset` on: lengths that
    // claim more are cut there before the buffer is sized (the gather hands on
    // only the bytes it really reads anyway).
    std::int64_t fileSize = 0;
    if (source.Size(&fileSize) && std::int64_t{total} > fileSize - offset)
        total = fileSize > offset ? static_cast<std::uint32_t>(fileSize - offset) : 0;
    if (total == 0) return ResultCode::Ok;
    if (ReplaceData(total) == nullptr) return ResultCode::OutOfMemory;
    std::uint32_t gathered = 0;
    const bool whole = GatherRun(source, offset, data, total, &gathered);
    length = whole ? gathered : 0;
    if (length == 0) {
        platform::HeapRelease(data);
        data = nullptr;
    }
    return whole ? ResultCode::Ok : ResultCode::ReadError;
}

#include "idat_chunk.h"

#include <cstdint>

#include "../platform/memory.h"
#include "byte_order.h"
#include "chunk_search.h"
#include "crc32.h"

namespace {

// One chunk header of the run, and where the chunk that follows it begins.
struct RunHeader {
    std::uint32_t dataLength = 0;
    std::int32_t dataStart = 0;
    std::int32_t nextChunk = 0;
};

// Reads the chunk header at `position` and tells whether it belongs to the
// run: read whole, typed IDAT, and ending where a 32-bit file position can
// still reach (a longer one cannot be real, and positioning over it would
// wrap). Any other header ends the run.
bool ReadRunHeader(platform::FileHandle file, std::int32_t position, RunHeader* header) {
    if (!platform::SetFilePosition(file, position, platform::SeekFrom::Start)) return false;
    std::uint8_t bytes[8];
    std::uint32_t done = 0;
    if (!platform::ReadFromFile(file, bytes, sizeof bytes, &done) || done != sizeof bytes)
        return false;
    if (ChunkTypeEquals(bytes + 4, "IDAT") == 0) return false;
    header->dataLength = LoadBigEndian32(bytes);
    const std::int64_t next = std::int64_t{position} + 12 + header->dataLength;
    if (next > INT32_MAX) return false;
    header->dataStart = position + 8;
    header->nextChunk = static_cast<std::int32_t>(next);
    return true;
}

// The sum of the data lengths of the run at `offset`. Each chunk of the run
// ends below 2^31, so the sum stays below 2^31 too.
std::uint32_t RunLength(platform::FileHandle file, std::int32_t offset) {
    std::uint32_t total = 0;
    RunHeader header;
    for (std::int32_t position = offset; ReadRunHeader(file, position, &header);
         position = header.nextChunk)
        total += header.dataLength;
    return total;
}

// Reads the run's data into `buffer` of `capacity` bytes and returns how many
// bytes arrived. A file that ends inside a chunk's data ends the gather with
// the bytes that were there, so nothing unread is ever handed on.
std::uint32_t GatherRun(platform::FileHandle file, std::int32_t offset, std::uint8_t* buffer,
                        std::uint32_t capacity) {
    std::uint32_t gathered = 0;
    RunHeader header;
    for (std::int32_t position = offset; ReadRunHeader(file, position, &header);
         position = header.nextChunk) {
        const std::uint32_t room = capacity - gathered;
        const std::uint32_t wanted = header.dataLength < room ? header.dataLength : room;
        std::uint32_t done = 0;
        if (!platform::SetFilePosition(file, header.dataStart, platform::SeekFrom::Start) ||
            !platform::ReadFromFile(file, buffer + gathered, wanted, &done))
            break;
        gathered += done;
        if (done != header.dataLength) break;
    }
    return gathered;
}

}  // namespace

ResultCode IdatChunk::Read(platform::FileHandle file, std::int32_t offset) {
    // No stale data: with no IDAT at `offset` the chunk is empty.
    Release();
    std::uint32_t total = RunLength(file, offset);
    // The run holds no more data than the file from `offset` on: lengths that
    // claim more are cut there before the buffer is sized (the gather hands on
    // only the bytes it really reads anyway).
    std::int64_t fileSize = 0;
    if (platform::FileSize(file, &fileSize) && std::int64_t{total} > fileSize - offset)
        total = fileSize > offset ? static_cast<std::uint32_t>(fileSize - offset) : 0;
    if (total == 0) return ResultCode::Ok;
    if (ReplaceData(total) == nullptr) return ResultCode::OutOfMemory;
    length = GatherRun(file, offset, data, total);
    if (length == 0) {
        platform::HeapRelease(data);
        data = nullptr;
    }
    return ResultCode::Ok;
}

ResultCode IdatChunk::Write(platform::FileHandle file) {
    SetType("IDAT");
    crc = ChunkCrc(type, data, length);
    return PngChunk::Write(file);
}

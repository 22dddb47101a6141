#include "inflater.h"

#include <cstring>

#include "container/idat_chunk.h"
#include "platform/memory.h"
#include "plugin/module_state.h"

namespace {
bool ranOutOfMemory = false;
}  // namespace

ResultCode StartInflater(const IdatChunk& idat) {
    ranOutOfMemory = false;
    RouteZlibToModuleHeap();
    zStream.next_in = Z_NULL;
    zStream.avail_in = 0;
    // inflateInit passes the library's own version and z_stream size, which is
    // what the linked zlib checks the record against.
    const int started = inflateInit(&zStream);
    if (started != Z_OK)
        return started == Z_MEM_ERROR ? ResultCode::OutOfMemory : ResultCode::Failed;
    zStream.next_in = idat.data;
    zStream.avail_in = idat.data == nullptr ? 0 : idat.length;
    return ResultCode::Ok;
}

int InflateInto(std::uint8_t* out, std::uint32_t bytes) {
    zStream.next_out = out;
    zStream.avail_out = bytes;
    const int inflated = inflate(&zStream, Z_PARTIAL_FLUSH);
    if (inflated == Z_MEM_ERROR) ranOutOfMemory = true;
    return inflated;
}

bool InflaterRanOutOfMemory() { return ranOutOfMemory; }

std::uint32_t InflaterRoomLeft() { return zStream.avail_out; }

std::uint32_t InflatedTotal() { return static_cast<std::uint32_t>(zStream.total_out); }

void EndInflater() { inflateEnd(&zStream); }

namespace {
std::uint32_t chunkBytes = kDefaultInflateChunkBytes;
}  // namespace

void SetInflateChunkBytes(std::uint32_t bytes) { chunkBytes = bytes; }

std::uint32_t InflateChunkBytes() { return chunkBytes; }

HeapBuffer::HeapBuffer(std::uint32_t bytes)
    : bytes_(static_cast<std::uint8_t*>(platform::HeapAllocate(bytes))) {
    if (bytes_ != nullptr) std::memset(bytes_, 0, bytes);
}

void HeapBuffer::Reset(std::uint32_t bytes) {
    if (bytes_ != nullptr) platform::HeapRelease(bytes_);
    bytes_ = static_cast<std::uint8_t*>(platform::HeapAllocate(bytes));
    if (bytes_ != nullptr) std::memset(bytes_, 0, bytes);
}

HeapBuffer::~HeapBuffer() {
    if (bytes_ != nullptr) platform::HeapRelease(bytes_);
}

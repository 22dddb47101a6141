// The module-wide zStream as the decoders drive it: started over the gathered
// stream, one inflate call per row, ended on every path.
#pragma once

#include <cstdint>

#include "container/result_code.h"

class IdatChunk;

// Starts the inflater (memory from the module's heap, a 15-bit window, the
// zlib header and check value expected) with the chunk's data as its input.
// OutOfMemory when zlib lacks memory, Failed for any other refusal.
ResultCode StartInflater(const IdatChunk& idat);

// Inflates into `bytes` bytes at `out`, with one partial-flush inflate call, and
// returns zlib's result. InflaterRoomLeft tells how many of the bytes it did not
// fill.
int InflateInto(std::uint8_t* out, std::uint32_t bytes);
std::uint32_t InflaterRoomLeft();
std::uint32_t InflatedTotal();
// True when zlib lacked memory since the latest StartInflater: its window is
// allocated on the first inflate call that delivers output, so this can
// happen in the middle of a stream, which a decoder sees as a damaged one.
bool InflaterRanOutOfMemory();

void EndInflater();

// The most bytes of whole rows one inflate call of a decoder fills (at least
// one row): 128 KB unless a test sets it. One row per call is the reference
// the several-row calls are tested against: the pixels, the progress and the
// result are the same for every stream either way.
constexpr std::uint32_t kDefaultInflateChunkBytes = 128 * 1024;
void SetInflateChunkBytes(std::uint32_t bytes);
std::uint32_t InflateChunkBytes();

// A buffer on the module's heap, cleared, released when the object goes.
class HeapBuffer {
public:
    explicit HeapBuffer(std::uint32_t bytes);
    ~HeapBuffer();
    HeapBuffer(const HeapBuffer&) = delete;
    HeapBuffer& operator=(const HeapBuffer&) = delete;

    std::uint8_t* get() const { return bytes_; }
    // Releases the bytes and takes a new cleared buffer (null when there is none).
    void Reset(std::uint32_t bytes);

private:
    std::uint8_t* bytes_;
};

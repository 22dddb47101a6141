// The one-call compressor of a save: libdeflate deflates the whole laid-out
// image data in one call where it fits a bound, which is the same on every
// build, so that the DLL and the portable library write the same bytes for
// every image. Above the bound the encoders stream through zlib a strip at a
// time, so that a save never holds the image data twice.
#pragma once

#include <cstdint>

#include "../container/growing_buffer.h"

// The largest image data (filter bytes included) deflated in one call:
// 64 MiB on every build. Memory for it is the data, the output room and
// libdeflate's state; a heap that cannot give them sends the save through
// zlib. 0 sends every image through zlib (tests compare the two paths).
std::uint64_t DefaultWholeDeflateBound();
void SetWholeDeflateBound(std::uint64_t bytes);
std::uint64_t WholeDeflateBound();

// Deflates the `size` bytes at `data` at libdeflate `level` into `output`,
// as one zlib stream in one block of at most the buffer's limit. True with
// the stream in `output`; false, with `output` empty, when libdeflate's
// state or the block cannot be had or the stream does not fit the limit.
bool DeflateWhole(GrowingBuffer& output, const std::uint8_t* data, std::uint32_t size, int level);

// How many streams each compressor has made for saves since the module was
// loaded, the trials on samples of the data included.
struct DeflatePathCounts {
    std::uint64_t whole;  // by libdeflate in one call
    std::uint64_t zlib;   // by zlib's streaming deflate
};
DeflatePathCounts DeflatePathsTaken();
void CountZlibStream();

// Points libdeflate's allocations at the module's heap where the module has
// a copy of libdeflate of its own; a shared system library, which other code
// in the process may use, keeps its allocator.
void RouteLibdeflateToModuleHeap();

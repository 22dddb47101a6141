// Memory: the module's own heap, and the host's movable memory blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "reviru32.h"

namespace platform {

// Who asks the module's heap for memory: the module's own buffers, zlib's
// state and window, or the portable layer's tables of palettes and memory
// blocks. The product heap treats them alike; the test heap counts each apart,
// because the layer's blocks live as long as the host keeps its handles.
enum class HeapUser { Module, Zlib, PortableLayer };

// The module's heap. Every buffer a chunk object or a codec owns comes from
// here, and zlib's memory too; null when the memory runs out. The test build
// swaps in a heap that can be told to fail.
void* HeapAllocate(std::size_t bytes, HeapUser user = HeapUser::Module);
void HeapRelease(void* block, HeapUser user = HeapUser::Module);

// The decoder's buffer for a whole inflated image, written from start to
// end and read once: at least `bytes` bytes, or null when there are none, and
// its return (with the size it was taken with). Natively it comes from the
// module's heap, advised for huge pages where the kernel has them (one page
// fault per 2 MB instead of one per 4 KB). On Windows, where every large block
// is committed afresh, the block last returned is kept for the next decode if
// it holds at most kHeldImageBufferBytes, and released when the module
// unloads: the memory held between calls is that one block at most. The
// bound is the largest buffer the 32-bit decoders take (larger images are
// inflated in runs without one), so that every image of the one-call path
// reuses the block; it is held only after an image that large, whose own DIB
// block in the host is at least 3/8 of it (16-bit RGBA) and mostly as large.
constexpr std::size_t kHeldImageBufferBytes = std::size_t{64} << 20;
void* TakeImageBuffer(std::size_t bytes);
void ReturnImageBuffer(void* buffer, std::size_t bytes);

using MemoryHandle = RvMemory;

// Movable global memory, as the host's pixel blocks and the module's temporary
// palette copies use it. Lock returns null on failure; every successful lock is
// balanced by one unlock.
MemoryHandle AllocateMovable(std::uint32_t bytes);
void* LockMemory(MemoryHandle memory);
void UnlockMemory(MemoryHandle memory);
void FreeMemory(MemoryHandle memory);

// The bytes the block holds: what it was allocated with (at least that on
// Windows, which may round up); 0 for a handle that names no block.
std::uint32_t MemorySize(MemoryHandle memory);

}  // namespace platform

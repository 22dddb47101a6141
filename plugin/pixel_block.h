// The host's pixel block, as the two pixel operations find it.
#pragma once

#include <cstdint>

#include "reviru32.h"

// Resolves the first pixel byte from an ImageBuffer and the offset argument,
// and keeps a storageGlobalHandle block locked while the object lives, so that
// the lock is balanced on every path out of the operation.
//
// storageGlobalHandle locks memoryHandle (a null address fails), storagePointer
// takes bits, any other storage fails. The offset is the signed low 16 bits of
// the argument; its upper 16 bits make no difference.
class PixelBlock {
public:
    PixelBlock(const ImageBuffer* buffer, std::int32_t offset);
    ~PixelBlock();
    PixelBlock(const PixelBlock&) = delete;
    PixelBlock& operator=(const PixelBlock&) = delete;

    // The first pixel byte, or null when the block could not be resolved.
    std::uint8_t* firstByte() const { return firstByte_; }

    // Whether `bytes` bytes from firstByte() on lie inside the block. A
    // movable block knows its size: the bytes must fit between the offset and
    // its end (a negative offset points before the block and fits nothing). A
    // bare pointer has no size, and the host answers for it: always true.
    bool Holds(std::uint64_t bytes) const { return bytes <= capacity_; }

private:
    RvMemory locked_ = 0;
    std::uint8_t* firstByte_ = nullptr;
    std::uint64_t capacity_ = 0;
};

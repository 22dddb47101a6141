/*
 * Turns the host's buffer description and offset into a pointer and a byte limit for Holds; on
 * failure they stay null and 0.
 */
#include "pixel_block.h"

#include "../platform/memory.h"

namespace {

// The largest 64-bit value, so that Holds accepts any count for a bare pointer.
constexpr std::uint64_t kUnknownSize = ~std::uint64_t{0};

// The bytes of a block of `size` bytes from `offset` on.
std::uint64_t BytesFrom(std::int32_t offset, std::uint32_t size) {
    if (offset < 0 || static_cast<std::uint32_t>(offset) > size) return 0;
    return size - static_cast<std::uint32_t>(offset);
}

}  // namespace

PixelBlock::PixelBlock(const ImageBuffer* buffer, std::int32_t offset) {
    if (buffer == nullptr) return;
    // Sign-extends the low half: 0x1FFFE is cut to 0xFFFE, which becomes -2.
    const auto signedOffset = static_cast<std::int16_t>(offset & 0xFFFF);
    void* address = nullptr;
    std::uint64_t capacity = kUnknownSize;
    switch (buffer->storage) {
        case storageGlobalHandle:
            address = platform::LockMemory(buffer->memoryHandle);
            if (address == nullptr) break;
            // Recorded only after the lock succeeded, so the destructor never unlocks a block this
            // object does not hold.
            locked_ = buffer->memoryHandle;
            capacity = BytesFrom(signedOffset, platform::MemorySize(buffer->memoryHandle));
            break;
        case storagePointer:
            address = buffer->bits;
            break;
        default:
            break;
    }
    if (address == nullptr) return;
    firstByte_ = static_cast<std::uint8_t*>(address) + signedOffset;
    capacity_ = capacity;
}

PixelBlock::~PixelBlock() {
    if (locked_ != 0) platform::UnlockMemory(locked_);
}

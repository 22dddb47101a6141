#include "pixel_block.h"

#include "../platform/memory.h"

PixelBlock::PixelBlock(const ImageBuffer* buffer, std::int32_t offset) {
    if (buffer == nullptr) return;
    void* address = nullptr;
    switch (buffer->storage) {
        case storageGlobalHandle:
            address = platform::LockMemory(buffer->memoryHandle);
            if (address != nullptr) locked_ = buffer->memoryHandle;
            break;
        case storagePointer:
            address = buffer->bits;
            break;
        default:
            break;
    }
    if (address == nullptr) return;
    const auto signedOffset = static_cast<std::int16_t>(offset & 0xFFFF);
    firstByte_ = static_cast<std::uint8_t*>(address) + signedOffset;
}

PixelBlock::~PixelBlock() {
    if (locked_ != 0) platform::UnlockMemory(locked_);
}

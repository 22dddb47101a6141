/*
 * Keeps a stream in a linked chain of heap blocks. Room and Fill work as a pair: Room hands out
 * the free end of the last block, growing the chain when that is full, and Fill counts what the
 * caller wrote there.
 */
#include "growing_buffer.h"

#include <new>

#include "../platform/memory.h"

void GrowingBuffer::Clear() {
    for (Block* block = first_; block != nullptr;) {
        Block* next = block->next;
        platform::HeapRelease(block);
        block = next;
    }
    first_ = last_ = nullptr;
    size_ = capacity_ = blocks_ = 0;
}

void GrowingBuffer::Reset(std::uint32_t limit) {
    Clear();
    limit_ = limit;
}

std::uint8_t* GrowingBuffer::Room(std::uint32_t* room) {
    if ((last_ == nullptr || last_->filled == last_->capacity) && !Grow()) {
        *room = 0;
        return nullptr;
    }
    *room = last_->capacity - last_->filled;
    return last_->Bytes() + last_->filled;
}

void GrowingBuffer::Fill(std::uint32_t bytes) {
    // Needs a Room that succeeded before it, and no more bytes than that Room offered.
    last_->filled += bytes;
    size_ += bytes;
}

bool GrowingBuffer::Grow() {
    std::uint32_t bytes = kFirstBlock;
    if (last_ != nullptr)
        bytes = last_->capacity < kLargestBlock / 2 ? 2 * last_->capacity : kLargestBlock;
    // Blocks never add up to more than the limit, so the subtraction cannot wrap. With a limit of
    // 10000 the second block gets 5904 bytes, not 8192.
    if (bytes > limit_ - capacity_) bytes = limit_ - capacity_;
    if (bytes == 0) return false;
    void* memory = platform::HeapAllocate(sizeof(Block) + bytes);
    if (memory == nullptr) return false;
    Block* block = new (memory) Block{nullptr, bytes, 0};
    if (last_ == nullptr)
        first_ = block;
    else
        last_->next = block;
    last_ = block;
    capacity_ += bytes;
    ++blocks_;
    return true;
}

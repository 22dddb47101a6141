/*
 * Keeps a byte stream in a linked chain of heap blocks. A writer asks Room for free space, writes
 * there and reports the count through Fill, which moves the point where the next Room begins.
 * WholeRoom instead replaces the chain with one block sized for the whole output.
 */
#include "growing_buffer.h"

#include <new>
#include <utility>

#include "../platform/memory.h"

void GrowingBuffer::Clear() {
    for (Block* block = first_; block != nullptr;) {
        // The link is read before the block that holds it is released.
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

std::uint8_t* GrowingBuffer::WholeRoom(std::uint32_t bytes, std::uint32_t slack) {
    Clear();
    if (bytes > limit_ || bytes == 0) return nullptr;
    // Summed in 64 bits, because header, bytes and slack together can pass the 32-bit size.
    const std::uint64_t total = std::uint64_t{sizeof(Block)} + bytes + slack;
    if (total > std::numeric_limits<std::uint32_t>::max()) return nullptr;
    void* memory = platform::HeapAllocate(static_cast<std::uint32_t>(total));
    if (memory == nullptr) return nullptr;
    first_ = last_ = new (memory) Block{nullptr, bytes, 0};
    // The slack stays out of the capacity, so Room does not offer it.
    capacity_ = bytes;
    blocks_ = 1;
    return first_->Bytes();
}

void GrowingBuffer::Swap(GrowingBuffer& other) {
    std::swap(first_, other.first_);
    std::swap(last_, other.last_);
    std::swap(limit_, other.limit_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(blocks_, other.blocks_);
}

void GrowingBuffer::Fill(std::uint32_t bytes) {
    last_->filled += bytes;
    size_ += bytes;
}

bool GrowingBuffer::Grow() {
    std::uint32_t bytes = kFirstBlock;
    if (last_ != nullptr)
        bytes = last_->capacity < kLargestBlock / 2 ? 2 * last_->capacity : kLargestBlock;
    // Capacity never passes the limit, so the subtraction cannot wrap: a limit of 10000 gives
    // blocks of 4096 and then 5904 bytes.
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

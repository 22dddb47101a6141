// Bytes that arrive a piece at a time, kept where they land: a chain of
// blocks from the module's heap, each one taken when the one before it is
// full. Nothing is ever copied to make room, and no block that Room takes
// needs more than 1 MB of contiguous address space, so a large stream fits
// beside a large host block in a 32-bit process. The blocks double from 4 KB
// up to 1 MB: a small stream takes a small block, and a large one leaves at
// most one block's room unused. A one-call compressor, which needs all of its
// output room at once, takes a single block of its own size instead
// (WholeRoom).
#pragma once

#include <cstdint>
#include <limits>

class GrowingBuffer {
public:
    static constexpr std::uint32_t kFirstBlock = 4 * 1024;
    static constexpr std::uint32_t kLargestBlock = 1024 * 1024;

    // Holds at most `limit` bytes.
    explicit GrowingBuffer(std::uint32_t limit = std::numeric_limits<std::int32_t>::max())
        : limit_(limit) {}
    ~GrowingBuffer() { Clear(); }
    GrowingBuffer(const GrowingBuffer&) = delete;
    GrowingBuffer& operator=(const GrowingBuffer&) = delete;

    // Gives back every block; the limit stays.
    void Clear();
    // A new limit for the bytes the buffer holds; it starts empty.
    void Reset(std::uint32_t limit);

    // The free room at the end, a new block when the last one is full: its
    // start, with its size in `*room`. Null, and 0 in `*room`, when the limit
    // is reached or the heap has no block to give.
    std::uint8_t* Room(std::uint32_t* room);
    // Empties the buffer and takes one block of `bytes` bytes, which may pass
    // the limit by `slack` bytes for a writer that needs a margin past its
    // last byte: its start, or null when the heap has no such block. Fill
    // then counts what was written, at most the limit.
    std::uint8_t* WholeRoom(std::uint32_t bytes, std::uint32_t slack);
    // Counts the first `bytes` of the latest Room as filled.
    void Fill(std::uint32_t bytes);
    // Exchanges the contents and limits of two buffers.
    void Swap(GrowingBuffer& other);

    std::uint32_t Size() const { return size_; }
    std::uint32_t Limit() const { return limit_; }
    // The bytes of all blocks, filled or not: the buffer's high-water mark.
    std::uint32_t Capacity() const { return capacity_; }
    std::uint32_t Blocks() const { return blocks_; }

    // Calls `visit(const std::uint8_t* bytes, std::uint32_t count)` with the
    // filled bytes of each block in order until one call returns false; true
    // when none did.
    template <typename Visit>
    bool ForEachPiece(Visit visit) const;

private:
    // A block's bytes follow its header in the same allocation.
    struct Block {
        Block* next;
        std::uint32_t capacity;
        std::uint32_t filled;
        std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(this + 1); }
        const std::uint8_t* Bytes() const {
            return reinterpret_cast<const std::uint8_t*>(this + 1);
        }
    };

    bool Grow();

    Block* first_ = nullptr;
    Block* last_ = nullptr;
    std::uint32_t limit_;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
    std::uint32_t blocks_ = 0;
};

template <typename Visit>
bool GrowingBuffer::ForEachPiece(Visit visit) const {
    for (const Block* block = first_; block != nullptr; block = block->next)
        if (block->filled != 0 && !visit(block->Bytes(), block->filled)) return false;
    return true;
}

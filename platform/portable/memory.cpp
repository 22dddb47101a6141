// Movable memory blocks of the portable layer, with a lock count per block
// that hosts and tests can read.
#include <sys/mman.h>

#include <cstring>
#include <memory>

#include "../memory.h"
#include "handle_table.h"

namespace platform {

namespace {

// The block's bytes come from the module's heap, as the layer's tables do.
struct ReleaseBytes {
    void operator()(unsigned char* bytes) const noexcept {
        HeapRelease(bytes, HeapUser::PortableLayer);
    }
};

struct Block {
    std::unique_ptr<unsigned char, ReleaseBytes> bytes;
    std::uint32_t size = 0;
    std::uint32_t locks = 0;
};

// Distinct from the palette handles, so that a mix-up fails instead of working.
portable::HandleTable<Block>& Blocks() {
    static portable::HandleTable<Block> blocks(0x4D000001u);
    return blocks;
}

}  // namespace

namespace {

// Only the whole huge pages inside the buffer; the kernel ignores the advice
// where it offers no huge pages, and so does the module.
void AdviseHugePages(void* bytes, std::size_t size) {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto first = reinterpret_cast<std::uintptr_t>(bytes);
    const std::uintptr_t begin = (first + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (first + size) & ~(kHugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    static_cast<void>(bytes);
    static_cast<void>(size);
#endif
}

}  // namespace

void* TakeImageBuffer(std::size_t bytes) {
    void* const buffer = HeapAllocate(bytes);
    if (buffer != nullptr) AdviseHugePages(buffer, bytes);
    return buffer;
}

void ReturnImageBuffer(void* buffer, std::size_t) { HeapRelease(buffer); }

MemoryHandle AllocateMovable(std::uint32_t bytes) {
    Block block;
    const std::size_t size = bytes == 0 ? 1 : bytes;
    block.bytes.reset(static_cast<unsigned char*>(HeapAllocate(size, HeapUser::PortableLayer)));
    if (!block.bytes) return 0;
    std::memset(block.bytes.get(), 0, size);
    block.size = bytes;
    return Blocks().Add(std::move(block));
}

void* LockMemory(MemoryHandle memory) {
    return Blocks().With(memory, [](Block* block) -> void* {
        if (block == nullptr) return nullptr;
        ++block->locks;
        return block->bytes.get();
    });
}

namespace {

// The lock count before the unlock.
std::uint32_t Unlock(MemoryHandle memory) {
    return Blocks().With(memory, [](Block* block) -> std::uint32_t {
        if (block == nullptr) return 0;
        const std::uint32_t before = block->locks;
        if (before > 0) --block->locks;
        return before;
    });
}

}  // namespace

void UnlockMemory(MemoryHandle memory) { Unlock(memory); }

void FreeMemory(MemoryHandle memory) { Blocks().Remove(memory); }

std::uint32_t MemorySize(MemoryHandle memory) {
    return Blocks().With(memory, [](const Block* block) -> std::uint32_t {
        return block == nullptr ? 0 : block->size;
    });
}

}  // namespace platform

extern "C" {

RvMemory rvAllocMemory(uint32_t bytes) { return platform::AllocateMovable(bytes); }

void* rvLockMemory(RvMemory memory) { return platform::LockMemory(memory); }

int rvUnlockMemory(RvMemory memory) { return platform::Unlock(memory) > 0 ? 1 : 0; }

uint32_t rvMemoryLockCount(RvMemory memory) {
    return platform::Blocks().With(memory, [](const platform::Block* block) -> uint32_t {
        return block == nullptr ? 0 : block->locks;
    });
}

uint32_t rvMemorySize(RvMemory memory) { return platform::MemorySize(memory); }

int rvFreeMemory(RvMemory memory) { return platform::Blocks().Remove(memory) ? 1 : 0; }

}  // extern "C"

// The counting heap (counting_heap.h): every block carries the bytes it was
// counted with in front of it.
#include "counting_heap.h"

#include <cstdlib>
#include <cstring>

#include "platform/memory.h"

namespace {

// Each block's count in front of it, kept aligned for any type.
constexpr std::size_t kHeader = 16;
std::size_t inUse = 0;
std::size_t peak = 0;
bool zlibCounted = true;

}  // namespace

namespace platform {

void* HeapAllocate(std::size_t bytes, HeapUser user) {
    auto* block = static_cast<unsigned char*>(std::malloc(kHeader + (bytes == 0 ? 1 : bytes)));
    if (block == nullptr) return nullptr;
    if (user == HeapUser::Zlib && !zlibCounted) bytes = 0;
    std::memcpy(block, &bytes, sizeof bytes);
    inUse += bytes;
    if (inUse > peak) peak = inUse;
    return block + kHeader;
}

void HeapRelease(void* pointer, HeapUser) {
    if (pointer == nullptr) return;
    unsigned char* block = static_cast<unsigned char*>(pointer) - kHeader;
    std::size_t bytes = 0;
    std::memcpy(&bytes, block, sizeof bytes);
    inUse -= bytes;
    std::free(block);
}

}  // namespace platform

namespace counting_heap {

void CountZlibBlocks(bool counted) { zlibCounted = counted; }
void ForgetPeak() { peak = inUse; }
std::size_t Peak() { return peak; }
std::size_t InUse() { return inUse; }

}  // namespace counting_heap

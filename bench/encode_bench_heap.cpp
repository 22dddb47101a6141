// The module's heap in the encoding benchmark: the C run-time heap, with the
// bytes in use counted so that the benchmark can report the peak of a save.
// zlib's own state (about 268 KB for deflate) goes through here too but is not
// counted: the peak is what the module itself holds.
#include <cstdlib>
#include <cstring>

#include "encode_bench_heap.h"
#include "platform/memory.h"

namespace {

// Each block carries its size in front of it, kept aligned for any type.
constexpr std::size_t kHeader = 16;
std::size_t inUse = 0;
std::size_t peak = 0;

}  // namespace

namespace platform {

void* HeapAllocate(std::size_t bytes, HeapUser user) {
    auto* block = static_cast<unsigned char*>(std::malloc(kHeader + (bytes == 0 ? 1 : bytes)));
    if (block == nullptr) return nullptr;
    if (user == HeapUser::Zlib) bytes = 0;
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

namespace encode_bench {

void ForgetHeapPeak() { peak = inUse; }
std::size_t HeapPeak() { return peak; }
std::size_t HeapInUse() { return inUse; }

}  // namespace encode_bench

#include "faulty_heap.h"

#include <cstdlib>

#include "platform/memory.h"

namespace {
std::size_t liveBlocks = 0;
int allocations = 0;
std::size_t largestRequest = 0;
int failAt = -1;
bool failAfter = false;
}  // namespace

namespace test_heap {

std::size_t LiveBlocks() { return liveBlocks; }

void FailAllocation(int n, bool andAfter) {
    failAt = allocations + n;
    failAfter = andAfter;
}

void Reset() {
    failAt = -1;
    failAfter = false;
}

int Allocations() { return allocations; }

std::size_t LargestRequest() { return largestRequest; }

void ForgetLargestRequest() { largestRequest = 0; }

}  // namespace test_heap

namespace platform {

void* HeapAllocate(std::size_t bytes) {
    const int call = allocations++;
    if (bytes > largestRequest) largestRequest = bytes;
    if (failAt >= 0 && (call == failAt || (failAfter && call > failAt))) return nullptr;
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block != nullptr) ++liveBlocks;
    return block;
}

void HeapRelease(void* block) {
    if (block == nullptr) return;
    --liveBlocks;
    std::free(block);
}

}  // namespace platform

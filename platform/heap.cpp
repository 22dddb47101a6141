// The module's heap for the product build: the C run-time heap.
#include <cstdlib>

#include "memory.h"

namespace platform {

void* HeapAllocate(std::size_t bytes, HeapUser) { return std::malloc(bytes == 0 ? 1 : bytes); }

void HeapRelease(void* block, HeapUser) { std::free(block); }

}  // namespace platform

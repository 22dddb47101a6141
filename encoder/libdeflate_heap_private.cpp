// libdeflate is compiled into the module: its allocator is the module's own,
// so the module's heap serves its state as it serves zlib's, and counts it
// with the compression library's blocks, apart from the module's buffers.
#include <libdeflate.h>

#include "../platform/memory.h"
#include "whole_deflate.h"

namespace {

void* AllocateForLibdeflate(std::size_t bytes) {
    return platform::HeapAllocate(bytes, platform::HeapUser::Zlib);
}

void ReleaseForLibdeflate(void* block) {
    if (block != nullptr) platform::HeapRelease(block, platform::HeapUser::Zlib);
}

}  // namespace

void RouteLibdeflateToModuleHeap() {
    libdeflate_set_memory_allocator(AllocateForLibdeflate, ReleaseForLibdeflate);
}

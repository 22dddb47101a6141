#include "module_state.h"

#include <cstddef>

#include "../platform/memory.h"

WaitingCallback installedCallback = nullptr;
std::int32_t rangeStart = 0;
std::int32_t rangeEnd = 0;

std::int32_t resolutionX = 0;
std::int32_t resolutionY = 0;

z_stream zStream{};

namespace {

voidpf ZlibAllocate(voidpf, uInt items, uInt size) {
    // zlib asks for items * size bytes; a product that does not fit is refused.
    if (size != 0 && items > static_cast<std::size_t>(-1) / size) return Z_NULL;
    // With a 32-bit size_t, 65536 items of 65536 bytes would wrap to 0, but 65536 exceeds the
    // limit of 65535 above.
    return platform::HeapAllocate(std::size_t{items} * size, platform::HeapUser::Zlib);
}

void ZlibRelease(voidpf, voidpf block) { platform::HeapRelease(block, platform::HeapUser::Zlib); }

}  // namespace

void RouteZlibToModuleHeap() {
    zStream.zalloc = ZlibAllocate;
    zStream.zfree = ZlibRelease;
    zStream.opaque = Z_NULL;
}

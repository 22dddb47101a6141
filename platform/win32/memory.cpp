// Movable global memory on Windows.
#include <windows.h>

#include "../memory.h"

namespace platform {

// Windows gives large pages only to a process with the privilege to lock
// memory, which a host does not hold for its format modules.
void AdviseLargeBuffer(void*, std::size_t) {}

MemoryHandle AllocateMovable(std::uint32_t bytes) { return GlobalAlloc(GMEM_MOVEABLE, bytes); }

void* LockMemory(MemoryHandle memory) { return GlobalLock(memory); }

void UnlockMemory(MemoryHandle memory) { GlobalUnlock(memory); }

void FreeMemory(MemoryHandle memory) { GlobalFree(memory); }

std::uint32_t MemorySize(MemoryHandle memory) {
    return static_cast<std::uint32_t>(GlobalSize(memory));
}

}  // namespace platform

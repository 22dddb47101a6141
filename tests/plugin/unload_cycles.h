// Loading and unloading the built module again and again, as hosts that load
// format modules on demand do, and what the process holds meanwhile: its
// committed memory and its kernel handles (descriptors on POSIX).
#pragma once

#include <cstdint>

#include "reviru32.h"

namespace unload_cycles {

// What the process holds. On Windows the committed bytes come from a walk of
// the address space (VirtualQuery) and the handles from the value the next
// new handle gets, since Wine's own counters read 0; on POSIX the mapped
// address space and the open descriptors.
struct Footprint {
    std::uint64_t committedBytes = 0;
    std::uint64_t handles = 0;
};
Footprint Measure();

// Whether committedBytes tells what the module leaves behind: not under
// AddressSanitizer, whose allocator keeps freed memory in quarantine (its
// leak checker watches that build instead).
bool CountsMemory();

// The module loaded from the test program's folder, with the exports a
// decode and a save use; library is null when it could not be loaded.
struct Module {
    void* library = nullptr;
    decltype(&fioReadHeader) readHeader = nullptr;
    decltype(&fioReadDIBImg) readDib = nullptr;
    decltype(&fioSaveHeader) saveHeader = nullptr;
    decltype(&fioSaveDIBImg) saveDib = nullptr;
};
Module Load();
void Unload(const Module& module);

// Whether the module is still mapped into the process after Unload.
bool StillLoaded();

}  // namespace unload_cycles

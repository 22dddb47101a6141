// The built module itself (libreviru32.so, or REVIRU32.DLL found by export
// ordinal), loaded as a host loads it, with the host's side of memory blocks,
// palettes and threads, for tests that need the product's own entry and
// state: the module lock set up when the DLL is loaded, calls from threads.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "reviru32.h"

namespace loaded_module {

struct Exports {
    decltype(&fioReadPalette) readPalette = nullptr;
    decltype(&fioReadHeader) readHeader = nullptr;
    decltype(&fioSaveHeader) saveHeader = nullptr;
    decltype(&fioSetSaveOption) setSaveOption = nullptr;
    decltype(&fioReadDIBImg) readDib = nullptr;
    decltype(&fioSaveDIBImg) saveDib = nullptr;
    decltype(&fioSetWaitingCallback) setCallback = nullptr;
};

// Loads the module from the test program's folder, once per program; null
// after a failure, which it reports as a test failure.
const Exports* Load();

// Movable blocks and palettes as the loaded module knows them (the system's
// on Windows, the loaded library's host services elsewhere).
RvMemory AllocateBlock(std::uint32_t bytes);
void* LockBlock(RvMemory block);
void UnlockBlock(RvMemory block);
void FreeBlock(RvMemory block);
// The palette's entries as 0xRRGGBB values; empty for no palette.
std::vector<std::uint32_t> PaletteColours(RvPalette palette);
void DeletePalette(RvPalette palette);

// Runs both functions at once, each on a thread of its own, and returns when
// both have ended.
void RunTogether(const std::function<void()>& first, const std::function<void()>& second);

}  // namespace loaded_module

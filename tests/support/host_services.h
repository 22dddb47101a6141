// What a host does around the module, for tests on either build: memory
// blocks, palettes and the current cursor, through the real platform API on
// Windows and the portable layer's host services elsewhere.
#pragma once

#include <cstdint>
#include <vector>

#include "reviru32.h"

namespace host {

RvMemory AllocateBlock(std::uint32_t bytes);
void* LockBlock(RvMemory block);
void UnlockBlock(RvMemory block);
std::uint32_t LockCount(RvMemory block);
void FreeBlock(RvMemory block);

struct Rgb {
    std::uint8_t red, green, blue;
    bool operator==(const Rgb& other) const {
        return red == other.red && green == other.green && blue == other.blue;
    }
};
RvPalette CreatePalette(const std::vector<Rgb>& colours);
std::vector<Rgb> PaletteColours(RvPalette palette);  // empty for no palette
void DeletePalette(RvPalette palette);

// The cursor that is current now, and the host's own (the arrow).
std::uintptr_t CurrentCursor();
std::uintptr_t ArrowCursor();
void MakeCurrent(std::uintptr_t cursor);

}  // namespace host

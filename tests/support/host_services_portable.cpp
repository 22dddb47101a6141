/*
 * Passes each host service on to the portable layer, converting only palettes and cursor values on
 * the way.
 */
#include "host_services.h"

namespace host {

RvMemory AllocateBlock(std::uint32_t bytes) { return rvAllocMemory(bytes); }
void* LockBlock(RvMemory block) { return rvLockMemory(block); }
void UnlockBlock(RvMemory block) { rvUnlockMemory(block); }
std::uint32_t LockCount(RvMemory block) { return rvMemoryLockCount(block); }
void FreeBlock(RvMemory block) { rvFreeMemory(block); }

RvPalette CreatePalette(const std::vector<Rgb>& colours) {
    std::vector<RvPaletteEntry> entries;
    for (const Rgb& c : colours) entries.push_back({c.red, c.green, c.blue, 0});
    return rvCreatePalette(entries.data(), static_cast<uint32_t>(entries.size()));
}

std::vector<Rgb> PaletteColours(RvPalette palette) {
    std::vector<RvPaletteEntry> entries(rvGetPaletteSize(palette));
    // Only as many entries stay as the layer says it copied, so a short answer adds no false black
    // colours at the end.
    entries.resize(rvGetPaletteEntries(palette, 0, static_cast<uint32_t>(entries.size()),
                                       entries.data()));
    std::vector<Rgb> colours;
    for (const RvPaletteEntry& e : entries) colours.push_back({e.red, e.green, e.blue});
    return colours;
}

void DeletePalette(RvPalette palette) { rvDeletePalette(palette); }

std::uintptr_t CurrentCursor() { return rvCurrentCursor(); }
std::uintptr_t ArrowCursor() { return rvCursorArrow; }
// Cursors travel as uintptr_t so that a Windows handle fits the shared interface; the layer takes
// 32 bits, hence the narrowing.
void MakeCurrent(std::uintptr_t cursor) { rvSetCurrentCursor(static_cast<uint32_t>(cursor)); }

}  // namespace host

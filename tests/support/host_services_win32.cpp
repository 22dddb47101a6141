/*
 * Provides the host services through the global heap, GDI palettes and the system cursor calls,
 * turning cursor handles into integers and back.
 */
#include <windows.h>

#include "host_services.h"

namespace host {

// A movable block is known by a handle, not an address, so its bytes can be reached only through
// LockBlock.
RvMemory AllocateBlock(std::uint32_t bytes) { return GlobalAlloc(GMEM_MOVEABLE, bytes); }
void* LockBlock(RvMemory block) { return GlobalLock(block); }
void UnlockBlock(RvMemory block) { GlobalUnlock(block); }
// GlobalFlags mixes the lock count with other flags; the mask keeps the count alone.
std::uint32_t LockCount(RvMemory block) { return GlobalFlags(block) & GMEM_LOCKCOUNT; }
void FreeBlock(RvMemory block) { GlobalFree(block); }

RvPalette CreatePalette(const std::vector<Rgb>& colours) {
    // LOGPALETTE already contains one entry, so the buffer has one to spare and is large enough
    // even for no colours.
    std::vector<unsigned char> storage(sizeof(LOGPALETTE) + colours.size() * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(storage.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i)
        logical->palPalEntry[i] = {colours[i].red, colours[i].green, colours[i].blue, 0};
    // The leading :: picks the GDI function, which the one in this namespace hides.
    return ::CreatePalette(logical);
}

std::vector<Rgb> PaletteColours(RvPalette palette) {
    WORD count = 0;
    // For a palette, GetObject writes just a WORD, the number of entries.
    if (palette == nullptr || GetObjectA(palette, sizeof count, &count) == 0) return {};
    std::vector<PALETTEENTRY> entries(count);
    entries.resize(GetPaletteEntries(palette, 0, count, entries.data()));
    std::vector<Rgb> colours;
    for (const PALETTEENTRY& e : entries) colours.push_back({e.peRed, e.peGreen, e.peBlue});
    return colours;
}

void DeletePalette(RvPalette palette) { DeleteObject(palette); }

std::uintptr_t CurrentCursor() { return reinterpret_cast<std::uintptr_t>(GetCursor()); }
std::uintptr_t ArrowCursor() {
    return reinterpret_cast<std::uintptr_t>(LoadCursorA(nullptr, IDC_ARROW));
}
void MakeCurrent(std::uintptr_t cursor) { SetCursor(reinterpret_cast<HCURSOR>(cursor)); }

}  // namespace host

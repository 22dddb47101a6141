// Logical palettes on Windows (GDI).
#include <windows.h>

#include "../palette.h"

// The functions below hand these structs to GDI by pointer cast, without copying, so a differing
// size or offset would misplace the colours.
static_assert(sizeof(platform::PaletteEntry) == sizeof(PALETTEENTRY), "PALETTEENTRY layout");
static_assert(offsetof(platform::LogPalette, entries) == offsetof(LOGPALETTE, palPalEntry),
              "LOGPALETTE layout");

namespace platform {

PaletteHandle CreateLogicalPalette(const LogPalette* palette) {
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(palette));
}

std::uint16_t PaletteEntryCount(PaletteHandle palette) {
    WORD count = 0;
    // For a palette, GetObject yields just a 16-bit entry count, so one WORD is the whole buffer;
    // a return of 0 means failure.
    if (GetObjectA(palette, sizeof count, &count) == 0) return 0;
    return count;
}

std::uint32_t ReadPaletteEntries(PaletteHandle palette, std::uint32_t first, std::uint32_t count,
                                 PaletteEntry* out) {
    return GetPaletteEntries(palette, first, count, reinterpret_cast<PALETTEENTRY*>(out));
}

}  // namespace platform

// Logical palettes. The handles belong to whoever asked for them; the module
// creates palettes for the host and reads the entries of the host's palettes.
#pragma once

#include <cstdint>

#include "reviru32.h"

namespace platform {

using PaletteHandle = RvPalette;

// One entry and a logical palette, laid out as PALETTEENTRY and LOGPALETTE.
struct PaletteEntry {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    std::uint8_t flags;
};

struct LogPalette {
    std::uint16_t version;  // 0x300
    std::uint16_t entryCount;
    PaletteEntry entries[1];  // entryCount entries follow
};

constexpr std::uint16_t kPaletteVersion = 0x300;

// Bytes a LogPalette of `count` entries takes.
constexpr std::size_t LogPaletteBytes(std::uint32_t count) {
    return sizeof(std::uint16_t) * 2 + sizeof(PaletteEntry) * (count == 0 ? 1 : count);
}

// A new palette from `palette`, or 0 when none can be made.
PaletteHandle CreateLogicalPalette(const LogPalette* palette);

// The palette's number of entries, as its object reports it in 16 bits; 0 for
// a handle that is no palette.
std::uint16_t PaletteEntryCount(PaletteHandle palette);

// Copies `count` entries from `first` on into `out`; returns how many it copied.
std::uint32_t ReadPaletteEntries(PaletteHandle palette, std::uint32_t first, std::uint32_t count,
                                 PaletteEntry* out);

}  // namespace platform

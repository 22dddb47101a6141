// Palettes of the portable layer: the layer keeps the entries, the host holds
// a 32-bit handle to them.
#include <algorithm>
#include <exception>
#include <vector>

#include "../palette.h"
#include "handle_table.h"

namespace platform {

namespace {

using Entries = std::vector<PaletteEntry, portable::LayerAllocator<PaletteEntry>>;

portable::HandleTable<Entries>& Palettes() {
    static portable::HandleTable<Entries> palettes(0x50000001u);
    return palettes;
}

// A new palette of `count` entries made by `fill`; 0 when the memory runs out
// (a count beyond what a vector can hold included).
template <typename Fill>
PaletteHandle AddPalette(std::uint32_t count, Fill fill) noexcept {
    Entries entries;
    try {
        entries.resize(count);
    } catch (const std::exception&) {
        return 0;
    }
    for (std::uint32_t i = 0; i < count; ++i) entries[i] = fill(i);
    return Palettes().Add(std::move(entries));
}

}  // namespace

PaletteHandle CreateLogicalPalette(const LogPalette* palette) {
    if (palette == nullptr || palette->version != kPaletteVersion) return 0;
    return AddPalette(palette->entryCount,
                      [palette](std::uint32_t i) { return palette->entries[i]; });
}

// A logical palette counts its entries in 16 bits, but the host services take
// any number: a larger palette reports the most a count can hold, rather than
// a count wrapped round to a few entries or none.
std::uint16_t PaletteEntryCount(PaletteHandle palette) {
    const auto* entries = Palettes().Find(palette);
    if (entries == nullptr) return 0;
    return static_cast<std::uint16_t>(std::min<std::size_t>(entries->size(), 0xFFFF));
}

std::uint32_t ReadPaletteEntries(PaletteHandle palette, std::uint32_t first, std::uint32_t count,
                                 PaletteEntry* out) {
    const auto* entries = Palettes().Find(palette);
    if (entries == nullptr || first >= entries->size()) return 0;
    const auto copied =
        static_cast<std::uint32_t>(std::min<std::size_t>(count, entries->size() - first));
    std::copy_n(entries->begin() + first, copied, out);
    return copied;
}

}  // namespace platform

extern "C" {

RvPalette rvCreatePalette(const RvPaletteEntry* entries, uint32_t count) {
    if (entries == nullptr && count != 0) return 0;
    return platform::AddPalette(count, [entries](uint32_t i) {
        return platform::PaletteEntry{entries[i].red, entries[i].green, entries[i].blue,
                                      entries[i].flags};
    });
}

uint32_t rvGetPaletteSize(RvPalette palette) {
    const auto* entries = platform::Palettes().Find(palette);
    return entries == nullptr ? 0 : static_cast<uint32_t>(entries->size());
}

uint32_t rvGetPaletteEntries(RvPalette palette, uint32_t first, uint32_t count,
                             RvPaletteEntry* out) {
    static_assert(sizeof(RvPaletteEntry) == sizeof(platform::PaletteEntry), "entry layout");
    return platform::ReadPaletteEntries(palette, first, count,
                                        reinterpret_cast<platform::PaletteEntry*>(out));
}

int rvDeletePalette(RvPalette palette) { return platform::Palettes().Remove(palette) ? 1 : 0; }

}  // extern "C"

#include "plte_chunk.h"

#include "../platform/memory.h"
#include "crc32.h"

namespace {

// The room FromPalette gives a palette: PNG's limit of 256 entries.
constexpr std::uint32_t kMaxPlteEntries = 256;
// A logical palette counts its entries in 16 bits.
constexpr std::uint32_t kMaxLogicalEntries = 0xFFFF;

}  // namespace

ResultCode PlteChunk::Write(platform::FileHandle file) {
    SetType("PLTE");
    crc = ChunkCrc(type, data, length);
    return PngChunk::Write(file);
}

platform::PaletteHandle PlteChunk::ToPalette() {
    std::uint32_t count = data == nullptr ? 0 : length / 3;
    // More entries than a logical palette can count: keep the ones it can,
    // rather than letting the count wrap round to a few.
    if (count > kMaxLogicalEntries) count = kMaxLogicalEntries;
    // A chunk without one whole entry gives no palette: an empty one would
    // leave a palette image without colours and hide a grey image's ramp.
    if (count == 0) return 0;
    auto* palette =
        static_cast<platform::LogPalette*>(platform::HeapAllocate(platform::LogPaletteBytes(count)));
    if (palette == nullptr) return 0;
    palette->version = platform::kPaletteVersion;
    palette->entryCount = static_cast<std::uint16_t>(count);
    for (std::uint32_t i = 0; i < count; ++i)
        palette->entries[i] = {data[3 * i], data[3 * i + 1], data[3 * i + 2], 0};
    const platform::PaletteHandle handle = platform::CreateLogicalPalette(palette);
    platform::HeapRelease(palette);
    return handle;
}

ResultCode PlteChunk::FromPalette(platform::PaletteHandle palette) {
    length = 0;
    if (ReplaceData(3 * kMaxPlteEntries) == nullptr) return ResultCode::OutOfMemory;
    const std::uint32_t count = GetPaletteRgb(palette, data);
    if (count == 0) {
        Release();
        return ResultCode::Failed;
    }
    length = 3 * count;
    return ResultCode::Ok;
}

std::uint32_t GetPaletteRgb(platform::PaletteHandle palette, std::uint8_t* buffer) {
    const std::uint32_t count = platform::PaletteEntryCount(palette);
    if (count == 0 || buffer == nullptr) return 0;
    const platform::MemoryHandle memory =
        platform::AllocateMovable(count * sizeof(platform::PaletteEntry));
    if (memory == 0) return 0;
    auto* entries = static_cast<platform::PaletteEntry*>(platform::LockMemory(memory));
    if (entries == nullptr) {
        platform::FreeMemory(memory);
        return 0;
    }
    std::uint32_t copied = 0;
    if (platform::ReadPaletteEntries(palette, 0, count, entries) == count) {
        // A PNG palette holds at most 256 colours; a larger palette gives its first 256.
        copied = count < kMaxPlteEntries ? count : kMaxPlteEntries;
        for (std::uint32_t i = 0; i < copied; ++i) {
            buffer[3 * i] = entries[i].red;
            buffer[3 * i + 1] = entries[i].green;
            buffer[3 * i + 2] = entries[i].blue;
        }
    }
    platform::UnlockMemory(memory);
    platform::FreeMemory(memory);
    return copied;
}

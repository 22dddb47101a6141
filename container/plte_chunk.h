// The palette, to and from a logical palette handle.
#pragma once

#include "../platform/palette.h"
#include "png_chunk.h"

class PlteChunk : public PngChunk {
public:
    PlteChunk() = default;
    ResultCode Write(platform::FileHandle file) override;

    // A new palette from the red, green, blue triples; 0 when none can be made
    // and for a chunk without one whole triple. The caller owns it. A chunk of
    // more entries than a palette can count (65535) gives the first 65535.
    platform::PaletteHandle ToPalette();

    // Fills the chunk from the entries of `palette`, which stays the caller's;
    // a palette of more than 256 entries gives its first 256.
    ResultCode FromPalette(platform::PaletteHandle palette);
};

// Copies the palette's entries, at most the first 256, into `buffer` (room for
// 768 bytes) as red, green, blue triples and returns their number; 0 on failure.
std::uint32_t GetPaletteRgb(platform::PaletteHandle palette, std::uint8_t* buffer);

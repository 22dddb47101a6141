// The palette, to and from a logical palette handle.
#pragma once

#include "../platform/palette.h"
#include "png_chunk.h"

class PlteChunk : public PngChunk {
public:
    PlteChunk() = default;
    ResultCode Write(platform::FileHandle file) override;

    // A new palette from the red, green, blue triples; 0 when none can be made.
    // The caller owns it.
    platform::PaletteHandle ToPalette();

    // Fills the chunk from the entries of `palette`, which stays the caller's.
    ResultCode FromPalette(platform::PaletteHandle palette);
};

// Copies the palette's entries into `buffer` as red, green, blue triples and
// returns their number; 0 on failure.
std::uint32_t GetPaletteRgb(platform::PaletteHandle palette, std::uint8_t* buffer);

// The physical pixel dimensions; the module takes the unit to be the metre.
#pragma once

#include "png_chunk.h"

class PhysChunk : public PngChunk {
public:
    PhysChunk() = default;
    ResultCode ReadFrom(ChunkSource& source, std::int32_t offset) override;
    ResultCode Write(platform::FileHandle file) override;

    std::uint32_t pixelsPerUnitX = 0;
    std::uint32_t pixelsPerUnitY = 0;
};

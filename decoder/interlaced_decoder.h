// Decoding an Adam7 image into the host's block: passes 1 to 6 pixel by pixel,
// pass 7 (every second image row, complete) row by row.
#pragma once

#include <cstdint>

#include "container/result_code.h"
#include "decode_geometry.h"

class IdatChunk;

// Decodes the seven passes of the gathered stream into the block of
// geometry.height rows of geometry.stride bytes at `block`. Ok when the passes
// were processed or the stream ended early; Failed when the inflater reports an
// error or the data runs out inside a row; OutOfMemory when the inflater or a
// buffer cannot be had (the block is then untouched). A pass row is placed only
// once the stream has delivered all of it; pixels of rows it never delivered
// keep the host's bytes. Data after the last row of pass 7 is not inflated.
ResultCode DecodeInterlaced(const IdatChunk& idat, const DecodeGeometry& geometry,
                            std::uint8_t* block);

// Stores one pixel at image position (column, row), row 0 the top of the image,
// in the DIB form for `bits`: 1 one bit (most significant first); 2 and 4 a
// 4-bit pixel (high half first) of the value's low 2 or 4 bits; 8 and 16 one
// byte; 24 and 32 the value's bits 16-23, 8-15 and 0-7 as three bytes. Any
// other bits value stores nothing. Bits of a byte that belong to other pixels
// are left as they are.
void PlacePixel(std::uint8_t* block, std::uint32_t value, std::uint32_t height,
                std::uint32_t column, std::uint32_t row, std::uint32_t bits, std::uint32_t stride);

// Decoding an Adam7 image into the host's block: passes 1 to 6 pixel by pixel,
// pass 7 (every second image row, complete) row by row.
#pragma once

#include <cstdint>

#include "container/result_code.h"
#include "decode_geometry.h"

class IdatInput;

// Decodes the seven passes of the image's stream into the block of
// geometry.height rows of geometry.stride bytes at `block`. Ok when the passes
// were processed or the stream ended early; Failed when the inflater reports an
// error or the data runs out inside a row; OutOfMemory when the inflater or a
// buffer cannot be had (the block is then untouched). A pass row is placed only
// once the stream has delivered all of it; pixels of rows it never delivered
// keep the host's bytes. Data after the last row of pass 7 is not inflated.
ResultCode DecodeInterlaced(IdatInput& input, const DecodeGeometry& geometry,
                            std::uint8_t* block);


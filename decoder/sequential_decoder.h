// Decoding a non-interlaced image into the host's block, several whole rows
// per inflate call.
#pragma once

#include <cstdint>

#include "container/result_code.h"
#include "decode_geometry.h"

class IdatInput;

// Decodes the image's stream into the block of geometry.height rows of
// geometry.stride bytes at `block`, the top image row last. Ok when the image
// is complete; Failed when the stream broke off or is damaged (the rows stored
// until then stay, finished to their DIB form); OutOfMemory when the inflater
// or a buffer cannot be had (the block is then untouched). Nothing is written
// outside the block, whatever the stream holds.
ResultCode DecodeSequential(IdatInput& input, const DecodeGeometry& geometry,
                            std::uint8_t* block);

// Reading the pixels: the header read again, the decoder run over the stream.
#pragma once

#include <cstdint>

#include "container/result_code.h"
#include "container/chunk_source.h"

class IdatInput;
class PixelBlock;

// Reads the header at offset 8, refuses what fioReadHeader would refuse, and
// runs the sequential or the interlaced decoder over `input` into `block`.
// The header's result when it cannot be read, BadArgument when the block
// cannot hold the image it describes; nothing is written then. ReadError or
// OutOfMemory when the input fails, before anything is written (a gathered
// stream) or after the rows before the failure (a stream read as it inflates).
ResultCode DecodeImage(IdatInput& input, ChunkSource& file, const PixelBlock& block);

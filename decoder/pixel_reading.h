// Reading the pixels: the stream gathered, the header read again, the decoder run.
#pragma once

#include <cstdint>

#include "container/result_code.h"
#include "container/chunk_source.h"

class IdatChunk;
class PixelBlock;

// Reads the header at offset 8, refuses what fioReadHeader would refuse, and
// runs the sequential or the interlaced decoder into `block`. The header's
// result when it cannot be read, BadArgument when the block cannot hold the
// image it describes; nothing is written then.
ResultCode DecodeImage(const IdatChunk& idat, ChunkSource& file, const PixelBlock& block);

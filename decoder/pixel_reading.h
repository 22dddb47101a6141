// Reading the pixels: the stream gathered, the header read again, the decoder run.
#pragma once

#include <cstdint>

#include "container/result_code.h"
#include "container/chunk_source.h"

class IdatChunk;

// Reads the header at offset 8, refuses what fioReadHeader would refuse, and
// runs the sequential or the interlaced decoder into `block`, the first pixel
// byte. The header's result when it cannot be read; nothing is written then.
ResultCode DecodeImage(const IdatChunk& idat, ChunkSource& file, std::uint8_t* block);

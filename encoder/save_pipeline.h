// The save: fioSaveHeader records the host's image description in saveHeader,
// savePalette and the resolution; fioSaveDIBImg encodes and compresses the
// whole image in memory and only then writes signature, IHDR, pHYs, PLTE (for
// a palette image), IDAT and IEND from the handle's current position.
#pragma once

#include <cstdint>

#include "../container/idat_stream.h"
#include "../container/ihdr_chunk.h"
#include "../container/result_code.h"

// Runs EncodeInterlaced when header.interlaceMethod is nonzero, else
// EncodeSequential, and passes its result on.
ResultCode EncodeImage(IdatStream& idat, const IhdrChunk& header, const std::uint8_t* firstPixel);

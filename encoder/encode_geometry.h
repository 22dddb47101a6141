// The sizes of one save, worked out in one checked place from saveHeader.
//
// The host's records allow up to 32767 x 32767 pixels, for which a true-colour
// image holds over 3 GB of row data: more than the 32-bit arithmetic of the
// save and the 2^31 - 1 bytes a PNG chunk may carry. Every size is therefore
// computed in 64 bits and checked here once; the encoders only copy the
// results and never multiply width by height themselves.
#pragma once

#include <cstdint>

#include "../container/ihdr_chunk.h"
#include "../container/result_code.h"

struct EncodeGeometry {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pixelBits = 0;      // 24 for true colour, else the palette bit depth
    std::uint32_t dibStride = 0;      // bytes of one DIB row, padding included
    std::uint32_t rowBytes = 0;       // bytes of one PNG image row, without its filter byte
    std::uint32_t rowPitch = 0;       // rowBytes + 1
    std::uint32_t dataSize = 0;       // uncompressed image data, filter bytes included
    std::uint32_t outputSize = 0;     // most bytes the output buffer may grow to
    std::int32_t filterDistance = 1;  // bytes from a byte to the same byte of the left pixel
    std::int32_t rowFilter = 0;       // filter type of every non-interlaced row
};

// The geometry of a non-interlaced save, or of an interlaced one (dataSize the
// sum of the non-empty Adam7 passes). Failed when the header does not describe
// an image the module writes (colour type 2 at 8 bits; colour type 3 at 1, 2, 4
// or 8 bits; width and height from 1 up); OutOfMemory when a size does not fit.
ResultCode SequentialGeometry(const IhdrChunk& header, EncodeGeometry* geometry);
ResultCode InterlacedGeometry(const IhdrChunk& header, EncodeGeometry* geometry);

// Bytes of one PNG row of `columns` pixels of `pixelBits` bits with its filter
// byte; the caller has checked the image with one of the functions above.
std::uint32_t FilteredRowBytes(std::uint32_t columns, std::uint32_t pixelBits);

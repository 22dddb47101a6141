// What a PNG header becomes in the host's DIB, and every size the decoders
// work with, computed once, checked, from the header.
//
// Bounds: the host's record holds width and height as signed 16-bit numbers and
// the DIB row length as an unsigned 16-bit number, so an image that the module
// describes has width and height 1 to 32767 and a stride of at most 65535. With
// at most 64 PNG bits per pixel a PNG row is then at most 262136 bytes, and a
// block at most 32767 x 65535 bytes (below 2^31): every value below fits in
// 32 bits once the limits hold. The checks themselves run in 64 bits, so no
// header value can wrap them.
#pragma once

#include <cstdint>

#include "container/result_code.h"

class IhdrChunk;

constexpr std::uint32_t kMaxRecordDimension = 32767;  // signed 16-bit width and height
constexpr std::uint32_t kMaxRecordStride = 65535;     // unsigned 16-bit bytesPerLine

// The DIB form of an accepted colour type and bit depth pair.
struct DibFormat {
    std::uint16_t bitsPerPixel;  // 1, 4, 8 or 24
    std::uint32_t coloursUsed;   // 2, 16, 256, or 0 for true colour
};

// Looks the pair up in the table of accepted pairs; false for any other pair.
bool LookUpDibFormat(std::uint8_t colorType, std::uint8_t bitDepth, DibFormat* format);

// True when the host's record can describe an image of this size.
bool FitsHostRecord(std::uint32_t width, std::int32_t height, std::uint32_t dibBitsPerPixel);

struct DecodeGeometry {
    std::uint32_t width;            // pixels
    std::uint32_t height;           // pixels
    std::uint32_t bitsPerPixel;     // of one PNG pixel
    std::uint32_t rowBytes;         // one full-width PNG row, without its filter byte
    std::uint32_t filterDistance;   // bytes per complete pixel, at least 1
    std::uint32_t keptChannels;     // samples per pixel after dropping alpha
    std::uint32_t dibBitsPerPixel;  // 1, 4, 8 or 24
    std::uint32_t stride;           // one DIB row, padding included
    std::uint32_t dibRowBytes;      // the pixel bytes of one DIB row, without padding
    std::uint32_t pixelStep;        // bytes of one pixel after the 16-bit reduction; 0 below 8 bits
    std::uint32_t blockBytes;       // height x stride: the host's whole block
    bool hasAlpha;
    bool is16Bit;
    bool twoBit;  // 2-bit pixels, widened to 4 in the DIB
};

// Fills `geometry` from a header that IhdrChunk::ReadFrom accepted. BadHeader for a
// pair outside the table, for a header whose derived fields disagree with it,
// and for an image beyond the host record's limits: nothing is decoded then.
ResultCode ComputeDecodeGeometry(const IhdrChunk& header, DecodeGeometry* geometry);

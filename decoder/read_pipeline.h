// Describing a PNG file to the host: the header mapping behind fioReadHeader.
#pragma once

#include <cstdint>

#include "container/result_code.h"
#include "platform/palette.h"
#include "reviru32.h"

class IhdrChunk;

// The module's DIB description, laid out and named as the Windows
// BITMAPINFOHEADER; it only ever lives inside the module, as the source the
// host's ImageHeader is filled from.
struct BitmapInfoHeader {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40, "laid out as BITMAPINFOHEADER");

// Maps a header that IhdrChunk::Read accepted to its DIB description. BadHeader
// for a colour type and bit depth pair outside the accepted table, and for an
// image that the host's record cannot describe (width or height above 32767, a
// DIB row above 65535 bytes); BadArgument without an output record.
ResultCode MapHeaderToDib(const IhdrChunk& header, BitmapInfoHeader* dib,
                          std::int32_t pixelsPerMetreX, std::int32_t pixelsPerMetreY);

// Fills the host's record from a DIB description; the two alignment spans of
// the record keep the host's bytes.
void FillImageHeader(ImageHeader* header, const BitmapInfoHeader& dib);

// Dots per inch from pixels per metre, rounded to the nearest whole number.
std::int16_t DotsPerInch(std::int32_t pixelsPerMetre);

// A new grey ramp of 2^bits entries for a DIB of `bits` bits per pixel whose
// pixels are grey levels of `greyBits` bits (the file's bit depth, 8 for 16):
// level i shows as i * 255 / (2^greyBits - 1), so the file's black and white
// stay black and white; entries above the top level, which no pixel uses, are
// white. 0 when bits is above 8 or no palette can be made. The caller owns it.
platform::PaletteHandle MakeGrayPalette(std::uint32_t bits, std::uint32_t greyBits);

// Describing a PNG file to the host: the record that fioReadHeader fills.
#pragma once

#include <cstdint>

#include "container/result_code.h"
#include "platform/palette.h"
#include "reviru32.h"

struct DecodeGeometry;

// Fills the host's record from the geometry of the file's header (the one
// mapping of a header to its DIB that both reading exports use) and the
// resolution in pixels per metre; the two alignment spans of the record keep
// the host's bytes.
void FillImageHeader(ImageHeader* header, const DecodeGeometry& geometry,
                     std::int32_t pixelsPerMetreX, std::int32_t pixelsPerMetreY);

// Dots per inch from pixels per metre, rounded to the nearest whole number.
std::int16_t DotsPerInch(std::int32_t pixelsPerMetre);

// A new grey ramp of 2^bits entries for a DIB of `bits` bits per pixel whose
// pixels are grey levels of `greyBits` bits (the file's bit depth, 8 for 16):
// level i shows as i * 255 / (2^greyBits - 1), so the file's black and white
// stay black and white; entries above the top level, which no pixel uses, are
// white. 0 when bits is above 8 or no palette can be made. The caller owns it.
platform::PaletteHandle MakeGrayPalette(std::uint32_t bits, std::uint32_t greyBits);

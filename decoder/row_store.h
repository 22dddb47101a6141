// Storing a reconstructed PNG row into its DIB row, as both decoders do it:
// a full-width row, or the row of an Adam7 pass, whose pixels lie every
// `columnStep` columns of the image row.
#pragma once

#include <cstdint>

#include "decode_geometry.h"

// Converts `row` (reconstructed, without its filter byte; left as it is) into
// its final DIB form at `destination`: 2-bit pixels widened to 4, 16-bit
// samples reduced to their high bytes, alpha dropped, colours as
// blue-green-red. Grey and palette rows of 1, 4 and 8 bits are the same bytes.
void StoreRow(const DecodeGeometry& g, const std::uint8_t* row, std::uint8_t* destination);

// Stores the pixels of a pass row in the same form into the DIB row `line`,
// pixel k at column firstColumn + k x columnStep, changing no bit of the
// pixels between them.
void StorePassRow(const DecodeGeometry& g, const std::uint8_t* row, std::uint32_t firstColumn,
                  std::uint32_t columnStep, std::uint8_t* line);

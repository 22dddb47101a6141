// Storing a reconstructed full-width PNG row into its DIB row, as both
// decoders do it.
#pragma once

#include <cstdint>

#include "decode_geometry.h"

// Converts `row` (reconstructed, without its filter byte; left as it is) into
// its final DIB form at `destination`: 2-bit pixels widened to 4, 16-bit
// samples reduced to their high bytes, alpha dropped, colours as
// blue-green-red. Grey and palette rows of 1, 4 and 8 bits are the same bytes.
void StoreRow(const DecodeGeometry& g, const std::uint8_t* row, std::uint8_t* destination);

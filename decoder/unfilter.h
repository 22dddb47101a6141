// Undoing the five PNG row filters.
#pragma once

#include <cstdint>

#include "paeth.h"

// Reconstructs `row` (the filtered bytes without the filter-type byte) in place
// against `previous`, the reconstructed row above it (zeros for the first row of
// an image or of a pass). `distance` is the byte distance to the same byte of the
// pixel on the left, at least 1. A filter type above 4 leaves the row as it is,
// like None; a length of 0 or less does nothing. Uses the vector loops where
// platform::VectorLoops() allows them and the pixel size suits them.
void UnfilterRow(std::uint8_t filterType, const std::uint8_t* previous, std::uint8_t* row,
                 std::int32_t length, std::int32_t distance);

// The same in plain C++ only: what other processors run, and what the vector
// loops are tested against.
void UnfilterRowPortable(std::uint8_t filterType, const std::uint8_t* previous, std::uint8_t* row,
                         std::int32_t length, std::int32_t distance);

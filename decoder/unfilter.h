// Undoing the five PNG row filters.
#pragma once

#include <cstdint>

// Reconstructs `row` (the filtered bytes without the filter-type byte) in place
// against `previous`, the reconstructed row above it (zeros for the first row of
// an image or of a pass). `distance` is the byte distance to the same byte of the
// pixel on the left, at least 1. A filter type above 4 leaves the row as it is,
// like None; a length of 0 or less does nothing.
void UnfilterRow(std::uint8_t filterType, const std::uint8_t* previous, std::uint8_t* row,
                 std::int32_t length, std::int32_t distance);

// The Paeth predictor; ties go to left, then to above.
std::uint8_t PaethPredictor(std::uint8_t left, std::uint8_t above, std::uint8_t upperLeft);

// Applying one PNG row filter to a row of the sequential encoder, in place.
#pragma once

#include <cstdint>

// Filters `row` (`length` bytes, without its filter-type byte) with filter type
// 1 Sub, 2 Up, 3 Average or 4 Paeth; any other type leaves it as it is.
//
// Every neighbour comes from unfiltered data, never from bytes this call has
// already changed: `prior` holds the previous row's unfiltered bytes (zeros
// for the first row), one byte that is not read, and then the current row's
// unfiltered bytes, at prior + length + 1. `row` lies in another buffer and
// holds the current row's unfiltered bytes on entry. `distance` (at least 1)
// is the byte distance to the same byte of the pixel on the left. A length of
// 0 or less does nothing.
void FilterRow(std::int32_t filterType, const std::uint8_t* prior, std::uint8_t* row,
               std::int32_t length, std::int32_t distance);

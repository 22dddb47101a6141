// Preparing the encoders' rows: one PNG row filter applied to a row, and true
// colour put into PNG's byte order.
#pragma once

#include <cstdint>

// Writes `length` bytes of `current` (a row's unfiltered bytes) filtered with
// type 1 Sub, 2 Up, 3 Average or 4 Paeth into `out`; any other type copies
// them unchanged. `above` holds the unfiltered row above (zeros for the first
// row). Every neighbour comes from the unfiltered rows, never from `out`,
// which lies apart from both. `distance` (at least 1) is the byte distance to
// the same byte of the pixel on the left. A length of 0 or less does nothing.
void FilterRowInto(std::int32_t filterType, const std::uint8_t* above, const std::uint8_t* current,
                   std::uint8_t* out, std::int32_t length, std::int32_t distance);

// The same in the layout of a reference copy of the image: `prior` holds the
// previous row's unfiltered bytes (zeros for the first row), one byte that is
// not read, and then the current row's unfiltered bytes, at prior + length +
// 1. `row` lies in another buffer and holds the current row's unfiltered
// bytes on entry; it is filtered in place. Type 0 and every type PNG does not
// define leave it as it is.
void FilterRow(std::int32_t filterType, const std::uint8_t* prior, std::uint8_t* row,
               std::int32_t length, std::int32_t distance);

// Not a PNG filter type: the encoders' choice of a type per row, the one of
// None, Sub, Up, Average and Paeth whose filtered bytes, read as signed
// values, have the smallest sum of magnitudes (the first such type on a tie).
constexpr std::int32_t kFilterPerRow = 5;

// Filters `current` as FilterRowInto does with the type that kFilterPerRow
// chooses, into `out`, and returns that type. `trial` holds `length` bytes of
// scratch apart from the others.
std::int32_t FilterRowChoosing(const std::uint8_t* above, const std::uint8_t* current,
                               std::uint8_t* out, std::uint8_t* trial, std::int32_t length,
                               std::int32_t distance);

// Copies the `length` bytes of 3-byte pixels at `in` (blue, green, red, as the
// DIB holds them) to `out` as red, green, blue, pixel by pixel as long as
// three bytes remain; `out` lies apart from `in` and nothing past `length`
// is written.
void ReorderTrueColour(std::uint8_t* out, const std::uint8_t* in, std::int32_t length);

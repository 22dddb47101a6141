// The seven passes of Adam7 interlacing: the decoder, the encoder and the
// host's file check walk the same table.
//
// Each cell of an 8 x 8 tile shows the pass that carries that pixel:
//
//      column 0 1 2 3 4 5 6 7
//   row 0     1 6 4 6 2 6 4 6
//       1     7 7 7 7 7 7 7 7
//       2     5 6 5 6 5 6 5 6
//       3     7 7 7 7 7 7 7 7
//       4     3 6 4 6 3 6 4 6
//       5     7 7 7 7 7 7 7 7
//       6     5 6 5 6 5 6 5 6
//       7     7 7 7 7 7 7 7 7
#pragma once

#include <cstdint>

struct Adam7Pass {
    std::uint32_t startRow, startColumn, rowStep, columnStep;
};

constexpr Adam7Pass kAdam7[7] = {
    {0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
    {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1},
};

// Columns and rows of a pass over an image; 0 when the image does not reach
// the pass's start column or start row. Written so that no size, up to the
// largest 32-bit one, overflows on the way.
constexpr std::uint32_t PassSpan(std::uint32_t size, std::uint32_t start, std::uint32_t step) {
    return size > start ? (size - start - 1) / step + 1 : 0;
}

constexpr std::uint32_t PassColumns(const Adam7Pass& pass, std::uint32_t width) {
    return PassSpan(width, pass.startColumn, pass.columnStep);
}

constexpr std::uint32_t PassRows(const Adam7Pass& pass, std::uint32_t height) {
    return PassSpan(height, pass.startRow, pass.rowStep);
}

// The Adam7 table against the 8 x 8 tile of the interlacing definition, at
// every size up to 20 and without overflow at the largest sizes.
#include "adam7.h"

#include <gtest/gtest.h>

namespace {

// pass number of each cell of the tile, row by row
constexpr char kTile[8][9] = {"16462646", "77777777", "56565656", "77777777",
                              "36463646", "77777777", "56565656", "77777777"};

// The columns of a pass are those whose tile column holds a cell of the
// pass in some tile row, and its rows likewise.
TEST(Adam7, PassesHoldTheTilesCellsAtEverySmallSize) {
    for (int p = 0; p < 7; ++p) {
        const char pass = static_cast<char>('1' + p);
        const auto inColumn = [&](std::uint32_t x) {
            for (const auto& tileRow : kTile)
                if (tileRow[x % 8] == pass) return true;
            return false;
        };
        const auto inRow = [&](std::uint32_t y) {
            for (int x = 0; x < 8; ++x)
                if (kTile[y % 8][x] == pass) return true;
            return false;
        };
        for (std::uint32_t size = 0; size <= 20; ++size) {
            std::uint32_t columns = 0, rows = 0;
            for (std::uint32_t k = 0; k < size; ++k) {
                columns += inColumn(k);
                rows += inRow(k);
            }
            EXPECT_EQ(PassColumns(kAdam7[p], size), columns)
                << "size " << size << ", pass " << pass;
            EXPECT_EQ(PassRows(kAdam7[p], size), rows) << "size " << size << ", pass " << pass;
        }
    }
}

TEST(Adam7, LargestSizesDoNotOverflow) {
    for (std::uint32_t size : {0x7FFFFFFFu, 0xFFFFFFF9u, 0xFFFFFFFFu}) {
        for (const Adam7Pass& pass : kAdam7) {
            const std::uint64_t columns =
                (std::uint64_t{size} - pass.startColumn + pass.columnStep - 1) / pass.columnStep;
            const std::uint64_t rows =
                (std::uint64_t{size} - pass.startRow + pass.rowStep - 1) / pass.rowStep;
            EXPECT_EQ(PassColumns(pass, size), columns) << size;
            EXPECT_EQ(PassRows(pass, size), rows) << size;
        }
    }
}

}  // namespace

// Row filtering: the worked cases of each filter type, and the decoder's
// unfiltering as the inverse of every type.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "decoder/unfilter.h"
#include "encoder/filter_row.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The reference layout FilterRow reads: the row above, one unread byte (a
// value that must not leak into the result), the current unfiltered row.
Bytes Reference(const Bytes& above, const Bytes& current) {
    Bytes reference(above);
    reference.push_back(0xEE);
    reference.insert(reference.end(), current.begin(), current.end());
    return reference;
}

Bytes Filtered(std::int32_t type, const Bytes& above, const Bytes& current, int distance) {
    const Bytes reference = Reference(above, current);
    Bytes row(current);
    FilterRow(type, reference.data(), row.data(), static_cast<std::int32_t>(row.size()), distance);
    return row;
}

struct FilterCase {
    const char* name;
    std::int32_t type;
    int distance;
    Bytes above, current, expected;
};

class FilterRowCases : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterRowCases, GivesTheWorkedResult) {
    const FilterCase& c = GetParam();
    EXPECT_EQ(Filtered(c.type, c.above, c.current, c.distance), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Worked, FilterRowCases,
    ::testing::Values(
        // The left neighbour is the unfiltered byte, not one this call changed.
        FilterCase{"SubUsesUnfilteredLeft",
                   1,
                   3,
                   {0, 0, 0, 0, 0, 0},
                   {10, 20, 30, 11, 22, 33},
                   {10, 20, 30, 1, 2, 3}},
        FilterCase{"UpWrapsModulo256", 2, 1, {100}, {44}, {200}},
        FilterCase{"AverageSumDoesNotWrap", 3, 1, {255, 255}, {127, 191}, {0, 0}},
        // Paeth's ties: a before b, b before c.
        FilterCase{"PaethTieGoesToLeft", 4, 1, {0, 10}, {10, 10}, {10, 0}},
        FilterCase{"PaethPicksAbove", 4, 1, {3, 7}, {1, 7}, {254, 0}},
        FilterCase{"PaethPicksUpperLeft", 4, 1, {7, 10}, {4, 7}, {253, 0}},
        // The first row: Paeth and Sub agree, Average halves the left byte.
        FilterCase{
            "PaethOnZerosIsSub", 4, 3, {0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 3, 3, 3}},
        FilterCase{
            "AverageOnZeros", 3, 3, {0, 0, 0, 0, 0, 0}, {3, 2, 1, 6, 5, 4}, {3, 2, 1, 5, 4, 4}},
        FilterCase{"UpOnZerosIsIdentity", 2, 1, {0, 0, 0}, {9, 8, 7}, {9, 8, 7}},
        FilterCase{"NoneLeavesTheRow", 0, 1, {5, 5}, {1, 2}, {1, 2}},
        FilterCase{"TypeFiveLeavesTheRow", 5, 1, {5, 5}, {1, 2}, {1, 2}},
        FilterCase{"NegativeTypeLeavesTheRow", -1, 1, {5, 5}, {1, 2}, {1, 2}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(FilterRow, ZeroOrNegativeLengthTouchesNothing) {
    for (std::int32_t type = 0; type <= 5; ++type) {
        const Bytes reference = {1, 0xEE, 7};
        Bytes row = {7};
        FilterRow(type, reference.data(), row.data(), 0, 1);
        FilterRow(type, reference.data(), row.data(), -4, 1);
        EXPECT_EQ(row, Bytes{7}) << "type " << type;
    }
}

// For random rows at both distances, unfiltering with the same type gives the
// unfiltered row back: the encoder's filters are the decoder's exact inverse.
TEST(FilterRow, UnfilterRowInvertsEveryType) {
    std::mt19937 random(7);
    for (int distance : {1, 3}) {
        for (std::int32_t type = 1; type <= 4; ++type) {
            for (int trial = 0; trial < 50; ++trial) {
                const std::size_t length = 1 + random() % 40;
                Bytes above(length), current(length);
                for (auto& b : above) b = static_cast<std::uint8_t>(random());
                for (auto& b : current) b = static_cast<std::uint8_t>(random());
                Bytes row = Filtered(type, above, current, distance);
                UnfilterRow(static_cast<std::uint8_t>(type), above.data(), row.data(),
                            static_cast<std::int32_t>(length), distance);
                ASSERT_EQ(row, current) << "type " << type << " distance " << distance;
            }
        }
    }
}

}  // namespace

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

// The filters' vector code against PNG's definition a byte at a time, on
// random rows of every type, at the pixel distances the module uses and
// others, over every length from 1 to 70 (whole vectors, tails, and rows
// shorter than one vector), with bytes near 0 and 255 where the 16-bit
// arithmetic of Paeth and the halving of Average could go wrong.
TEST(FilterRowInto, VectorsMatchTheDefinitionByteForByte) {
    std::mt19937 random(11);
    auto pick = [&] {
        const std::uint32_t kind = random() % 4;
        return static_cast<std::uint8_t>(kind == 0   ? random() % 3
                                         : kind == 1 ? 253 + random() % 3
                                                     : random());
    };
    for (int distance : {1, 2, 3, 4}) {
        for (std::int32_t type = 0; type <= 5; ++type) {
            for (std::int32_t length = 1; length <= 70; ++length) {
                Bytes above(static_cast<std::size_t>(length)), current(above.size());
                for (auto& b : above) b = pick();
                for (auto& b : current) b = pick();
                Bytes expected(current);
                for (std::int32_t i = 0; i < length; ++i) {
                    const int a = i >= distance ? current[i - distance] : 0;
                    const int b = above[i];
                    const int c = i >= distance ? above[i - distance] : 0;
                    int predicted = 0;
                    if (type == 1) predicted = a;
                    if (type == 2) predicted = b;
                    if (type == 3) predicted = (a + b) / 2;
                    if (type == 4)
                        predicted = PaethPredictor(static_cast<std::uint8_t>(a),
                                                   static_cast<std::uint8_t>(b),
                                                   static_cast<std::uint8_t>(c));
                    expected[i] = static_cast<std::uint8_t>(current[i] - predicted);
                }
                Bytes out(above.size() + 16, 0xCD);  // bytes past the row stay as they were
                FilterRowInto(type, above.data(), current.data(), out.data(), length, distance);
                ASSERT_EQ(Bytes(out.begin(), out.begin() + length), expected)
                    << "type " << type << ", distance " << distance << ", length " << length;
                ASSERT_EQ(Bytes(out.begin() + length, out.end()), Bytes(16, 0xCD));
            }
        }
    }
}

// True colour in PNG's order, against a copy a pixel at a time: every
// length from 0 to 100 (whole vector rounds, tails, lengths that end inside
// a pixel), nothing written past the length.
TEST(ReorderTrueColour, MatchesThePlainCopyAtEveryLength) {
    std::mt19937 random(5);
    Bytes in(100);
    for (auto& b : in) b = static_cast<std::uint8_t>(random());
    for (std::int32_t length = 0; length <= 100; ++length) {
        Bytes expected(120, 0xCD), out(120, 0xCD);
        for (std::int32_t i = 0; i + 3 <= length; i += 3) {
            expected[i] = in[i + 2];
            expected[i + 1] = in[i + 1];
            expected[i + 2] = in[i];
        }
        ReorderTrueColour(out.data(), in.data(), length);
        ASSERT_EQ(out, expected) << "length " << length;
    }
}

}  // namespace

// --- The type chosen per row ---

std::uint64_t Magnitudes(const Bytes& row) {
    std::uint64_t sum = 0;
    for (std::uint8_t b : row) sum += b < 128 ? b : 256u - b;
    return sum;
}

// Rows made for each type to win (a constant row: Sub; the row above
// repeated: Up; small values under a row of zeros: None; a ramp across both
// rows), and random rows of many lengths and distances: the type returned is the first
// of the smallest sum of signed magnitudes, and the row written is that
// type's filtered row.
TEST(FilterRowChoosing, TakesTheFirstTypeOfTheSmallestSum) {
    struct Case {
        const char* name;
        Bytes above, current;
        int distance, expected;
    };
    std::mt19937 random(77);
    Bytes noise(40), ramp(40), rampAbove(40), shifted(40), small(40);
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<std::uint8_t>(random());
        ramp[i] = static_cast<std::uint8_t>(3 * i + 9);
        rampAbove[i] = static_cast<std::uint8_t>(3 * i);
        shifted[i] = static_cast<std::uint8_t>(noise[i] + 1);
        small[i] = static_cast<std::uint8_t>(i % 2 * 2);
    }
    std::vector<Case> cases = {
        {"Constant", Bytes(40, 0), Bytes(40, 200), 1, 1},
        {"AboveRepeated", noise, noise, 1, 2},
        {"AboveShifted", noise, shifted, 3, 2},
        {"Zeros", Bytes(40, 0), Bytes(40, 0), 1, 0},
        {"SmallValues", Bytes(40, 0), small, 1, 0},
        {"Ramp", rampAbove, ramp, 1, -1},
    };
    for (std::int32_t length : {1, 2, 3, 7, 31, 64, 301})
        for (int distance : {1, 3}) {
            Bytes above(static_cast<std::size_t>(length)), current(above.size());
            for (auto& b : above) b = static_cast<std::uint8_t>(random() % 64);
            for (auto& b : current) b = static_cast<std::uint8_t>(random() % 64 + 32);
            cases.push_back({"Random", above, current, distance, -1});
        }
    for (const Case& c : cases) {
        const auto length = static_cast<std::int32_t>(c.current.size());
        std::int32_t expected = 0;
        std::uint64_t smallest = ~std::uint64_t{0};
        for (std::int32_t type = 0; type <= 4; ++type) {
            const std::uint64_t sum = Magnitudes(Filtered(type, c.above, c.current, c.distance));
            if (sum < smallest) {
                smallest = sum;
                expected = type;
            }
        }
        if (c.expected >= 0) {
            ASSERT_EQ(expected, c.expected) << c.name;  // the case is as named
        }
        Bytes out(c.current.size(), 0xEE), trial(c.current.size(), 0xEE);
        const std::int32_t chosen = FilterRowChoosing(c.above.data(), c.current.data(), out.data(),
                                                      trial.data(), length, c.distance);
        EXPECT_EQ(chosen, expected) << c.name << " length " << length;
        EXPECT_EQ(out, Filtered(chosen, c.above, c.current, c.distance)) << c.name;
    }
}

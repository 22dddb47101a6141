#include "decoder/unfilter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "platform/cpu.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct UnfilterCase {
    const char* name;
    std::uint8_t filter;
    std::int32_t distance;
    Bytes previous;
    Bytes row;
    Bytes expected;
};

void PrintTo(const UnfilterCase& c, std::ostream* out) { *out << c.name; }

class UnfilterRowTest : public ::testing::TestWithParam<UnfilterCase> {};

TEST_P(UnfilterRowTest, Reconstructs) {
    const UnfilterCase& c = GetParam();
    Bytes row = c.row;
    UnfilterRow(c.filter, c.previous.data(), row.data(), static_cast<std::int32_t>(row.size()),
                c.distance);
    EXPECT_EQ(row, c.expected);
}

const Bytes kRow = {10, 20, 30, 1, 2, 3};
const Bytes kZeros(6, 0);

INSTANTIATE_TEST_SUITE_P(
    Filters, UnfilterRowTest,
    ::testing::Values(
        UnfilterCase{"noneLeavesRow", 0, 3, {9, 9, 9, 9, 9, 9}, kRow, kRow},
        UnfilterCase{"type5LeavesRow", 5, 3, {9, 9, 9, 9, 9, 9}, kRow, kRow},
        UnfilterCase{"type255LeavesRow", 255, 3, {9, 9, 9, 9, 9, 9}, kRow, kRow},
        UnfilterCase{"subDistance3", 1, 3, kZeros, kRow, {10, 20, 30, 11, 22, 33}},
        UnfilterCase{"subDistance1Chains", 1, 1, kZeros, {1, 1, 1, 255}, {1, 2, 3, 2}},
        UnfilterCase{"subDistanceBeyondLength", 1, 8, kZeros, kRow, kRow},
        UnfilterCase{"upWrapsModulo256", 2, 1, {100, 0}, {200, 7}, {44, 7}},
        UnfilterCase{"averageNoWrapInSum", 3, 1, {255, 255}, {0, 0}, {127, 191}},
        UnfilterCase{"averageFirstRowIsHalfLeft", 3, 1, {0, 0, 0}, {100, 0, 0}, {100, 50, 25}},
        UnfilterCase{"averageDistance2", 3, 2, {4, 6, 8, 10}, {1, 1, 1, 1}, {3, 4, 6, 8}},
        // a = 10, b = 10, c = 0: pa = pb = 10, pc = 20, the tie goes to left.
        UnfilterCase{"paethTieTakesLeft", 4, 1, {0, 10}, {10, 0}, {10, 10}},
        // The first byte reconstructs to a (its own predictor is above), then
        // a = 1, b = 7, c = 3: pa = 4, pb = pc = 2, the tie goes to above.
        UnfilterCase{"paethTieTakesAbove", 4, 1, {3, 7}, {254, 0}, {1, 7}},
        // a = 4, b = 10, c = 7: pa = pb = 3, pc = 0, upper-left wins.
        UnfilterCase{"paethTakesUpperLeft", 4, 1, {7, 10}, {253, 0}, {4, 7}},
        UnfilterCase{"paethFirstRowIsSub", 4, 3, kZeros, kRow, {10, 20, 30, 11, 22, 33}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(UnfilterRow, LengthZeroOrNegativeTouchesNothing) {
    for (std::uint8_t filter = 0; filter <= 6; ++filter) {
        for (std::int32_t length : {0, -1, -100}) {
            Bytes row = {7, 7, 7};
            const Bytes previous = {1, 2, 3};
            UnfilterRow(filter, previous.data(), row.data(), length, 1);
            EXPECT_EQ(row, (Bytes{7, 7, 7})) << int{filter} << " " << length;
        }
    }
}

// A naive reconstruction straight from the definitions, over a whole row of
// random bytes, for every filter and distance the decoders use.
std::uint8_t ReferenceByte(std::uint8_t filter, const Bytes& previous, const Bytes& out,
                           const Bytes& in, std::size_t i, std::size_t distance) {
    const int a = i >= distance ? out[i - distance] : 0;
    const int b = previous[i];
    const int c = i >= distance ? previous[i - distance] : 0;
    int predictor = 0;
    switch (filter) {
        case 1:
            predictor = a;
            break;
        case 2:
            predictor = b;
            break;
        case 3:
            predictor = (a + b) / 2;
            break;
        case 4: {
            const int p = a + b - c;
            const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            break;
        }
        default:
            break;
    }
    return static_cast<std::uint8_t>(in[i] + predictor);
}

TEST(UnfilterRow, MatchesDefinitionOnRandomRows) {
    std::mt19937 random(4711);
    for (std::uint8_t filter = 0; filter <= 4; ++filter) {
        for (std::size_t distance : {1, 2, 3, 4, 6, 8}) {
            Bytes previous(37), row(37);
            for (auto& b : previous) b = static_cast<std::uint8_t>(random());
            for (auto& b : row) b = static_cast<std::uint8_t>(random());
            Bytes expected(row.size());
            for (std::size_t i = 0; i < row.size(); ++i) {
                expected[i] = ReferenceByte(filter, previous, expected, row, i, distance);
            }
            UnfilterRow(filter, previous.data(), row.data(), 37,
                        static_cast<std::int32_t>(distance));
            EXPECT_EQ(row, expected) << "filter " << int{filter} << " distance " << distance;
        }
    }
}

// The vector loops (where they run, with SSE4.1 and with SSE2 alone) and the plain ones give the
// same bytes as the definition, on rows of every length from 1 to 70 and a
// few longer ones (loops that take 16 pixels a step run several steps and
// then a cut tail): whole pixels and cut ones, for every filter and pixel size. The rows are
// exactly as long as they say, so that a loop reading past its row shows under the sanitizers.
// Bytes drawn from a small range give the Paeth predictor many ties, bytes near 0 and 255 the sums
// that wrap.
TEST(UnfilterRow, VectorAndPlainLoopsAgreeWithTheDefinition) {
    std::mt19937 random(2024);
    const int ranges[] = {256, 4, 2};
    std::vector<std::size_t> lengths;
    for (std::size_t length = 1; length <= 70; ++length) lengths.push_back(length);
    for (std::size_t length : {95, 96, 97, 99, 143, 144, 145, 147, 200, 1001})
        lengths.push_back(length);
    for (std::uint8_t filter = 0; filter <= 5; ++filter) {
        for (std::size_t distance : {1, 2, 3, 4, 6, 8}) {
            for (std::size_t length : lengths) {
                for (int range : ranges) {
                    Bytes previous(length), row(length);
                    for (auto& b : previous)
                        b = static_cast<std::uint8_t>(random() % range * (range == 2 ? 255 : 1));
                    for (auto& b : row)
                        b = static_cast<std::uint8_t>(random() % range * (range == 2 ? 255 : 1));
                    Bytes expected(length);
                    for (std::size_t i = 0; i < length; ++i)
                        expected[i] = ReferenceByte(filter, previous, expected, row, i, distance);
                    Bytes vector = row, sse2 = row, plain = row;
                    const auto n = static_cast<std::int32_t>(length);
                    const auto d = static_cast<std::int32_t>(distance);
                    UnfilterRow(filter, previous.data(), vector.data(), n, d);
                    const bool shuffles = platform::AllowShuffleLoops(false);
                    UnfilterRow(filter, previous.data(), sse2.data(), n, d);
                    platform::AllowShuffleLoops(shuffles);
                    UnfilterRowPortable(filter, previous.data(), plain.data(), n, d);
                    ASSERT_EQ(vector, expected) << "vector: filter " << int{filter} << " distance "
                                                << distance << " length " << length;
                    ASSERT_EQ(sse2, expected) << "SSE2 alone: filter " << int{filter}
                                              << " distance " << distance << " length " << length;
                    ASSERT_EQ(plain, expected) << "plain: filter " << int{filter} << " distance "
                                               << distance << " length " << length;
                }
            }
        }
    }
}

}  // namespace

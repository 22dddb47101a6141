#include "decoder/row_conversions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ReduceTo8Bit, KeepsHighBytesInPlace) {
    Bytes row = {0x12, 0x34, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    ReduceTo8Bit(row.data(), 8);
    EXPECT_EQ(Bytes(row.begin(), row.begin() + 4), (Bytes{0x12, 0x01, 0x03, 0x05}));
    // The second half is what it was: only the first length / 2 bytes count.
    EXPECT_EQ(Bytes(row.begin() + 4, row.end()), (Bytes{0x03, 0x04, 0x05, 0x06}));
}

TEST(DropAlpha, GreyAndAlphaKeepsGrey) {
    const Bytes source = {100, 200, 1, 2, 3, 4};
    Bytes out(3, 0xEE);
    DropAlpha(out.data(), source.data(), 6, 1);
    EXPECT_EQ(out, (Bytes{100, 1, 3}));
}

TEST(DropAlpha, RgbAndAlphaBecomesBgr) {
    const Bytes source = {10, 20, 30, 40, 1, 2, 3, 4};
    Bytes out(7, 0xEE);
    DropAlpha(out.data(), source.data(), 8, 3);
    EXPECT_EQ(out, (Bytes{30, 20, 10, 3, 2, 1, 0xEE}));
}

TEST(DropAlpha, OtherModesDoNothing) {
    const Bytes source = {10, 20, 30, 40};
    for (std::int32_t mode : {0, 2, 4, -1}) {
        Bytes out(4, 0xEE);
        DropAlpha(out.data(), source.data(), 4, mode);
        EXPECT_EQ(out, Bytes(4, 0xEE)) << mode;
    }
}

TEST(ExpandTwoBitRow, WidensToFourBitPixels) {
    const Bytes source = {0x1B, 0xE4};  // pixels 0 1 2 3, 3 2 1 0
    Bytes out(4, 0xEE);
    ExpandTwoBitRow(out.data(), source.data(), 2);
    EXPECT_EQ(out, (Bytes{0x01, 0x23, 0x32, 0x10}));
}

TEST(ExpandTwoBitRow, WorksInPlace) {
    Bytes row = {0x1B, 0xE4, 0xFF, 0x00, 0xEE, 0xEE, 0xEE, 0xEE};
    ExpandTwoBitRow(row.data(), row.data(), 4);
    EXPECT_EQ(row, (Bytes{0x01, 0x23, 0x32, 0x10, 0x33, 0x33, 0x00, 0x00}));
}

TEST(SwapRedBlue, SwapsPixelsOfEveryRowAndLeavesPadding) {
    // Width 2: 6 pixel bytes, 2 padding bytes per 8-byte row.
    Bytes block = {1, 2, 3, 4, 5, 6, 0xA1, 0xA2, 7, 8, 9, 10, 11, 12, 0xB1, 0xB2};
    EXPECT_EQ(SwapRedBlue(block.data(), 2, 2), 1);
    EXPECT_EQ(block, (Bytes{3, 2, 1, 6, 5, 4, 0xA1, 0xA2, 9, 8, 7, 12, 11, 10, 0xB1, 0xB2}));
    EXPECT_EQ(SwapRedBlue(nullptr, 2, 2), 0);
}

TEST(CopyRgbAsBgr, CopiesWholePixelsOnly) {
    const Bytes source = {10, 20, 30, 1, 2, 3, 99, 98};
    Bytes out(8, 0xEE);
    CopyRgbAsBgr(out.data(), source.data(), 8);
    EXPECT_EQ(out, (Bytes{30, 20, 10, 3, 2, 1, 0xEE, 0xEE}));
}

// The one-pass conversion of a reconstructed row against the two-step one
// it replaces (reduce the samples, then drop alpha or reverse the colours),
// for every form and every pixel count up to 40. The source stays as it was,
// and the destination, exactly as long as the pixels need, gets nothing more.
TEST(ConvertRowToDib, MatchesReduceThenDropAlphaOrReverse) {
    struct Form {
        std::uint32_t sampleBytes, samples, kept;
    };
    const Form forms[] = {{1, 2, 1}, {1, 3, 3}, {1, 4, 3}, {2, 1, 1},
                          {2, 2, 1}, {2, 3, 3}, {2, 4, 3}};
    std::uint32_t seed = 7;
    for (const Form& form : forms) {
        for (std::uint32_t pixels = 0; pixels <= 40; ++pixels) {
            const std::uint32_t length = pixels * form.samples * form.sampleBytes;
            Bytes source(length);
            for (auto& b : source) b = static_cast<std::uint8_t>(seed = seed * 1103515245 + 12345);
            Bytes reduced = source;
            auto sampleBytes = static_cast<std::int32_t>(length);
            if (form.sampleBytes == 2) {
                ReduceTo8Bit(reduced.data(), static_cast<std::int32_t>(length));
                sampleBytes /= 2;
            }
            Bytes expected(pixels * form.kept);
            if (form.samples == 3) {
                CopyRgbAsBgr(expected.data(), reduced.data(), sampleBytes);
            } else if (form.samples == 1) {
                std::copy(reduced.begin(), reduced.begin() + sampleBytes, expected.begin());
            } else {
                DropAlpha(expected.data(), reduced.data(), sampleBytes,
                          static_cast<std::int32_t>(form.kept));
            }
            const Bytes before = source;
            Bytes out(pixels * form.kept);
            ConvertRowToDib(out.data(), source.data(), pixels, form.sampleBytes, form.samples,
                            form.kept);
            ASSERT_EQ(out, expected) << form.sampleBytes << " " << form.samples << " " << pixels;
            ASSERT_EQ(source, before);
        }
    }
}

}  // namespace

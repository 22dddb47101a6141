#include "decoder/row_conversions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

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

// The conversion of a reconstructed row against a sample-by-sample reading
// of what a DIB pixel holds (the high byte of the grey sample, or of red,
// green and blue stored as blue, green, red), for every form and every pixel
// count up to 40. The source stays as it was, and the destination, exactly
// as long as the pixels need, gets nothing more.
TEST(ConvertRowToDib, KeepsTheHighByteOfGreyOrOfTheColoursReversed) {
    struct Form {
        std::uint32_t sampleBytes, samples, kept;
    };
    const Form forms[] = {{1, 2, 1}, {1, 3, 3}, {1, 4, 3}, {2, 1, 1},
                          {2, 2, 1}, {2, 3, 3}, {2, 4, 3}};
    std::uint32_t seed = 7;
    for (const Form& form : forms) {
        for (std::uint32_t pixels = 0; pixels <= 40; ++pixels) {
            const std::uint32_t pixelBytes = form.samples * form.sampleBytes;
            Bytes source(pixels * pixelBytes);
            for (auto& b : source) b = static_cast<std::uint8_t>(seed = seed * 1103515245 + 12345);
            Bytes expected(pixels * form.kept);
            for (std::uint32_t k = 0; k < pixels; ++k) {
                // big-endian samples: the high byte comes first
                const auto highByte = [&](std::uint32_t sample) {
                    return source[k * pixelBytes + sample * form.sampleBytes];
                };
                for (std::uint32_t channel = 0; channel < form.kept; ++channel)
                    expected[k * form.kept + channel] = highByte(form.kept - 1 - channel);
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

// The sizes of a save: the worked sizes, and refusal of what does not fit the
// 32-bit arithmetic or is no image the module writes.
#include <gtest/gtest.h>

#include <cfloat>
#include <utility>

#include "encoder/encode_geometry.h"

namespace {

// What saveHeader holds for a save (chunk objects cannot be copied).
struct Kind {
    std::uint32_t width;
    std::int32_t height;
    std::uint8_t depth, colourType;
};

Kind Header(std::uint32_t width, std::int32_t height, std::uint8_t depth, std::uint8_t colourType) {
    return {width, height, depth, colourType};
}

template <typename Function>
ResultCode Compute(Function geometryOf, const Kind& kind, EncodeGeometry* geometry) {
    IhdrChunk header;
    header.width = kind.width;
    header.height = kind.height;
    header.headerBitDepth = kind.depth;
    header.headerColorType = kind.colourType;
    header.filterType = 3;
    return geometryOf(header, geometry);
}

ResultCode SequentialGeometry(const Kind& kind, EncodeGeometry* geometry) {
    return Compute(::SequentialGeometry, kind, geometry);
}

ResultCode InterlacedGeometry(const Kind& kind, EncodeGeometry* geometry) {
    return Compute(::InterlacedGeometry, kind, geometry);
}

struct SequentialCase {
    std::uint32_t width;
    std::int32_t height;
    std::uint8_t depth, colourType;
    std::uint32_t pixelBits, dibStride, rowBytes, dataSize, outputSize;
    std::int32_t filterDistance, rowFilter;
};

TEST(SequentialGeometry, WorkedSizes) {
    const SequentialCase cases[] = {
        {1, 1, 8, 2, 24, 4, 3, 4, 16, 3, 3},
        {2, 1, 8, 2, 24, 8, 6, 7, 19, 3, 3},
        // A 1-bit row of 10 pixels: 2 bytes of pixels, 4 of DIB row; never filtered.
        {10, 3, 1, 3, 1, 4, 2, 9, 21, 1, 0},
        {5, 2, 2, 3, 2, 4, 2, 6, 18, 1, 0},
        {3, 1, 4, 3, 4, 4, 2, 3, 15, 1, 0},
        {7, 2, 8, 3, 8, 8, 7, 16, 28, 1, 3},
        {640, 480, 8, 2, 24, 1920, 1920, 922080, 923014, 3, 3},
    };
    for (const SequentialCase& c : cases) {
        EncodeGeometry g;
        ASSERT_EQ(SequentialGeometry(Header(c.width, c.height, c.depth, c.colourType), &g),
                  ResultCode::Ok)
            << c.width << "x" << c.height;
        EXPECT_EQ(g.pixelBits, c.pixelBits);
        EXPECT_EQ(g.dibStride, c.dibStride);
        EXPECT_EQ(g.rowBytes, c.rowBytes);
        EXPECT_EQ(g.rowPitch, c.rowBytes + 1);
        EXPECT_EQ(g.dataSize, c.dataSize) << c.width << "x" << c.height;
        EXPECT_EQ(g.outputSize, c.outputSize) << c.width << "x" << c.height;
        EXPECT_EQ(g.filterDistance, c.filterDistance);
        EXPECT_EQ(g.rowFilter, c.rowFilter);
    }
}

struct InterlacedCase {
    std::uint32_t width;
    std::int32_t height;
    std::uint8_t depth, colourType;
    std::uint32_t dataSize;
};

TEST(InterlacedGeometry, SumsTheNonEmptyPasses) {
    const InterlacedCase cases[] = {
        {8, 8, 8, 2, 207},
        {8, 8, 8, 3, 79},
        {8, 8, 4, 3, 48},
        {8, 8, 1, 3, 30},
        // Passes 2 and 3 of a 4 x 4 image are empty: 2 + 0 + 0 + 2 + 3 + 6 + 10.
        {4, 4, 8, 3, 23},
        {1, 1, 8, 3, 2},
        {1, 1, 8, 2, 4},
        {3, 1, 8, 3, 6},  // passes 1, 4 and 6, one pixel each
    };
    for (const InterlacedCase& c : cases) {
        EncodeGeometry g;
        ASSERT_EQ(InterlacedGeometry(Header(c.width, c.height, c.depth, c.colourType), &g),
                  ResultCode::Ok);
        EXPECT_EQ(g.dataSize, c.dataSize)
            << c.width << "x" << c.height << " depth " << int(c.depth);
        EXPECT_EQ(g.outputSize, static_cast<std::uint32_t>(c.dataSize * 1.001) + 12);
    }
}

// The deflater's room is truncate(dataSize * 1.001) + 12 as double precision
// (SSE2, x86-64) evaluates it, whichever unit the build computes doubles on:
// rows of 1000 bytes (999 palette pixels and the filter byte), so that the
// data sizes are the multiples of 1000 where rounding the product decides.
// The values are the exact double results; the x87 unit at 64 bits gives
// one less for all but the last three.
TEST(SequentialGeometry, OutputRoomIsTheDoubleFormulasOnEveryBuild) {
    const std::pair<std::int32_t, std::uint32_t> cases[] = {
        {33, 33045},   {66, 66078},     {131, 131143},     {132, 132144},
        {262, 262274}, {1048, 1049060}, {2096, 2098108},   {4193, 4197205},
        {1, 1012},     {1000, 1001011}, {32767, 32799778},
    };
    for (const auto& [height, outputSize] : cases) {
        EncodeGeometry g;
        ASSERT_EQ(SequentialGeometry(Header(999, height, 8, 3), &g), ResultCode::Ok);
        ASSERT_EQ(g.dataSize, 1000u * static_cast<std::uint32_t>(height));
        EXPECT_EQ(g.outputSize, outputSize) << g.dataSize << " bytes";
    }
}

// Where this build evaluates doubles as doubles, every height of rows of
// 1000 and of 10,000 bytes against the formula itself.
TEST(SequentialGeometry, OutputRoomMatchesTheDoubleFormulaAtEveryHeight) {
    if (FLT_EVAL_METHOD != 0) GTEST_SKIP() << "expressions are not evaluated in double here";
    for (const std::uint32_t width : {999u, 9999u}) {
        for (std::int32_t height = 1; height <= 32767; ++height) {
            EncodeGeometry g;
            ASSERT_EQ(SequentialGeometry(Header(width, height, 8, 3), &g), ResultCode::Ok);
            const volatile double product = static_cast<double>(g.dataSize) * 1.001;
            ASSERT_EQ(g.outputSize, static_cast<std::uint32_t>(product) + 12)
                << g.dataSize << " bytes";
        }
    }
}

TEST(EncodeGeometry, RefusesWhatIsNoWritableImage) {
    const Kind refused[] = {
        Header(0, 1, 8, 2),           Header(1, 0, 8, 2),  Header(1, -1, 8, 2),
        Header(0xFFFF8000u, 1, 8, 2),  // a negative host width, widened
        Header(1, 1, 16, 2),          Header(1, 1, 16, 3), Header(1, 1, 32, 3),
        Header(1, 1, 0, 3),           Header(1, 1, 8, 0),  Header(1, 1, 8, 6),
        Header(1, 1, 3, 3),           Header(1, 1, 1, 2),
    };
    for (const Kind& header : refused) {
        EncodeGeometry g;
        EXPECT_EQ(SequentialGeometry(header, &g), ResultCode::Failed)
            << header.width << "x" << header.height << " depth " << int(header.depth) << " type "
            << int(header.colourType);
        EXPECT_EQ(InterlacedGeometry(header, &g), ResultCode::Failed);
    }
}

// The largest records the host can describe overflow 2^31 bytes of data: they
// are refused as out of memory rather than wrapped to a small buffer.
TEST(EncodeGeometry, SizesBeyondTheArithmeticAreOutOfMemory) {
    const Kind tooLarge[] = {Header(32767, 32767, 8, 2), Header(26000, 30000, 8, 2),
                             // 2,145,342,848 bytes of data fit; the output room of one part in a
                             // thousand more does not.
                             Header(32767, 21824, 8, 2)};
    for (const Kind& header : tooLarge) {
        EncodeGeometry g;
        EXPECT_EQ(SequentialGeometry(header, &g), ResultCode::OutOfMemory) << header.width;
        EXPECT_EQ(InterlacedGeometry(header, &g), ResultCode::OutOfMemory) << header.width;
    }
    // 32767 x 32767 at 1 bit fits: 32767 rows of 4097 bytes.
    EncodeGeometry g;
    EXPECT_EQ(SequentialGeometry(Header(32767, 32767, 1, 3), &g), ResultCode::Ok);
    EXPECT_EQ(g.dataSize, 32767u * 4097u);
}

}  // namespace

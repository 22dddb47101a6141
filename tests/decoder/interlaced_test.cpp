// Adam7 decoding: the same pixels as the same image stored without
// interlacing, for every small size and every accepted pair, and what short
// or damaged streams leave behind.
#include <gtest/gtest.h>

#include <zlib.h>

#include "decoder/decode_geometry.h"
#include "decoder/interlaced_decoder.h"
#include "decoder/row_store.h"
#include "progress_recorder.h"
#include "read_helpers.h"
#include "support/png_writer.h"

namespace {

using namespace read_helpers;
namespace pw = png_writer;

struct Pair {
    std::uint8_t colorType, depth;
};
const Pair kPairs[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                       {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

TEST(Interlaced, EverySmallSizeDecodesAsItsSequentialTwin) {
    std::uint32_t seed = 1;
    for (const Pair& pair : kPairs) {
        for (std::uint32_t width = 1; width <= 17; ++width) {
            for (std::uint32_t height = 1; height <= 9; ++height, ++seed) {
                const pw::Image image =
                    pw::RandomImage(width, height, pair.depth, pair.colorType, seed);
                const ReadResult plain = ReadPng(pw::EncodeFile(image, false, seed));
                const ReadResult adam7 = ReadPng(pw::EncodeFile(image, true, seed + 1));
                ASSERT_EQ(adam7.headerResult, 1);
                ASSERT_TRUE(adam7.guardsIntact);
                ASSERT_TRUE(adam7.Pixels() == plain.Pixels())
                    << "type " << int{pair.colorType} << " depth " << int{pair.depth} << " "
                    << width << " x " << height;
            }
        }
    }
}

TEST(Interlaced, PngSuiteInterlacedFilesMatchTheirTwins) {
    int pairs = 0;
    for (const SuiteFile& file : SuiteFiles()) {
        if (!file.interlaced || file.name.rfind("basi", 0) != 0) continue;
        const std::string twin = "basn" + file.name.substr(4);
        SCOPED_TRACE(file.name);
        const ReadResult adam7 = ReadPng(LoadTestFile("pngsuite/" + file.name));
        const ReadResult plain = ReadPng(LoadTestFile("pngsuite/" + twin));
        ASSERT_EQ(adam7.headerResult, 1);
        EXPECT_TRUE(adam7.Pixels() == plain.Pixels());
        ++pairs;
    }
    EXPECT_EQ(pairs, 15);
}

TEST(Interlaced, AnyNonzeroInterlaceByteIsAdam7) {
    const pw::Image image = pw::RandomImage(11, 7, 8, 2, 3);
    const Bytes raw = pw::ImageData(
        image, true, [](std::uint32_t row) { return static_cast<std::uint8_t>(row % 5); });
    const ReadResult one = ReadPng(pw::File(image, 1, pw::Compress(raw)));
    const ReadResult two = ReadPng(pw::File(image, 2, pw::Compress(raw)));
    const ReadResult plain = ReadPng(pw::EncodeFile(image, false, 1));
    EXPECT_EQ(one.Pixels(), plain.Pixels());
    EXPECT_EQ(two.Pixels(), plain.Pixels());
}

// Compresses `good` and flushes, then appends bytes no inflater accepts (a
// block of the reserved type 3), so that the stream fails right after `good`.
// The damage has to lie inside a row: zlib reports it on the call that reaches
// it, and a row the stream does not deliver in full is not placed.
Bytes StreamFailingAfter(const Bytes& good) {
    z_stream z{};
    deflateInit(&z, 9);
    Bytes out(good.size() + 1024);
    z.next_in = const_cast<Bytef*>(good.data());
    z.avail_in = static_cast<uInt>(good.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    out.insert(out.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    return out;
}

// Image position (x, y) of 8-bit grey images: one byte per pixel.
std::uint8_t PixelAt(const ReadResult& read, std::uint32_t x, std::uint32_t y) {
    const auto height = static_cast<std::uint32_t>(read.header.height);
    return read.block[(height - 1 - y) * std::size_t{read.header.bytesPerLine} + x];
}
std::uint8_t HostByteAt(const ReadResult& read, std::uint32_t x, std::uint32_t y) {
    const auto height = static_cast<std::uint32_t>(read.header.height);
    return FillByte((height - 1 - y) * std::size_t{read.header.bytesPerLine} + x, 0);
}

// The pass of image position (x, y): the Adam7 tile, written out.
int PassOf(std::uint32_t x, std::uint32_t y) {
    static const int tile[8][8] = {{1, 6, 4, 6, 2, 6, 4, 6}, {7, 7, 7, 7, 7, 7, 7, 7},
                                   {5, 6, 5, 6, 5, 6, 5, 6}, {7, 7, 7, 7, 7, 7, 7, 7},
                                   {3, 6, 4, 6, 3, 6, 4, 6}, {7, 7, 7, 7, 7, 7, 7, 7},
                                   {5, 6, 5, 6, 5, 6, 5, 6}, {7, 7, 7, 7, 7, 7, 7, 7}};
    return tile[y % 8][x % 8];
}

// The raw bytes of the first `passes` passes of an interlaced image, and
// `more` bytes of the pass after them.
Bytes FirstPasses(const pw::Image& image, int passes, std::size_t more = 0) {
    // Rows of one pass in a 16 x 16 8-bit grey image: pass p has these many rows
    // of these many bytes (plus the filter byte).
    static const std::uint32_t rows[7] = {2, 2, 2, 4, 4, 8, 8};
    static const std::uint32_t bytes[7] = {2, 2, 4, 4, 8, 8, 16};
    std::size_t length = 0;
    for (int p = 0; p < passes; ++p) length += rows[p] * (bytes[p] + 1);
    length += more;
    const Bytes all = pw::ImageData(
        image, true, [](std::uint32_t r) { return static_cast<std::uint8_t>(r % 5); });
    return Bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
}

TEST(Interlaced, DamagedStreamInPassThreeKeepsPassesOneAndTwo) {
    const pw::Image image = pw::RandomImage(16, 16, 8, 0, 21);
    const ReadResult full = ReadPng(pw::EncodeFile(image, true, 2));
    ProgressRecorder progress;
    const ReadResult read =
        ReadPng(pw::File(image, 1, StreamFailingAfter(FirstPasses(image, 2, 2))));
    EXPECT_EQ(read.pixelResult, 1);
    EXPECT_TRUE(read.guardsIntact);
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            const std::uint8_t expected =
                PassOf(x, y) <= 2 ? PixelAt(full, x, y) : HostByteAt(read, x, y);
            ASSERT_EQ(PixelAt(read, x, y), expected) << x << ", " << y;
        }
    }
    // Begin, one step for each of the four rows of passes 1 and 2, end.
    ASSERT_EQ(progress.calls().size(), 6u);
    EXPECT_EQ(progress.calls().front(), (ProgressCall{0, 16, 0}));
    EXPECT_EQ(progress.calls().back(), (ProgressCall{0, 16, 16}));
}

// A stream that ends after pass 5: the pixels of passes 6 and 7 keep the
// host's bytes rather than taking stale bytes of an earlier row.
TEST(Interlaced, ShortStreamLeavesUncoveredPixelsUntouched) {
    const pw::Image image = pw::RandomImage(16, 16, 8, 0, 22);
    const ReadResult full = ReadPng(pw::EncodeFile(image, true, 2));
    const ReadResult read = ReadPng(pw::File(image, 1, pw::Compress(FirstPasses(image, 5))));
    EXPECT_TRUE(read.guardsIntact);
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            const std::uint8_t expected =
                PassOf(x, y) <= 5 ? PixelAt(full, x, y) : HostByteAt(read, x, y);
            ASSERT_EQ(PixelAt(read, x, y), expected) << x << ", " << y;
        }
    }
}

TEST(Interlaced, SurplusDataAfterPassSevenIsIgnored) {
    const pw::Image image = pw::RandomImage(13, 6, 16, 6, 23);
    Bytes raw = pw::ImageData(image, true,
                              [](std::uint32_t r) { return static_cast<std::uint8_t>(r % 5); });
    const ReadResult exact = ReadPng(pw::File(image, 1, pw::Compress(raw)));
    raw.insert(raw.end(), 1000, 0x42);
    const ReadResult surplus = ReadPng(pw::File(image, 1, pw::Compress(raw)));
    EXPECT_TRUE(surplus.guardsIntact);
    EXPECT_EQ(surplus.Pixels(), exact.Pixels());
}

TEST(Interlaced, OnePixelReportsOnePassRow) {
    const pw::Image image = pw::RandomImage(1, 1, 8, 0, 24);
    ProgressRecorder progress;
    ReadPng(pw::EncodeFile(image, true, 1));
    // Two bytes inflated (filter byte and pixel) over full rows of two bytes.
    EXPECT_EQ(progress.calls(), (std::vector<ProgressCall>{{0, 1, 0}, {0, 1, 1}, {0, 1, 1}}));
}

// A wrong check value comes with the last row of pass 7, on the same inflate
// call: that row was delivered in full and is kept, as the sequential decoder
// keeps its last row; so is its progress step (one per pass row).
TEST(Interlaced, WrongCheckValueKeepsTheLastRow) {
    for (const Pair& pair : kPairs) {
        SCOPED_TRACE(testing::Message()
                     << "type " << int{pair.colorType} << " depth " << int{pair.depth});
        const pw::Image image = pw::RandomImage(16, 16, pair.depth, pair.colorType, 25);
        const Bytes raw = pw::ImageData(
            image, true, [](std::uint32_t r) { return static_cast<std::uint8_t>(r % 5); });
        Bytes stream = pw::Compress(raw);
        const ReadResult good = ReadPng(pw::File(image, 1, stream));
        stream.back() ^= 0x55;
        ProgressRecorder progress;
        const ReadResult read = ReadPng(pw::File(image, 1, stream));
        EXPECT_EQ(read.pixelResult, 1);
        EXPECT_TRUE(read.guardsIntact);
        EXPECT_TRUE(read.Pixels() == good.Pixels());
        // Begin, 30 pass rows of a 16 x 16 image, end.
        ASSERT_EQ(progress.calls().size(), 32u);
        EXPECT_EQ(progress.calls().back(), (ProgressCall{0, 16, 16}));
    }
}

// One pixel of a pass row placed into a DIB row of 4 bytes: only that
// pixel's bits change, for every form of pixel.
struct PlaceCase {
    const char* name;
    std::uint8_t colorType, depth;
    std::uint32_t column;
    Bytes source, before, after;
};

class StorePassRowTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(StorePassRowTest, StoresOnlyThePixelsBits) {
    const PlaceCase& c = GetParam();
    const std::uint32_t channels = c.colorType == 2   ? 3
                                   : c.colorType == 4 ? 2
                                   : c.colorType == 6 ? 4
                                                      : 1;
    DecodeGeometry g{};
    g.width = c.column + 1;
    g.bitsPerPixel = channels * c.depth;
    g.is16Bit = c.depth == 16;
    g.keptChannels = channels >= 3 ? 3 : 1;
    Bytes line = c.before;
    line.insert(line.end(), {0xEE, 0xEE, 0xEE, 0xEE});
    // the last pixel of a pass row whose pixels lie every 8 columns from `column`
    StorePassRow(g, c.source.data(), c.column, 8, line.data());
    EXPECT_EQ(Bytes(line.begin(), line.begin() + 4), c.after);
    EXPECT_EQ(Bytes(line.begin() + 4, line.end()), Bytes(4, 0xEE));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StorePassRowTest,
    ::testing::Values(
        PlaceCase{"bit0", 0, 1, 0, {0x80}, {0, 0, 0, 0}, {0x80, 0, 0, 0}},
        PlaceCase{"bit8", 3, 1, 8, {0xFF}, {0x00, 0x7F, 0, 0}, {0x00, 0xFF, 0, 0}},
        PlaceCase{"bitCleared", 0, 1, 9, {0x7F}, {0xFF, 0xFF, 0, 0}, {0xFF, 0xBF, 0, 0}},
        PlaceCase{"twoBitHigh", 0, 2, 2, {0xFF}, {0xFF, 0x0F, 0, 0}, {0xFF, 0x3F, 0, 0}},
        PlaceCase{"fourBitLow", 3, 4, 3, {0xAF}, {0, 0xF0, 0, 0}, {0, 0xFA, 0, 0}},
        PlaceCase{"byte", 3, 8, 2, {0x34}, {0, 0, 0, 0}, {0, 0, 0x34, 0}},
        PlaceCase{"greyOfGreyAlpha", 4, 8, 1, {0x56, 0x78}, {0, 0, 0, 0}, {0, 0x56, 0, 0}},
        PlaceCase{"sixteenBitGrey", 0, 16, 3, {0x99, 0x11}, {0, 0, 0, 0}, {0, 0, 0, 0x99}},
        PlaceCase{"rgbToBgr", 2, 8, 0, {1, 2, 3}, {0, 0, 0, 9}, {3, 2, 1, 9}},
        PlaceCase{"rgba16ToBgr", 6, 16, 0, {1, 0, 2, 0, 3, 0, 4, 0}, {0, 0, 0, 9}, {3, 2, 1, 9}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace

// Non-interlaced decoding of streams made in the test: progress, short and
// damaged streams, surplus rows. The complete file's decode (checked against
// libpng by the PngSuite tests) is the reference for the rows of a partial one.
#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>

#include "progress_recorder.h"
#include "read_helpers.h"
#include "support/faulty_heap.h"
#include "support/png_writer.h"

namespace {

using namespace read_helpers;
namespace pw = png_writer;

// Filter-0 rows of `image`, stored uncompressed so that a cut at a known byte
// of the stream leaves a known number of rows.
Bytes RawRows(const pw::Image& image, std::uint32_t rows) {
    pw::Image part = image;
    part.height = rows;
    part.pixels.resize(pw::RowBytes(image.width, pw::BitsPerPixel(image)) * std::size_t{rows});
    return pw::ImageData(part, false, [](std::uint32_t) { return std::uint8_t{0}; });
}

// zlib's stored stream of one block: 2 header bytes and 5 block-header bytes
// before the data.
constexpr std::size_t kStoredPrefix = 7;

Bytes FileOf(const pw::Image& image, const Bytes& stream) { return pw::File(image, 0, stream); }

std::uint32_t Stride(const ReadResult& read) { return read.header.bytesPerLine; }

// Image row y (0 = top) of a read's block.
Bytes ImageRow(const ReadResult& read, std::uint32_t y) {
    const std::uint32_t height = static_cast<std::uint32_t>(read.header.height);
    const Bytes pixels = read.Pixels();
    const auto begin =
        pixels.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * Stride(read));
    return Bytes(begin, begin + Stride(read));
}

// The host's bytes of image row y, padding masked as ImageRow masks it.
Bytes HostRow(const ReadResult& read, std::uint32_t y, int seed) {
    const std::uint32_t height = static_cast<std::uint32_t>(read.header.height);
    const std::size_t start = std::size_t{height - 1 - y} * Stride(read);
    Bytes fill(read.block.size());
    for (std::size_t i = 0; i < fill.size(); ++i) fill[i] = FillByte(i, seed);
    ReadResult host = read;
    host.block = fill;
    const Bytes masked = host.Pixels();
    return Bytes(masked.begin() + static_cast<std::ptrdiff_t>(start),
                 masked.begin() + static_cast<std::ptrdiff_t>(start + Stride(read)));
}

struct Kind {
    const char* name;
    std::uint8_t depth, colorType;
};

// Every kind of image the finishing passes or the previous-row handling treat
// differently.
const Kind kKinds[] = {{"grey1", 1, 0},     {"palette2", 2, 3},   {"palette4", 4, 3},
                       {"grey8", 8, 0},     {"rgb8", 8, 2},       {"grey16", 16, 0},
                       {"rgb16", 16, 2},    {"greyAlpha8", 8, 4}, {"greyAlpha16", 16, 4},
                       {"rgbAlpha8", 8, 6}, {"rgbAlpha16", 16, 6}};

class BrokenStreams : public ::testing::TestWithParam<Kind> {};

// A stream that breaks off after three and a half rows: those rows are in
// place in their final DIB form (widened, blue-green-red), the top row first;
// the rows below keep the host's bytes.
TEST_P(BrokenStreams, KeepStoredRowsInTheirTrueColours) {
    const Kind& kind = GetParam();
    const pw::Image image = pw::RandomImage(9, 7, kind.depth, kind.colorType, 99);
    const Bytes stream = pw::Compress(RawRows(image, 7), 0);
    const ReadResult full = ReadPng(FileOf(image, stream));
    ASSERT_EQ(full.headerResult, 1);
    const std::uint32_t rowBytes = pw::RowBytes(9, pw::BitsPerPixel(image)) + 1;
    const Bytes cut(
        stream.begin(),
        stream.begin() + static_cast<std::ptrdiff_t>(kStoredPrefix + 3 * rowBytes + rowBytes / 2));
    ProgressRecorder progress;
    const ReadResult read = ReadPng(FileOf(image, cut));
    EXPECT_EQ(read.pixelResult, 1);  // what the decoder meets does not reach the host
    EXPECT_TRUE(read.guardsIntact);
    for (std::uint32_t y = 0; y < 3; ++y) EXPECT_EQ(ImageRow(read, y), ImageRow(full, y)) << y;
    for (std::uint32_t y = 3; y < 7; ++y) EXPECT_EQ(ImageRow(read, y), HostRow(read, y, 0)) << y;
    EXPECT_EQ(progress.calls(),
              (std::vector<ProgressCall>{{0, 6, 0}, {0, 6, 0}, {0, 6, 1}, {0, 6, 2}, {0, 6, 6}}));
}

// The stream ends (validly) two rows early: its rows are in place from the
// top down, finished, and the two rows it does not hold keep the host's bytes
// (its last row is not moved to the bottom of the image).
TEST_P(BrokenStreams, EarlyEndKeepsEveryRowInPlace) {
    const Kind& kind = GetParam();
    const pw::Image image = pw::RandomImage(9, 7, kind.depth, kind.colorType, 7);
    const ReadResult full = ReadPng(FileOf(image, pw::Compress(RawRows(image, 7))));
    ProgressRecorder progress;
    // Five rows' worth of data under a seven-row header.
    const ReadResult read = ReadPng(FileOf(image, pw::Compress(RawRows(image, 5))));
    EXPECT_TRUE(read.guardsIntact);
    for (std::uint32_t y = 0; y < 5; ++y) EXPECT_EQ(ImageRow(read, y), ImageRow(full, y)) << y;
    for (std::uint32_t y = 5; y < 7; ++y) EXPECT_EQ(ImageRow(read, y), HostRow(read, y, 0)) << y;
    EXPECT_EQ(progress.currents(), (std::vector<int>{0, 0, 1, 2, 3, 6}));
}

// More rows than the header says: nothing lands outside the block, and the
// image is the header's rows, finished. The last image row does not end the
// stream, so it has its step like every row before it.
TEST_P(BrokenStreams, SurplusRowsAreDropped) {
    const Kind& kind = GetParam();
    pw::Image tall = pw::RandomImage(9, 12, kind.depth, kind.colorType, 5);
    pw::Image image = tall;
    image.height = 7;
    image.pixels.resize(tall.pixels.size() / 12 * 7);
    const ReadResult exact = ReadPng(FileOf(image, pw::Compress(RawRows(image, 7))));
    ProgressRecorder progress;
    const ReadResult read = ReadPng(FileOf(image, pw::Compress(RawRows(tall, 12))));
    EXPECT_TRUE(read.guardsIntact);
    EXPECT_EQ(read.Pixels(), exact.Pixels());
    EXPECT_EQ(progress.currents(), (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 6, 6}));
}

// A wrong check value: every row arrives, so the image is whole and finished.
// The stream never reaches a good end, so the last row has its step too.
TEST_P(BrokenStreams, WrongCheckValueStillGivesTheWholeImage) {
    const Kind& kind = GetParam();
    const pw::Image image = pw::RandomImage(9, 7, kind.depth, kind.colorType, 3);
    Bytes stream = pw::Compress(RawRows(image, 7));
    const ReadResult good = ReadPng(FileOf(image, stream));
    stream.back() ^= 0x55;
    ProgressRecorder progress;
    const ReadResult read = ReadPng(FileOf(image, stream));
    EXPECT_TRUE(read.guardsIntact);
    EXPECT_EQ(read.Pixels(), good.Pixels());
    EXPECT_EQ(progress.currents(), (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 6, 6}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, BrokenStreams, ::testing::ValuesIn(kKinds),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(SequentialProgress, ReportsEveryRowButTheLast) {
    const pw::Image image = pw::RandomImage(5, 5, 8, 2, 1);
    ProgressRecorder progress;
    const ReadResult read = ReadPng(pw::EncodeFile(image, false, 1));
    EXPECT_EQ(read.pixelResult, 1);
    EXPECT_EQ(progress.calls(),
              (std::vector<ProgressCall>{
                  {0, 4, 0}, {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}}));
    // Ending the progress uninstalled the callback.
    progress.Clear();
    ReadPng(pw::EncodeFile(image, false, 1));
    EXPECT_TRUE(progress.calls().empty());
}

TEST(SequentialProgress, OneRowReportsStartAndEndOnly) {
    const pw::Image image = pw::RandomImage(5, 1, 8, 0, 1);
    ProgressRecorder progress;
    ReadPng(pw::EncodeFile(image, false, 1));
    EXPECT_EQ(progress.calls(), (std::vector<ProgressCall>{{0, 0, 0}, {0, 0, 0}}));
}

TEST(SequentialProgress, NoImageDataCallsNothingAndKeepsTheCallback) {
    const pw::Image image = pw::RandomImage(5, 3, 8, 0, 1);
    Bytes noIdat = pw::File(image, 0, {});
    ProgressRecorder progress;
    const ReadResult read = ReadPng(noIdat);
    EXPECT_EQ(read.pixelResult, 0);
    for (std::size_t i = 0; i < read.block.size(); ++i) ASSERT_EQ(read.block[i], FillByte(i, 0));
    EXPECT_TRUE(progress.calls().empty());
    ReadPng(pw::EncodeFile(image, false, 1));
    EXPECT_EQ(progress.calls().size(), 4u);
}

TEST(SequentialDecoding, CutBeforeTheFirstRowLeavesTopRowZero) {
    const pw::Image image = pw::RandomImage(9, 4, 8, 2, 1);
    const Bytes stream = pw::Compress(RawRows(image, 4), 0);
    const Bytes cut(stream.begin(), stream.begin() + kStoredPrefix + 5);
    const ReadResult read = ReadPng(FileOf(image, cut));
    EXPECT_EQ(ImageRow(read, 0), Bytes(Stride(read), 0));
    for (std::uint32_t y = 1; y < 4; ++y) EXPECT_EQ(ImageRow(read, y), HostRow(read, y, 0));
}

TEST(SequentialDecoding, UndefinedFilterTypeStoresRowAsInflated) {
    pw::Image image = pw::RandomImage(4, 2, 8, 0, 1);
    Bytes raw = RawRows(image, 2);
    raw[0] = 7;  // the first row's filter byte
    raw[5] = 2;  // the second row: Up, over the first row as stored
    const ReadResult read = ReadPng(FileOf(image, pw::Compress(raw)));
    const Bytes top = ImageRow(read, 0);
    const Bytes second = ImageRow(read, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(top[static_cast<std::size_t>(i)], raw[static_cast<std::size_t>(1 + i)]);
        EXPECT_EQ(second[static_cast<std::size_t>(i)],
                  static_cast<std::uint8_t>(raw[static_cast<std::size_t>(6 + i)] +
                                            raw[static_cast<std::size_t>(1 + i)]));
    }
}

TEST(SequentialDecoding, SplitIdatDecodesAsOne) {
    const pw::Image image = pw::RandomImage(17, 9, 16, 6, 2);
    const Bytes stream = pw::Compress(RawRows(image, 9));
    const ReadResult one = ReadPng(pw::File(image, 0, stream));
    const ReadResult split = ReadPng(pw::File(image, 0, stream, {}, 7));
    EXPECT_EQ(split.Pixels(), one.Pixels());
}

// A stream that ends, properly closed, inside a row still stores that row:
// what the stream delivered, and for each byte it did not deliver the byte a
// single row buffer reused from row to row held there, that of the row above,
// whose 16-bit samples had been reduced to their high bytes in place (the
// first half of the buffer then holding the high bytes of every sample, the
// second half as it was). Rows 0 to 2 are stored unfiltered; `above(x)` is
// the high (or only) byte of row 2's pixel x.
struct EndInsideRow {
    const char* name;
    std::uint8_t depth;
    std::uint8_t filter;          // of row 3
    std::uint32_t deliveredBytes;  // of row 3, its filter byte included
    // The DIB byte of row 3's pixel x, from the delivered byte d(x) (where
    // it was delivered) and the row above.
    std::uint8_t (*expected)(std::uint32_t x, const std::uint8_t* delivered,
                             const std::function<std::uint8_t(std::uint32_t)>& above);
};

class StreamEndsInsideARow : public ::testing::TestWithParam<EndInsideRow> {};

TEST_P(StreamEndsInsideARow, KeepsTheRowWithTheBytesOfTheRowAbove) {
    const EndInsideRow& c = GetParam();
    const pw::Image image = pw::RandomImage(8, 6, c.depth, 0, 31);
    const std::uint32_t rowBytes = pw::RowBytes(8, c.depth);
    const std::uint32_t sampleBytes = c.depth / 8;
    Bytes raw = RawRows(image, 4);
    raw[3 * (rowBytes + 1)] = c.filter;
    raw.resize(3 * (rowBytes + 1) + c.deliveredBytes);
    const Bytes file = FileOf(image, pw::Compress(raw));
    const ReadResult read = ReadPng(file);
    ASSERT_EQ(read.headerResult, 1);
    EXPECT_EQ(read.pixelResult, 1);
    const std::uint8_t* const row2 = image.pixels.data() + 2 * rowBytes;
    const std::uint8_t* const delivered = raw.data() + 3 * (rowBytes + 1) + 1;
    const auto above = [&](std::uint32_t x) { return row2[x * sampleBytes]; };
    const Bytes stored = ImageRow(read, 3);
    for (std::uint32_t x = 0; x < 8; ++x)
        EXPECT_EQ(stored[x], c.expected(x, delivered, above)) << "pixel " << x;
    for (std::uint32_t y = 0; y < 3; ++y) {
        const Bytes expectedRow = ImageRow(ReadPng(pw::EncodeFile(image, false, 1)), y);
        EXPECT_EQ(ImageRow(read, y), expectedRow) << "row " << y;
    }
    EXPECT_EQ(ImageRow(read, 4), HostRow(read, 4, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StreamEndsInsideARow,
    ::testing::Values(
        // Up: the delivered bytes added to the row above, the rest the row
        // above added to itself. Pixels 0 to 2 arrive.
        EndInsideRow{"grey8", 8, 2, 4,
                     [](std::uint32_t x, const std::uint8_t* d, const auto& above) {
                         const std::uint8_t filtered = x < 3 ? d[x] : above(x);
                         return static_cast<std::uint8_t>(filtered + above(x));
                     }},
        // None: pixel 0 and the high byte of pixel 1 arrive; bytes 4 and 6
        // (the high bytes of pixels 2 and 3) held the reduced bytes 8 and 12,
        // those of pixels 4 and 6; the second half held pixels 4 to 7.
        EndInsideRow{"grey16", 16, 0, 4,
                     [](std::uint32_t x, const std::uint8_t* d, const auto& above) {
                         if (x < 2) return d[2 * x];
                         return x < 4 ? above(2 * x) : above(x);
                     }}),
    [](const auto& param) { return std::string(param.param.name); });

// Every module allocation of a read failing in turn: nothing leaks, and the
// block is either untouched or fully decoded.
TEST(SequentialDecoding, FailedAllocationsLeaveBlockAndLeakNothing) {
    const pw::Image image = pw::RandomImage(9, 5, 16, 4, 2);
    const Bytes file = pw::EncodeFile(image, false, 4);
    const ReadResult good = ReadPng(file);
    const std::size_t liveBefore = test_heap::LiveBlocks();
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        ReadResult read;
        {
            test_heap::FailingScope failing(n);
            read = ReadPixels(file, static_cast<std::uint32_t>(good.block.size()));
        }
        EXPECT_EQ(test_heap::LiveBlocks(), liveBefore);
        EXPECT_TRUE(read.guardsIntact);
        bool untouched = true;
        for (std::size_t i = 0; i < read.block.size(); ++i)
            untouched = untouched && read.block[i] == FillByte(i, 0);
        read.header = good.header;
        read.headerResult = 1;
        EXPECT_TRUE(untouched || read.Pixels() == good.Pixels());
    }
}

}  // namespace

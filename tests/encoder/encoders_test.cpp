// The sequential and the interlaced encoder, and the one deflate call
// sequence: what goes into deflate, checked by inflating what comes out.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>

#include "decoder/unfilter.h"
#include "encoder/interlaced_encoder.h"
#include "encoder/row_source.h"
#include "encoder/sequential_encoder.h"
#include "encoder_fixtures.h"
#include "progress_recorder.h"
#include "stream_bytes.h"
#include "support/faulty_heap.h"

namespace {

using encoder_fixtures::Bytes;
using encoder_fixtures::Dib;
using encoder_fixtures::FillHeader;
using encoder_fixtures::Inflate;
using encoder_fixtures::RandomDib;

Dib DibOf(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel,
          const Bytes& bytes) {
    Dib dib;
    dib.width = width;
    dib.height = height;
    dib.bitsPerPixel = bitsPerPixel;
    dib.stride = (width * bitsPerPixel + 31) / 32 * 4;
    dib.bytes = bytes;
    return dib;
}

struct Encoded {
    ResultCode result;
    Bytes stream;
    Bytes data;  // inflated
};

Encoded Encode(const Dib& dib, bool interlaced, std::uint8_t filterType = 3, int level = 6) {
    IdatStream idat;
    idat.compressionLevel = level;
    IhdrChunk header;
    FillHeader(header, dib, filterType);
    Encoded encoded;
    encoded.result = interlaced ? EncodeInterlaced(idat, header, dib.bytes.data())
                                : EncodeSequential(idat, header, dib.bytes.data());
    if (encoded.result == ResultCode::Ok) {
        encoded.stream = StreamBytes(idat.data);
        encoded.data = Inflate(encoded.stream.data(), encoded.stream.size());
    }
    return encoded;
}

// --- Sequential: the worked rows ---

struct RowsCase {
    const char* name;
    std::uint32_t width, height, bitsPerPixel;
    Bytes dib;
    std::uint8_t filterType;
    Bytes expected;
};

class SequentialRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(SequentialRows, LayOutAndFilterAsWorked) {
    const RowsCase& c = GetParam();
    const Encoded encoded =
        Encode(DibOf(c.width, c.height, c.bitsPerPixel, c.dib), false, c.filterType);
    ASSERT_EQ(encoded.result, ResultCode::Ok);
    EXPECT_EQ(encoded.data, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Worked, SequentialRows,
    ::testing::Values(
        // Blue 10, green 20, red 30 at Normal quality: Average leaves the only pixel.
        RowsCase{"OnePixelTrueColour", 1, 1, 24, {10, 20, 30, 0}, 3, {3, 30, 20, 10}},
        RowsCase{
            "TwoPixelsSub", 2, 1, 24, {1, 2, 3, 4, 5, 6, 0xAA, 0xAA}, 1, {1, 3, 2, 1, 3, 3, 3}},
        RowsCase{
            "TwoPixelsAverage", 2, 1, 24, {1, 2, 3, 4, 5, 6, 0xAA, 0xAA}, 3, {3, 3, 2, 1, 5, 4, 4}},
        // An 8-bit palette image is filtered with distance 1.
        RowsCase{"PaletteSubDistanceOne", 3, 1, 8, {10, 20, 35, 0xAA}, 1, {1, 10, 10, 15}},
        // The first row of the data is the DIB's last row; the second row is
        // filtered against the first one's unfiltered bytes.
        RowsCase{"TopRowFirst", 1, 2, 8, {7, 0, 0, 0, 9, 0, 0, 0}, 2, {2, 9, 2, 254}},
        // 1-bit rows of 10 pixels: filter 0 and the DIB row's first two bytes,
        // at any quality.
        RowsCase{"OneBitNeverFiltered",
                 10,
                 2,
                 1,
                 {0x12, 0x34, 0xAA, 0xAA, 0x56, 0x78, 0xAA, 0xAA},
                 4,
                 {0, 0x56, 0x78, 0, 0x12, 0x34}},
        RowsCase{"FourBitNeverFiltered", 3, 1, 4, {0x12, 0x30, 0xAA, 0xAA}, 4, {0, 0x12, 0x30}},
        RowsCase{"TwoBitLaidOut", 5, 1, 2, {0x1B, 0xC0, 0xAA, 0xAA}, 1, {0, 0x1B, 0xC0}}),
    [](const auto& param) { return std::string(param.param.name); });

// Unfiltering the inflated rows with the decoder's own code gives back the
// DIB's pixels, for every kind, filter and a range of sizes.
TEST(EncodeSequential, RowsUnfilterToTheDibPixels) {
    for (std::uint32_t bits : {1u, 2u, 4u, 8u, 24u}) {
        for (std::uint8_t filter : {1, 2, 3, 4}) {
            for (std::uint32_t width : {1u, 2u, 3u, 7u, 9u, 31u}) {
                for (std::uint32_t height : {1u, 2u, 5u}) {
                    const Dib dib = RandomDib(width, height, bits, width * 131 + height, 0xAA);
                    const Encoded encoded = Encode(dib, false, filter);
                    ASSERT_EQ(encoded.result, ResultCode::Ok);
                    const std::size_t rowBytes = dib.PixelBytes();
                    ASSERT_EQ(encoded.data.size(), height * (rowBytes + 1));
                    Bytes previous(rowBytes, 0);
                    for (std::uint32_t r = 0; r < height; ++r) {
                        Bytes row(encoded.data.begin() + r * (rowBytes + 1) + 1,
                                  encoded.data.begin() + (r + 1) * (rowBytes + 1));
                        const std::uint8_t type = encoded.data[r * (rowBytes + 1)];
                        EXPECT_EQ(type, bits >= 8 ? filter : 0);
                        UnfilterRow(type, previous.data(), row.data(),
                                    static_cast<std::int32_t>(rowBytes), bits == 24 ? 3 : 1);
                        ASSERT_EQ(row, encoder_fixtures::PngRow(dib, r))
                            << bits << " bits, filter " << int(filter) << ", " << width << "x"
                            << height << ", row " << r;
                        previous = row;
                    }
                }
            }
        }
    }
}

// --- Interlaced ---

TEST(EncodeInterlaced, WorkedPassLayouts) {
    // 1 x 1 true colour: pass 1 only, red, green, blue.
    EXPECT_EQ(Encode(DibOf(1, 1, 24, {10, 20, 30, 0}), true).data, (Bytes{0, 30, 20, 10}));
    EXPECT_EQ(Encode(DibOf(1, 1, 24, {1, 2, 3, 0}), true).data, (Bytes{0, 3, 2, 1}));
    EXPECT_EQ(Encode(DibOf(1, 1, 8, {42, 0, 0, 0}), true).data, (Bytes{0, 42}));
    // 3 x 1: passes 1, 4 and 6 of one pixel each.
    EXPECT_EQ(Encode(DibOf(3, 1, 8, {5, 6, 7, 0}), true).data, (Bytes{0, 5, 0, 7, 0, 6}));

    // 4 x 4 at 8 bits: passes 2 and 3 are empty; 2, 0, 0, 2, 3, 6 and 10 bytes.
    Bytes bytes(16);
    for (std::uint32_t r = 0; r < 4; ++r)
        for (std::uint32_t c = 0; c < 4; ++c) bytes[(3 - r) * 4 + c] = std::uint8_t(r * 16 + c);
    const Bytes expected = {0, 0x00,                          // pass 1: (0, 0)
                            0, 0x02,                          // pass 4: (0, 2)
                            0, 0x20, 0x22,                    // pass 5: row 2, columns 0, 2
                            0, 0x01, 0x03, 0,    0x21, 0x23,  // pass 6: rows 0, 2
                            0, 0x10, 0x11, 0x12, 0x13,        // pass 7: rows 1 and 3 whole
                            0, 0x30, 0x31, 0x32, 0x33};
    EXPECT_EQ(Encode(DibOf(4, 4, 8, bytes), true).data, expected);

    // 6 x 1 at 4 bits: pass 6 holds 3 pixels in 2 bytes, the third in the
    // high nibble of the second.
    EXPECT_EQ(Encode(DibOf(6, 1, 4, {0x12, 0x34, 0x56, 0}), true).data,
              (Bytes{0, 0x10, 0, 0x50, 0, 0x30, 0, 0x24, 0x60}));
    // 8 x 1 at 1 bit: pass 6 holds 4 pixels in the 4 high bits of one byte.
    EXPECT_EQ(Encode(DibOf(8, 1, 1, {0x55, 0, 0, 0}), true).data,
              (Bytes{0, 0x00, 0, 0x00, 0, 0x00, 0, 0xF0}));
}

// Against Adam7 built pixel by pixel from its definition: every kind, every
// size from 1 x 1 to 17 x 17 (empty passes included), filter bytes all 0
// whatever the quality.
TEST(EncodeInterlaced, PassesMatchTheDefinitionForEverySize) {
    for (std::uint32_t bits : {1u, 4u, 8u, 24u}) {
        for (std::uint32_t width = 1; width <= 17; ++width) {
            for (std::uint32_t height = 1; height <= 17; ++height) {
                Dib dib = RandomDib(width, height, bits, width * 31 + height * 7 + bits, 0x5A);
                // Unused bits of whole rows are copied as the DIB has them.
                encoder_fixtures::ClearUnusedBits(&dib);
                const Encoded encoded = Encode(dib, true, 4);
                ASSERT_EQ(encoded.result, ResultCode::Ok);
                ASSERT_EQ(encoded.data, encoder_fixtures::ReferencePasses(dib))
                    << bits << " bits, " << width << "x" << height;
            }
        }
    }
}

TEST(ExtractPasses, RefusesOtherPixelSizesAndWritesNothing) {
    const Dib dib = RandomDib(8, 8, 8, 1);
    for (std::uint32_t bits : {0u, 2u, 3u, 16u, 32u}) {
        Bytes passes(512, 0xCD);
        EXPECT_EQ(ExtractPasses(passes.data(), dib.bytes.data(), 8, 8, 0, bits), 0) << bits;
        EXPECT_EQ(passes, Bytes(512, 0xCD));
    }
}

TEST(ExtractPasses, FilterByteIsWrittenOnlyByTheByteVariants) {
    const Dib dib8 = RandomDib(2, 2, 8, 3);
    Bytes passes(16, 0);
    ASSERT_EQ(ExtractPasses(passes.data(), dib8.bytes.data(), 2, 2, 7, 8), 1);
    EXPECT_EQ(passes[0], 7);  // pass 1
    const Dib dib1 = RandomDib(2, 2, 1, 3);
    std::fill(passes.begin(), passes.end(), 0);
    ASSERT_EQ(ExtractPasses(passes.data(), dib1.bytes.data(), 2, 2, 7, 1), 1);
    EXPECT_EQ(passes[0], 0);
}

// A 2-bit palette image cannot be interlaced: Failed after progress 16, the
// chunk left without data; sequentially it is encoded.
TEST(EncodeInterlaced, TwoBitImageFailsAfterTheBufferIsAllocated) {
    const Dib dib = RandomDib(5, 3, 2, 9);
    const std::size_t live = test_heap::LiveBlocks();
    {
        ProgressRecorder recorder;
        IdatStream idat;
        idat.compressionLevel = 6;
        IhdrChunk header;
        FillHeader(header, dib);
        EXPECT_EQ(EncodeInterlaced(idat, header, dib.bytes.data()), ResultCode::Failed);
        EXPECT_EQ(recorder.currents(), (std::vector<int>{16}));
        EXPECT_EQ(idat.data.Capacity(), 0u);
    }
    EXPECT_EQ(test_heap::LiveBlocks(), live);
    EXPECT_EQ(Encode(dib, false).result, ResultCode::Ok);
}

// --- Progress and allocation failures ---

struct AllocationCase {
    const char* name;
    bool interlaced;
    std::uint32_t bitsPerPixel;
    int failingAllocation;  // 0: the strip buffer; 1: the output's first block
    ResultCode result;
    std::vector<int> progress;
};

class EncoderAllocation : public ::testing::TestWithParam<AllocationCase> {};

TEST_P(EncoderAllocation, FailsCleanlyWithTheRightProgress) {
    const AllocationCase& c = GetParam();
    const Dib dib = RandomDib(9, 4, c.bitsPerPixel, 5);
    const std::size_t live = test_heap::LiveBlocks();
    {
        ProgressRecorder recorder;
        IdatStream idat;
        idat.compressionLevel = 6;
        IhdrChunk header;
        FillHeader(header, dib, 4);
        ResultCode result;
        {
            test_heap::FailingScope failing(c.failingAllocation);
            result = c.interlaced ? EncodeInterlaced(idat, header, dib.bytes.data())
                                  : EncodeSequential(idat, header, dib.bytes.data());
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(recorder.currents(), c.progress);
        if (c.result == ResultCode::CompressError) {
            // The output buffer was the one refused: nothing compressed.
            EXPECT_EQ(idat.data.Size(), 0u);
            EXPECT_EQ(idat.data.Capacity(), 0u);
        }
    }
    EXPECT_EQ(test_heap::LiveBlocks(), live);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncoderAllocation,
    ::testing::Values(
        AllocationCase{"SequentialStripBuffer", false, 24, 0, ResultCode::OutOfMemory, {}},
        // Rows are filtered straight from the DIB, with no copy of the image:
        // the second allocation is the output's first block, filtered rows or
        // not.
        AllocationCase{
            "SequentialOutputBuffer", false, 4, 1, ResultCode::CompressError, {16, 48, 96}},
        AllocationCase{"SequentialFilteredOutputBuffer",
                       false,
                       24,
                       1,
                       ResultCode::CompressError,
                       {16, 48, 96}},
        AllocationCase{"InterlacedStripBuffer", true, 8, 0, ResultCode::OutOfMemory, {}},
        AllocationCase{
            "InterlacedOutputBuffer", true, 8, 1, ResultCode::CompressError, {16, 48, 96}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(EncodeSequential, ReportsSixteenFortyEightNinetySix) {
    for (bool interlaced : {false, true}) {
        ProgressRecorder recorder;
        ASSERT_EQ(Encode(RandomDib(3, 3, 24, 1), interlaced).result, ResultCode::Ok);
        EXPECT_EQ(recorder.currents(), (std::vector<int>{16, 48, 96}));
    }
}

// --- CompressRows over data laid out at once ---

ResultCode CompressImageData(IdatStream& idat, const std::uint8_t* input, std::uint32_t size) {
    WholeBuffer whole(input, size);
    return CompressRows(idat, whole, size);
}

// The zlib header's FLEVEL bits: 0 for level 1, 2 for the default 6, 3 for 9.
TEST(CompressImageData, LevelShowsInTheZlibHeader) {
    const struct { int level, flevel; } cases[] = {{1, 0}, {6, 2}, {9, 3}};
    const Dib dib = RandomDib(20, 20, 24, 4);
    for (const auto& c : cases) {
        for (bool interlaced : {false, true}) {
            const Encoded encoded = Encode(dib, interlaced, 4, c.level);
            ASSERT_EQ(encoded.result, ResultCode::Ok);
            ASSERT_GE(encoded.stream.size(), 2u);
            EXPECT_EQ(encoded.stream[0], 0x78);  // deflate, 32 KB window
            EXPECT_EQ(encoded.stream[1] >> 6, c.flevel) << "level " << c.level;
            EXPECT_EQ((encoded.stream[0] * 256 + encoded.stream[1]) % 31, 0);
            EXPECT_FALSE(encoded.data.empty());
        }
    }
}

TEST(CompressImageData, FailuresAreCompressErrors) {
    Bytes input(1000);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = std::uint8_t(i * 7919 % 251);
    {
        IdatStream idat;
        idat.compressionLevel = 10;  // no level of zlib's
        idat.data.Reset(2000);
        EXPECT_EQ(CompressImageData(idat, input.data(), 1000), ResultCode::CompressError);
        EXPECT_EQ(idat.data.Size(), 0u);
    }
    {
        IdatStream idat;
        idat.compressionLevel = 6;
        // Too little room: deflate cannot finish, and the buffer is given back.
        idat.data.Reset(10);
        EXPECT_EQ(CompressImageData(idat, input.data(), 1000), ResultCode::CompressError);
        EXPECT_EQ(idat.data.Size(), 0u);
    }
    {
        IdatStream idat;
        idat.compressionLevel = 6;
        idat.data.Reset(2000);
        EXPECT_EQ(CompressImageData(idat, input.data(), 1000), ResultCode::Ok);
        const Bytes stream = StreamBytes(idat.data);
        EXPECT_EQ(Inflate(stream.data(), stream.size()), input);
    }
}

// Incompressible data still fits the output room of one part in a thousand
// and 12 bytes, at every level and from the smallest sizes on.
TEST(CompressImageData, RandomDataFitsTheOutputRoom) {
    for (int level : {1, 6, 9}) {
        for (std::uint32_t width : {1u, 2u, 5u, 60u, 300u}) {
            const Dib dib = RandomDib(width, width / 2 + 1, 24, width + level);
            const Encoded encoded = Encode(dib, false, 4, level);
            EXPECT_EQ(encoded.result, ResultCode::Ok) << "level " << level << " width " << width;
        }
    }
}

}  // namespace

// Deflating a strip at a time gives the stream of one deflate over the whole
// image data: the encoders against the layout they used to build in full (the
// rows laid out, filtered against a reference copy of the image, or the
// passes extracted into one buffer) compressed in one call, on images that
// span many strips, with rows longer than a strip, and pieces cut anywhere.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <random>

#include "encoder/encode_geometry.h"
#include "encoder/filter_row.h"
#include "encoder/interlaced_encoder.h"
#include "encoder/row_source.h"
#include "encoder/sequential_encoder.h"
#include "encoder_fixtures.h"
#include "stream_bytes.h"
#include "support/faulty_heap.h"

namespace {

using encoder_fixtures::Bytes;
using encoder_fixtures::Dib;
using encoder_fixtures::FillHeader;

// Gradients with repeats and a little noise, so that deflate's matches reach
// back across the edges of strips.
Dib SmoothDib(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel,
              std::uint32_t seed) {
    Dib dib = encoder_fixtures::RandomDib(width, height, bitsPerPixel, seed, 0x5A);
    std::mt19937 random(seed);
    const std::uint32_t pixelBytes = dib.PixelBytes();
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < pixelBytes; ++x) {
            std::uint32_t value = (x / 7) * 11 + (y % 53) * 5;
            if (random() % 23 == 0) value = random();
            dib.bytes[std::size_t{y} * dib.stride + x] = static_cast<std::uint8_t>(value);
        }
    return dib;
}

// The image data as the sequential encoder built it in one buffer: every row
// laid out, then filtered against an unfiltered copy of the whole image.
Bytes WholeSequentialData(const Dib& dib, std::uint8_t filterType) {
    const std::size_t rowBytes = dib.PixelBytes();
    const std::size_t pitch = rowBytes + 1;
    const std::uint8_t rowFilter = dib.bitsPerPixel >= 8 ? filterType : 0;
    Bytes rows(pitch * dib.height);
    for (std::uint32_t r = 0; r < dib.height; ++r) {
        rows[r * pitch] = rowFilter;
        const Bytes row = encoder_fixtures::PngRow(dib, r);
        std::memcpy(&rows[r * pitch + 1], row.data(), rowBytes);
    }
    if (rowFilter == 0) return rows;
    Bytes reference(pitch, 0);
    reference.insert(reference.end(), rows.begin() + 1, rows.end());
    for (std::uint32_t r = 0; r < dib.height; ++r)
        FilterRow(rowFilter, &reference[r * pitch], &rows[r * pitch + 1],
                  static_cast<std::int32_t>(rowBytes), dib.bitsPerPixel == 24 ? 3 : 1);
    return rows;
}

Bytes WholeInterlacedData(const Dib& dib) {
    IhdrChunk header;
    FillHeader(header, dib, 0);
    EncodeGeometry g;
    EXPECT_EQ(InterlacedGeometry(header, &g), ResultCode::Ok);
    Bytes passes(g.dataSize, 0);
    EXPECT_EQ(
        ExtractPasses(passes.data(), dib.bytes.data(), dib.width, dib.height, 0, dib.bitsPerPixel),
        1);
    return passes;
}

// zlib's own one-call compression at `level`, with its default window and
// memory level, into room it sizes itself.
Bytes OneDeflate(const Bytes& data, int level) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes output(size);
    EXPECT_EQ(compress2(output.data(), &size, data.data(), static_cast<uLong>(data.size()), level),
              Z_OK);
    output.resize(size);
    return output;
}

Bytes Encoded(const Dib& dib, bool interlaced, std::uint8_t filterType, int level) {
    IdatStream idat;
    idat.compressionLevel = level;
    IhdrChunk header;
    FillHeader(header, dib, filterType);
    const ResultCode result = interlaced ? EncodeInterlaced(idat, header, dib.bytes.data())
                                         : EncodeSequential(idat, header, dib.bytes.data());
    EXPECT_EQ(result, ResultCode::Ok);
    return StreamBytes(idat.data);
}

struct StripCase {
    const char* name;
    std::uint32_t width, height, bitsPerPixel;
};

class StripsGiveTheWholeStream : public ::testing::TestWithParam<StripCase> {};

// Every filter the save chooses (Paeth, Sub, Average at levels 9, 1, 6), and
// Up and None as well, since the encoder takes any type.
TEST_P(StripsGiveTheWholeStream, Sequential) {
    const StripCase& c = GetParam();
    const Dib dib = SmoothDib(c.width, c.height, c.bitsPerPixel, c.width + c.height);
    const struct {
        std::uint8_t filter;
        int level;
    } settings[] = {{4, 9}, {1, 1}, {3, 6}, {2, 6}, {0, 1}};
    for (const auto& s : settings)
        EXPECT_EQ(Encoded(dib, false, s.filter, s.level),
                  OneDeflate(WholeSequentialData(dib, s.filter), s.level))
            << "filter " << int(s.filter) << ", level " << s.level;
}

TEST_P(StripsGiveTheWholeStream, Interlaced) {
    const StripCase& c = GetParam();
    if (c.bitsPerPixel == 2) GTEST_SKIP() << "2-bit images are not interlaced";
    const Dib dib = SmoothDib(c.width, c.height, c.bitsPerPixel, c.width * 3 + c.height);
    for (int level : {1, 6, 9})
        EXPECT_EQ(Encoded(dib, true, 4, level), OneDeflate(WholeInterlacedData(dib), level))
            << "level " << level;
}

INSTANTIATE_TEST_SUITE_P(Sizes, StripsGiveTheWholeStream,
                         ::testing::Values(StripCase{"TrueColourManyStrips", 613, 190, 24},
                                           StripCase{"TrueColourRowsLongerThanAStrip", 45000, 3,
                                                     24},
                                           StripCase{"TrueColourTallNarrow", 3, 9001, 24},
                                           StripCase{"PaletteEightBits", 1499, 211, 8},
                                           StripCase{"PaletteFourBits", 2999, 97, 4},
                                           StripCase{"PaletteTwoBits", 4001, 67, 2},
                                           StripCase{"PaletteOneBit", 8191, 140, 1},
                                           StripCase{"OneBitOnePixelWide", 1, 20000, 1}),
                         [](const auto& param) { return std::string(param.param.name); });

// A source that cuts the data at the given sizes, whole rows or not.
class CutSource : public RowSource {
public:
    CutSource(const Bytes& data, std::vector<std::uint32_t> cuts)
        : data_(data), cuts_(std::move(cuts)) {}
    const std::uint8_t* Next(std::uint32_t* bytes) override {
        const std::uint32_t left = static_cast<std::uint32_t>(data_.size()) - at_;
        std::uint32_t size = piece_ < cuts_.size() ? cuts_[piece_++] : left;
        if (size > left) size = left;
        const std::uint8_t* start = data_.data() + at_;
        at_ += size;
        *bytes = size;
        return start;
    }
    void Restart(std::int32_t) override { piece_ = at_ = 0; }

private:
    const Bytes& data_;
    std::vector<std::uint32_t> cuts_;
    std::size_t piece_ = 0;
    std::uint32_t at_ = 0;
};

TEST(CompressRows, PiecesCutAnywhereGiveTheSameStream) {
    const Dib dib = SmoothDib(700, 120, 24, 7);
    const Bytes data = WholeSequentialData(dib, 4);
    const std::vector<std::vector<std::uint32_t>> cuttings = {
        {1}, {1, 1, 1, 5}, {261, 262, 263}, {32767, 32768, 32769}, {100000, 3, 65536}};
    for (int level : {1, 6, 9}) {
        const Bytes whole = OneDeflate(data, level);
        for (const auto& cuts : cuttings) {
            CutSource source(data, cuts);
            IdatStream idat;
            idat.compressionLevel = level;
            idat.data.Reset(static_cast<std::uint32_t>(whole.size() + 64));
            ASSERT_EQ(CompressRows(idat, source, static_cast<std::uint32_t>(data.size())),
                      ResultCode::Ok);
            EXPECT_EQ(StreamBytes(idat.data), whole)
                << "level " << level << ", first cut " << cuts[0];
        }
    }
}

// A limit that the stream runs into, or a source that ends before the data
// does: CompressError, and the buffer is given back empty.
TEST(CompressRows, RoomOrRowsRunningOutAreCompressErrors) {
    const Dib dib = SmoothDib(300, 300, 24, 8);
    const Bytes data = WholeSequentialData(dib, 1);
    const Bytes whole = OneDeflate(data, 6);
    for (std::size_t room : {std::size_t{10}, whole.size() / 2, whole.size() - 1}) {
        CutSource source(data, {4096, 4096, 4096});
        IdatStream idat;
        idat.compressionLevel = 6;
        idat.data.Reset(static_cast<std::uint32_t>(room));
        EXPECT_EQ(CompressRows(idat, source, static_cast<std::uint32_t>(data.size())),
                  ResultCode::CompressError)
            << room;
        EXPECT_EQ(idat.data.Size(), 0u);
        EXPECT_EQ(idat.data.Capacity(), 0u);
    }
    const Bytes shorter(data.begin(), data.begin() + 5000);
    CutSource source(shorter, {4000});
    IdatStream idat;
    idat.compressionLevel = 6;
    EXPECT_EQ(CompressRows(idat, source, static_cast<std::uint32_t>(data.size())),
              ResultCode::CompressError);
    EXPECT_EQ(idat.data.Size(), 0u);
}

// Noise does not compress: its stream outgrows the largest block, so the
// output buffer grows many times, at whatever byte deflate's output reaches
// the end of a block. The stream is zlib's own, at most a block's room is left
// unused, and a growth refused at any block fails the encode with every block
// given back.
TEST(CompressRows, OutputGrowsBlockByBlockAsDeflateFillsIt) {
    const Dib dib = encoder_fixtures::RandomDib(700, 640, 24, 21);
    const Bytes whole = OneDeflate(WholeSequentialData(dib, 1), 1);
    IhdrChunk header;
    FillHeader(header, dib, 1);
    std::uint32_t blocks = 0;
    {
        IdatStream idat;
        idat.compressionLevel = 1;
        ASSERT_EQ(EncodeSequential(idat, header, dib.bytes.data()), ResultCode::Ok);
        EXPECT_EQ(StreamBytes(idat.data), whole);
        EXPECT_GT(idat.data.Size(), GrowingBuffer::kLargestBlock);
        EXPECT_LT(idat.data.Capacity() - idat.data.Size(), GrowingBuffer::kLargestBlock);
        blocks = idat.data.Blocks();
    }
    const std::size_t live = test_heap::LiveBlocks();
    // The module's own allocations: the strip first, then the blocks.
    for (std::uint32_t n = 1; n <= blocks; ++n) {
        SCOPED_TRACE("block " + std::to_string(n - 1));
        IdatStream idat;
        idat.compressionLevel = 1;
        {
            test_heap::FailingScope failing(static_cast<int>(n));
            EXPECT_EQ(EncodeSequential(idat, header, dib.bytes.data()), ResultCode::CompressError);
        }
        EXPECT_EQ(idat.data.Capacity(), 0u);
        EXPECT_EQ(test_heap::LiveBlocks(), live);
    }
}

}  // namespace

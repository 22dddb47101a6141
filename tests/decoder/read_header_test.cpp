// fioReadHeader and fioReadPalette over small files made in the test.
#include <gtest/gtest.h>

#include "read_helpers.h"
#include "support/png_writer.h"
#include "support/temp_file.h"

namespace {

using namespace read_helpers;
namespace pw = png_writer;

// A file of the given header whose image data is a real stream of one small
// image; the header tests look only at what fioReadHeader makes of the header.
Bytes FileWithHeader(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                     std::uint8_t colorType, const Bytes& beforeIdat = {}) {
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const Bytes parts[] = {pw::Chunk("IHDR", pw::IhdrData(width, height, depth, colorType, 0)),
                           beforeIdat, pw::Chunk("IDAT", pw::Compress(Bytes(200, 0))),
                           pw::Chunk("IEND", {})};
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Phys(std::uint32_t x, std::uint32_t y, std::uint8_t unit) {
    Bytes data = pw::BigEndian(x);
    const Bytes yBytes = pw::BigEndian(y);
    data.insert(data.end(), yBytes.begin(), yBytes.end());
    data.push_back(unit);
    return pw::Chunk("pHYs", data);
}

Bytes Plte(const std::vector<host::Rgb>& colours) {
    Bytes data;
    for (const host::Rgb& c : colours) data.insert(data.end(), {c.red, c.green, c.blue});
    return pw::Chunk("PLTE", data);
}

// The grey ramp of a grey file without PLTE: `entries` entries, the file's
// `levels` grey levels spread from black to white, white above them.
std::vector<host::Rgb> Ramp(int entries, int levels) {
    std::vector<host::Rgb> ramp;
    for (int i = 0; i < entries; ++i) {
        const auto grey = static_cast<std::uint8_t>(i >= levels - 1 ? 255 : i * 255 / (levels - 1));
        ramp.push_back({grey, grey, grey});
    }
    return ramp;
}

struct AcceptedCase {
    std::uint8_t colorType, depth;
    std::int16_t bitsPerPixel;
    int rampEntries;  // the palette of a file without PLTE; 0 for none
    int greyLevels;   // the grey levels the file's samples hold
};

class AcceptedPairs : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedPairs, MapToTheirDibForm) {
    const AcceptedCase& c = GetParam();
    const std::uint32_t width = 13;  // not a multiple of any pixel grouping
    const ReadResult read = ReadPng(FileWithHeader(width, 3, c.depth, c.colorType));
    ASSERT_EQ(read.headerResult, 1);
    EXPECT_EQ(read.header.format, 1);
    EXPECT_EQ(read.header.width, 13);
    EXPECT_EQ(read.header.height, 3);
    EXPECT_EQ(read.header.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(read.header.bytesPerLine,
              (width * static_cast<std::uint32_t>(c.bitsPerPixel) + 31) / 32 * 4);
    EXPECT_EQ(read.header.xResolution, 0);
    EXPECT_EQ(read.header.yResolution, 0);
    EXPECT_EQ(read.palette, Ramp(c.rampEntries, c.greyLevels));
    // Without the palette flag no palette is made, grey or not.
    ReadOptions noPalette;
    noPalette.wantPalette = false;
    const ReadResult plain = ReadPng(FileWithHeader(width, 3, c.depth, c.colorType), noPalette);
    EXPECT_FALSE(plain.header.palette);  // a handle type on Windows
}

void PrintTo(const AcceptedCase& c, std::ostream* out) {
    *out << "type " << int{c.colorType} << " depth " << int{c.depth};
}

std::string AcceptedPairName(const ::testing::TestParamInfo<AcceptedCase>& info) {
    return "type" + std::to_string(info.param.colorType) + "depth" +
           std::to_string(info.param.depth);
}
INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedPairs,
    ::testing::Values(AcceptedCase{0, 1, 1, 2, 2}, AcceptedCase{0, 2, 4, 16, 4},
                      AcceptedCase{0, 4, 4, 16, 16}, AcceptedCase{0, 8, 8, 256, 256},
                      AcceptedCase{0, 16, 8, 256, 256}, AcceptedCase{2, 8, 24, 0, 0},
                      AcceptedCase{2, 16, 24, 0, 0}, AcceptedCase{3, 1, 1, 0, 0},
                      AcceptedCase{3, 2, 4, 0, 0}, AcceptedCase{3, 4, 4, 0, 0},
                      AcceptedCase{3, 8, 8, 0, 0}, AcceptedCase{4, 8, 8, 256, 256},
                      AcceptedCase{4, 16, 8, 256, 256}, AcceptedCase{6, 8, 24, 0, 0},
                      AcceptedCase{6, 16, 24, 0, 0}),
    AcceptedPairName);

// The file's black and white stay black and white at every depth: a ramp
// stepping by 256 / entries would show 1-bit white as 128, 4-bit white as 240
// and the four 2-bit levels as 0, 16, 32, 48.
TEST(GreyRamp, SpansBlackToWhiteAtEveryDepth) {
    const ReadResult one = ReadPng(FileWithHeader(5, 1, 1, 0));
    EXPECT_EQ(one.palette, (std::vector<host::Rgb>{{0, 0, 0}, {255, 255, 255}}));
    const ReadResult two = ReadPng(FileWithHeader(5, 1, 2, 0));
    ASSERT_EQ(two.palette.size(), 16u);
    EXPECT_EQ(std::vector<host::Rgb>(two.palette.begin(), two.palette.begin() + 4),
              (std::vector<host::Rgb>{{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}}));
    const ReadResult four = ReadPng(FileWithHeader(5, 1, 4, 0));
    ASSERT_EQ(four.palette.size(), 16u);
    EXPECT_EQ(four.palette[1], (host::Rgb{17, 17, 17}));
    EXPECT_EQ(four.palette[15], (host::Rgb{255, 255, 255}));
    const ReadResult full = ReadPng(FileWithHeader(5, 1, 8, 4));
    ASSERT_EQ(full.palette.size(), 256u);
    EXPECT_EQ(full.palette[128], (host::Rgb{128, 128, 128}));
    EXPECT_EQ(full.palette[255], (host::Rgb{255, 255, 255}));
}

// Headers the module refuses: result 0, the host's record untouched, and
// fioReadDIBImg decodes nothing from them into any block.
struct RefusedCase {
    const char* name;
    std::uint32_t width, height;
    std::uint8_t depth, colorType;
};

class RefusedHeaders : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedHeaders, LeaveRecordAndBlockAlone) {
    const RefusedCase& c = GetParam();
    const Bytes file =
        FileWithHeader(c.width, c.height, c.depth, c.colorType, Plte({{1, 2, 3}, {4, 5, 6}}));
    ReadOptions options;
    options.forceBlockBytes = true;
    options.blockBytes = 256;
    const ReadResult read = ReadPng(file, options);
    EXPECT_EQ(read.headerResult, 0);
    EXPECT_TRUE(SameBytes(read.header, UntouchedHeader()));
    EXPECT_EQ(read.pixelResult, 1);  // IDAT found and gathered; decoding refused
    EXPECT_TRUE(read.guardsIntact);
    for (std::size_t i = 0; i < read.block.size(); ++i)
        ASSERT_EQ(read.block[i], FillByte(i, 0)) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedHeaders,
    ::testing::Values(RefusedCase{"colorType1", 4, 4, 8, 1}, RefusedCase{"colorType5", 4, 4, 8, 5},
                      RefusedCase{"colorType7", 4, 4, 8, 7},
                      RefusedCase{"colorType255", 4, 4, 8, 255}, RefusedCase{"grey3", 4, 4, 3, 0},
                      RefusedCase{"grey32", 4, 4, 32, 0}, RefusedCase{"palette16", 4, 4, 16, 3},
                      RefusedCase{"rgb4", 4, 4, 4, 2}, RefusedCase{"rgb1", 4, 4, 1, 2},
                      RefusedCase{"greyAlpha4", 4, 4, 4, 4}, RefusedCase{"rgbAlpha2", 4, 4, 2, 6},
                      RefusedCase{"zeroWidth", 0, 4, 8, 0}, RefusedCase{"zeroHeight", 4, 0, 8, 0},
                      RefusedCase{"zeroDepth", 4, 4, 0, 0},
                      RefusedCase{"width32768", 32768, 1, 8, 0},
                      RefusedCase{"height32768", 1, 32768, 8, 0},
                      RefusedCase{"widthAbove2To31", 0x80000001u, 1, 1, 0},
                      RefusedCase{"heightAbove2To31", 1, 0x80000001u, 1, 0},
                      // 24 x 21845 bits round up to 65540 bytes per row.
                      RefusedCase{"rowAbove65535", 21845, 1, 8, 2}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SizeLimits, LargestDescribableImagesAreAccepted) {
    const ReadResult wide = ReadPng(FileWithHeader(32767, 1, 8, 0));
    EXPECT_EQ(wide.headerResult, 1);
    EXPECT_EQ(wide.header.width, 32767);
    EXPECT_EQ(wide.header.bytesPerLine, 32768);
    EXPECT_TRUE(wide.guardsIntact);
    const ReadResult rgb = ReadPng(FileWithHeader(21844, 1, 16, 6));
    EXPECT_EQ(rgb.headerResult, 1);
    EXPECT_EQ(rgb.header.bytesPerLine, 65532);
    EXPECT_TRUE(rgb.guardsIntact);
    ReadOptions options;
    options.wantPalette = false;
    const ReadResult tall = ReadPng(FileWithHeader(1, 32767, 1, 0), options);
    EXPECT_EQ(tall.headerResult, 1);
    EXPECT_EQ(tall.header.height, 32767);
    EXPECT_TRUE(tall.guardsIntact);
}

struct PhysCase {
    std::uint32_t x, y;
    std::uint8_t unit;
    std::int16_t dpiX, dpiY;
};

class PhysConversions : public ::testing::TestWithParam<PhysCase> {};

TEST_P(PhysConversions, BecomeDotsPerInch) {
    const PhysCase& c = GetParam();
    const ReadResult read = ReadPng(FileWithHeader(4, 4, 8, 2, Phys(c.x, c.y, c.unit)));
    ASSERT_EQ(read.headerResult, 1);
    EXPECT_EQ(read.header.xResolution, c.dpiX);
    EXPECT_EQ(read.header.yResolution, c.dpiY);
}

std::string PhysName(const ::testing::TestParamInfo<PhysCase>& info) {
    return std::to_string(info.param.x) + "x" + std::to_string(info.param.y) + "unit" +
           std::to_string(info.param.unit);
}
INSTANTIATE_TEST_SUITE_P(
    Table, PhysConversions,
    ::testing::Values(PhysCase{2835, 2835, 1, 72, 72}, PhysCase{3779, 3780, 1, 96, 96},
                      PhysCase{11811, 2835, 1, 300, 72}, PhysCase{19, 20, 1, 0, 1},
                      PhysCase{5906, 9843, 1, 150, 250}, PhysCase{1968, 29527, 1, 50, 750},
                      PhysCase{0, 0, 1, 0, 0},
                      PhysCase{2835, 2835, 0, 0, 0},   // unit unknown: no resolution
                      PhysCase{2835, 3779, 2, 72, 96},  // any other unit counts as the metre
                      // Beyond what the record's signed 16 bits hold (1290057
                      // pixels per metre round to 32768 dpi), or beyond PNG's
                      // range: not given, never a wrapped or negative value.
                      PhysCase{1290056, 1290057, 1, 32767, 0},
                      PhysCase{0x80000000u, 0xFFFFFFFFu, 1, 0, 0}),
    PhysName);

TEST(PhysConversions, NoPhysChunkAndDamagedSignatureGiveZero) {
    const ReadResult none = ReadPng(FileWithHeader(4, 4, 8, 2));
    EXPECT_EQ(none.header.xResolution, 0);
    Bytes damaged = FileWithHeader(4, 4, 8, 3, Phys(2835, 2835, 1));
    damaged[1] = 'X';
    const ReadResult read = ReadPng(damaged);
    EXPECT_EQ(read.headerResult, 1);  // IHDR is read at offset 8 all the same
    EXPECT_EQ(read.header.xResolution, 0);
    EXPECT_TRUE(read.palette.empty());
    EXPECT_EQ(read.pixelResult, 0);  // the chunk search cannot walk the file
}

struct PlteCase {
    const char* name;
    std::uint8_t colorType, depth;
    bool withPlte;
    std::vector<host::Rgb> expected;
};

class PaletteChoice : public ::testing::TestWithParam<PlteCase> {};

const std::vector<host::Rgb> kColours = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};

TEST_P(PaletteChoice, TakesPlteWhateverTheColourType) {
    const PlteCase& c = GetParam();
    const ReadResult read =
        ReadPng(FileWithHeader(4, 4, c.depth, c.colorType, c.withPlte ? Plte(kColours) : Bytes{}));
    ASSERT_EQ(read.headerResult, 1);
    EXPECT_EQ(read.palette, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PaletteChoice,
                         ::testing::Values(PlteCase{"rgbWithPlte", 2, 8, true, kColours},
                                           PlteCase{"rgbWithoutPlte", 2, 8, false, {}},
                                           PlteCase{"rgbAlphaWithPlte", 6, 16, true, kColours},
                                           PlteCase{"greyWithPlte", 0, 8, true, kColours},
                                           PlteCase{"greyAlphaWithoutPlte", 4, 8, false, Ramp(256, 256)},
                                           PlteCase{"paletteImage", 3, 2, true, kColours}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ReadPalette, ReturnsPlteOrNothing) {
    const ReadResult withPlte = ReadPng(FileWithHeader(4, 4, 8, 3, Plte(kColours)));
    EXPECT_EQ(withPlte.palette, kColours);
    const ReadResult withoutPlte = ReadPng(FileWithHeader(4, 4, 8, 3));
    EXPECT_TRUE(withoutPlte.palette.empty());
}

// A PLTE chunk of 0 to 2 bytes holds no whole colour: it is no palette. A
// palette image then gets none, and a grey image keeps its grey ramp.
TEST(ReadPalette, PlteWithoutAWholeEntryIsNoPalette) {
    for (std::size_t bytes = 0; bytes < 3; ++bytes) {
        SCOPED_TRACE(bytes);
        const Bytes plte = pw::Chunk("PLTE", Bytes(bytes, 0x77));
        const ReadResult paletteImage = ReadPng(FileWithHeader(4, 4, 8, 3, plte));
        ASSERT_EQ(paletteImage.headerResult, 1);
        EXPECT_EQ(paletteImage.header.palette, RvPalette{0});
        const ReadResult grey = ReadPng(FileWithHeader(4, 4, 4, 0, plte));
        ASSERT_EQ(grey.headerResult, 1);
        EXPECT_EQ(grey.palette, Ramp(16, 16));
        test_file::TempFile file(FileWithHeader(4, 4, 8, 3, plte));
        EXPECT_EQ(fioReadPalette(file.Handle()), RvPalette{0});
    }
}

}  // namespace

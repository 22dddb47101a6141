// The BMP forms that other programs write: every header version, 16- and
// 32-bit pixels with and without bit fields, and RLE4 and RLE8 streams, each
// read into the bitmap the module takes. Files are built here field by field,
// so each case shows the bytes it is about.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "bmp/bmp.h"
#include "bmp_test_support.h"

namespace {

using bmp_test::Bytes;
using bmp_test::ReadExact;

// Writes the low byte first whatever the machine's own order, and drops the bits above 16: 0x1234
// becomes 0x34, 0x12.
void Put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A BMP file as a writer of the given header form lays it out.
struct FileSpec {
    // The defaults describe an uncompressed 3 x 2 image of 8 bits behind a 40-byte header; a test
    // sets only the fields it is about. Nothing checks that the fields agree, which lets the tests
    // build broken files too.
    std::uint32_t headerSize = 40;
    std::int32_t width = 3;
    std::int32_t height = 2;
    int bitCount = 8;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint32_t> headerMasks;  // at byte 40 of a header of 52 bytes or more
    // Written between the header and the palette and counted in the pixel offset, but not in
    // headerSize.
    std::vector<std::uint32_t> trailingMasks;
    std::vector<bmp::Rgb> palette;
    // Written as given: a test has to supply the row padding itself, and for RLE this is the
    // encoded stream.
    Bytes pixels;
};

Bytes Build(const FileSpec& spec) {
    // Collects what lies between the 14-byte file header and the pixels, masks and palette
    // included. It is built first because the file header has to state its size.
    Bytes header;
    Put32(header, spec.headerSize);
    // The 12-byte core header has 16-bit sizes and stops after the bit count, so compression,
    // resolution and coloursUsed of the spec are not written for it.
    if (spec.headerSize == 12) {
        Put16(header, static_cast<std::uint32_t>(spec.width));
        Put16(header, static_cast<std::uint32_t>(spec.height));
        Put16(header, 1);
        Put16(header, static_cast<std::uint32_t>(spec.bitCount));
    } else {
        Put32(header, static_cast<std::uint32_t>(spec.width));
        Put32(header, static_cast<std::uint32_t>(spec.height));
        Put16(header, 1);
        Put16(header, static_cast<std::uint32_t>(spec.bitCount));
        // In file order: compression, image size, horizontal and vertical resolution, colours
        // used, important colours. The two resolutions differ so that swapped axes would show.
        for (std::uint32_t field :
             {spec.compression, static_cast<std::uint32_t>(spec.pixels.size()), 2835u, 3780u,
              spec.coloursUsed, 0u})
            Put32(header, field);
        for (std::uint32_t mask : spec.headerMasks) Put32(header, mask);
        // Cuts or extends to the size the header claims. The fields so far take 40 bytes, so a
        // 16-byte header keeps those up to the bit count, while one of 108 bytes gets zeros after
        // its masks.
        header.resize(spec.headerSize);  // a short OS/2 header ends early
    }
    for (std::uint32_t mask : spec.trailingMasks) Put32(header, mask);
    // Palette entries are stored blue first, with a fourth zero byte in every form but the core
    // one, where an entry takes 3 bytes.
    for (const bmp::Rgb& c : spec.palette) {
        header.insert(header.end(), {c.blue, c.green, c.red});
        if (spec.headerSize != 12) header.push_back(0);
    }
    Bytes file = {'B', 'M'};
    // The 14 bytes are the signature, the file size, a reserved field and the pixel offset: 2 + 4
    // + 4 + 4. A core file with 4 colours thus has its pixels at 14 + 12 + 12 = 38.
    Put32(file, static_cast<std::uint32_t>(14 + header.size() + spec.pixels.size()));
    Put32(file, 0);
    Put32(file, static_cast<std::uint32_t>(14 + header.size()));
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), spec.pixels.begin(), spec.pixels.end());
    return file;
}

bmp::Bitmap MustRead(const Bytes& file) {
    bmp::Bitmap bitmap;
    std::string error;
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value. After a failure the test goes on with whatever bitmap there is.
    EXPECT_TRUE(ReadExact(file, file.size(), bitmap, error)) << error;
    return bitmap;
}

std::string Refusal(const Bytes& file) {
    bmp::Bitmap bitmap;
    std::string error;
    // If the file is read after all, the test fails here, and the caller's search in the returned
    // text comes on top of that.
    EXPECT_FALSE(ReadExact(file, file.size(), bitmap, error));
    return error;
}

const std::vector<bmp::Rgb> kFour = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// Every header form holds the same 3 x 2 image of 8 bits: the same bitmap.
struct FormCase {
    const char* name;
    std::uint32_t headerSize;
    bool resolution;  // the core form has none
};

const FormCase kForms[] = {
    // The core file's pixels follow its 4 palette entries: no room for 256.
    {"Core12", 12, false},    {"Os2Short16", 16, false}, {"Os2Full64", 64, true},
    {"Info40", 40, true},     {"V2With52", 52, true},    {"V3With56", 56, true},
    {"V4With108", 108, true}, {"V5With124", 124, true},
};

class HeaderForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(HeaderForms, GiveTheSameBitmap) {
    FileSpec spec;
    spec.headerSize = GetParam().headerSize;
    spec.palette = kFour;
    // Two rows of 3 pixels, each padded to 4 bytes. The file is bottom-up like the bitmap, so the
    // bits must come back unchanged.
    spec.pixels = {1, 2, 3, 0, 3, 2, 1, 0};
    // The 16-byte header is given the count as well, but Build cuts it off. For that form and the
    // core one the reader can tell 4 colours from 256 only by the room between header and pixels.
    if (spec.headerSize != 12) spec.coloursUsed = 4;
    const bmp::Bitmap read = MustRead(Build(spec));
    EXPECT_EQ(read.width, 3);
    EXPECT_EQ(read.height, 2);
    EXPECT_EQ(read.bitsPerPixel, 8);
    EXPECT_EQ(read.palette, kFour);
    EXPECT_EQ(read.bits, spec.pixels);
    // The resolution fields take bytes 24 to 31 of the header, so a shorter header cannot hold
    // them and the bitmap reports 0.
    const bool resolution = GetParam().resolution && spec.headerSize >= 32;
    EXPECT_EQ(read.xPixelsPerMetre, resolution ? 2835u : 0u);
    EXPECT_EQ(read.yPixelsPerMetre, resolution ? 3780u : 0u);
    EXPECT_TRUE(read.warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, HeaderForms, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<FormCase>& param) {
                             // The names become part of the test names, so they must differ within
                             // a table and consist of letters, digits and underscores.
                             return std::string(param.param.name);
                         });

TEST(HeaderForms, Os2CompressionsOfTheirOwnAreRefusedByName) {
    FileSpec spec;
    spec.headerSize = 64;
    spec.bitCount = 1;
    // The meaning of the number depends on the header: 3 is Huffman coding in this 64-byte OS/2
    // form, but bit fields in the 40- and 108-byte headers used below.
    spec.compression = 3;
    spec.pixels.assign(8, 0);
    EXPECT_NE(Refusal(Build(spec)).find("OS/2 Huffman compression is not supported"),
              std::string::npos);
    spec.bitCount = 24;
    spec.compression = 4;
    EXPECT_NE(Refusal(Build(spec)).find("OS/2 24-bit RLE compression is not supported"),
              std::string::npos);
    // 16 and 32 bits are not a core form.
    spec.headerSize = 12;
    // The compression of 4 left over from above does not reach the file, as Build writes none into
    // a core header; the refusal must come from the bit count.
    spec.bitCount = 16;
    EXPECT_NE(Refusal(Build(spec)).find("not valid in a core BMP header"), std::string::npos);
}

// One 16- or 32-bit pixel, as blue, green, red after widening to 24 bits.
struct PixelCase {
    const char* name;
    std::uint32_t headerSize;
    int bitCount;
    std::uint32_t compression;
    std::vector<std::uint32_t> masks;  // in the header (52 bytes and longer) or after it
    // For 16 bits the pixel is the low half of the value; the high half lands in the row's
    // padding.
    std::uint32_t pixel;
    std::uint8_t blue, green, red;
};

// A channel of fewer than 8 bits repeats its bits until 8 are filled, and a wider one keeps its
// top 8. In Rgb332 the pixel 0x92 is 100 100 10 in bits: red and green 100 become 10010010, which
// is 146, and blue 10 becomes 10101010, which is 170. In Rgb101010KeepsTopBits the blue 0x0FF
// loses its two low bits and gives 0x3F.
const PixelCase kPixels[] = {
    // No bit fields: 5-5-5, the top bit unused; 5 bits repeat downwards (abcde -> abcdeabc).
    {"Rgb555White", 40, 16, 0, {}, 0x7FFF, 255, 255, 255},
    {"Rgb555TopBitIgnored", 40, 16, 0, {}, 0x8000 | 1 << 10 | 2 << 5 | 16, 132, 16, 8},
    {"Rgb565", 40, 16, 3, {0xF800, 0x07E0, 0x001F}, 0x07E0 | 1, 8, 255, 0},
    {"Rgb565GreenLow", 108, 16, 3, {0xF800, 0x07E0, 0x001F, 0}, 1 << 5, 0, 4, 0},
    {"Argb4444", 108, 16, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0xF1F8, 136, 255, 17},
    {"Rgb332", 40, 16, 3, {0xE0, 0x1C, 0x03}, 0x92, 170, 146, 146},
    {"OneBitChannels", 40, 16, 3, {4, 2, 1}, 5, 255, 0, 255},
    {"Bgrx8888", 40, 32, 0, {}, 0x00102030, 0x30, 0x20, 0x10},
    {"Xrgb8888Fields", 40, 32, 3, {0xFF0000, 0xFF00, 0xFF}, 0xAB102030, 0x30, 0x20, 0x10},
    {"Rgba8888Fields",
     56,
     32,
     3,
     {0xFF000000, 0xFF0000, 0xFF00, 0xFF},
     0x102030FF,
     0x30,
     0x20,
     0x10},
    {"Rgb101010KeepsTopBits",
     40,
     32,
     3,
     {0x3FF00000, 0x000FFC00, 0x000003FF},
     0x3FF00000 | 0x200 << 10 | 0x0FF,
     0x3F,
     0x80,
     0xFF},
    {"AlphaBitFieldsAfterHeader",
     40,
     32,
     6,
     {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
     0xFF010203,
     3,
     2,
     1},
};

class WidenedPixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(WidenedPixels, BecomeTheirBlueGreenRed) {
    const PixelCase& c = GetParam();
    FileSpec spec;
    spec.headerSize = c.headerSize;
    spec.width = 1;
    spec.height = 1;
    spec.bitCount = c.bitCount;
    spec.compression = c.compression;
    // From 52 bytes on, the masks are part of the header at byte 40; behind a 40-byte header they
    // follow as separate values. In the cases without bit fields the list is empty and nothing is
    // written.
    if (c.headerSize >= 52)
        spec.headerMasks = c.masks;
    else
        spec.trailingMasks = c.masks;
    Put32(spec.pixels, c.pixel);  // 4 bytes: one padded row of either size
    const bmp::Bitmap read = MustRead(Build(spec));
    EXPECT_EQ(read.bitsPerPixel, 24);
    EXPECT_TRUE(read.palette.empty());
    // Fatal, because the lines below index the four bytes: three for the pixel and one that pads
    // the row.
    ASSERT_EQ(read.bits.size(), 4u);
    EXPECT_EQ(read.bits[0], c.blue);
    EXPECT_EQ(read.bits[1], c.green);
    EXPECT_EQ(read.bits[2], c.red);
    EXPECT_EQ(read.bits[3], 0) << "padding";
}

INSTANTIATE_TEST_SUITE_P(Table, WidenedPixels, ::testing::ValuesIn(kPixels),
                         [](const ::testing::TestParamInfo<PixelCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(WidenedPixels, RowsKeepTheirOrderAndPadding) {
    // 3 x 2 of 16 bits, top-down: 8-byte source rows, 12-byte target rows.
    FileSpec spec;
    spec.bitCount = 16;
    // A negative height means that the first row in the file is the top one. The bitmap is
    // bottom-up, so the white, black, red row that comes second here must come out first.
    spec.height = -2;
    // Four values a row: red, green, blue and a padding value, then white, black, red and a
    // padding value.
    for (std::uint32_t v : {0x7C00u, 0x03E0u, 0x001Fu, 0u, 0x7FFFu, 0u, 0x7C00u, 0u})
        Put16(spec.pixels, v);
    const bmp::Bitmap read = MustRead(Build(spec));
    EXPECT_EQ(read.bits, (Bytes{255, 255, 255, 0, 0,   0, 0,   0, 255, 0, 0, 0,     // bottom row
                                0,   0,   255, 0, 255, 0, 255, 0, 0,   0, 0, 0}));  // top row
}

// The alpha channel is dropped; the warning says so when it was not opaque.
struct AlphaCase {
    const char* name;
    std::uint32_t headerSize, compression;
    std::vector<std::uint32_t> masks;
    std::vector<std::uint32_t> pixels;  // four 32-bit pixels
    const char* warning;                // nullptr: none
};

// Without bit fields the fourth byte has no stated meaning, so it counts as alpha only when its
// values vary: all 0x00 or all 0xFF gives no warning, while 0x80, 0xFF, 0x00, 0xFF gives 2 pixels
// that are not opaque. With bit fields the alpha mask decides: 0xFE under a mask is already not
// opaque, while 0x12 outside the masks is ignored.
const AlphaCase kAlpha[] = {
    {"UnusedByteAllZero", 40, 0, {}, {0x00112233, 0x00112233, 0, 0}, nullptr},
    {"UnusedByteAllOpaque", 40, 0, {}, {0xFF112233, 0xFF000000, 0xFFFFFFFF, 0xFF000000}, nullptr},
    {"UnusedByteAsAlpha",
     40,
     0,
     {},
     {0x80112233, 0xFF000000, 0x00000000, 0xFF000000},
     "2 of 4 pixels are not opaque"},
    {"V4AlphaMask",
     108,
     3,
     {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
     {0xFF000000, 0xFE000000, 0xFF000000, 0xFF000000},
     "1 of 4 pixels are not opaque"},
    {"V4WithoutAlphaMask", 108, 3, {0xFF0000, 0xFF00, 0xFF, 0}, {0x12000000, 0, 0, 0}, nullptr},
    {"BitFieldsWithoutAlpha", 40, 3, {0xFF0000, 0xFF00, 0xFF}, {0x12000000, 0, 0, 0}, nullptr},
    {"AlphaBitFields",
     40,
     6,
     {0xFF00, 0xFF0000, 0xFF000000, 0xFF},
     {0xFF, 0xFF, 0x7F, 0xFF},
     "1 of 4 pixels are not opaque"},
};

class AlphaChannels : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(AlphaChannels, AreDroppedWithAWarningWhenNotOpaque) {
    const AlphaCase& c = GetParam();
    FileSpec spec;
    spec.headerSize = c.headerSize;
    spec.compression = c.compression;
    spec.bitCount = 32;
    spec.width = 2;
    spec.height = 2;
    (c.headerSize >= 52 ? spec.headerMasks : spec.trailingMasks) = c.masks;
    for (std::uint32_t pixel : c.pixels) Put32(spec.pixels, pixel);
    const bmp::Bitmap read = MustRead(Build(spec));
    EXPECT_EQ(read.bitsPerPixel, 24);
    if (c.warning == nullptr) {
        // front() is evaluated only when the expectation fails, that is when there is a warning to
        // show.
        EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();
    } else {
        // Fatal, since warnings[0] is read next.
        ASSERT_EQ(read.warnings.size(), 1u);
        EXPECT_NE(read.warnings[0].find("alpha channel is dropped"), std::string::npos);
        EXPECT_NE(read.warnings[0].find(c.warning), std::string::npos) << read.warnings[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AlphaChannels, ::testing::ValuesIn(kAlpha),
                         [](const ::testing::TestParamInfo<AlphaCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(BitFields, MasksThatDescribeNoPixelAreRefused) {
    // In the second set the overlap is the single bit 0x0800; in the third, red starts at bit 16,
    // just above a 16-bit pixel.
    const std::vector<std::vector<std::uint32_t>> bad = {
        {0xF0F0, 0x0F00, 0x000F},    // red in two pieces
        {0xF800, 0x0FE0, 0x001F},    // red and green overlap
        {0x1F0000, 0x07E0, 0x001F},  // red outside 16 bits
        {0, 0, 0},                   // no colour at all
    };
    for (const auto& masks : bad) {
        FileSpec spec;
        spec.bitCount = 16;
        spec.compression = 3;
        spec.trailingMasks = masks;
        // Exactly two rows of 8 bytes, the full size for 3 x 2 at 16 bits, so a lack of pixel data
        // cannot be the reason for the refusal.
        spec.pixels.assign(16, 0);
        EXPECT_NE(Refusal(Build(spec)).find("bit fields of this BMP file"), std::string::npos);
    }
    // Masks promised after the header but cut off.
    FileSpec spec;
    spec.bitCount = 32;
    spec.compression = 3;
    Bytes file = Build(spec);
    // Build gives 54 bytes here, with neither masks nor pixels, so this makes the file longer: 8
    // zero bytes, room for two of the three masks.
    file.resize(14 + 40 + 8);
    EXPECT_NE(Refusal(file).find("the bit fields are cut short"), std::string::npos);
}

// RLE streams in the style of a table of tiny inputs, each with its result:
// the rows of the decoded bitmap (bottom row first), or part of the error.
struct RleCase {
    const char* name;
    int bitCount;
    std::int32_t width, height;  // negative height: top-down
    Bytes stream;
    // Rows are padded to 4 bytes, as in the finished bitmap; pixels the stream does not set are
    // expected to be 0.
    Bytes rows;           // the expected bits, empty when refused
    // Row numbers in these messages count from 1 in the order of the stream. In CutInARun the pair
    // 0, 0 has ended the first row, so the lone 4 is missed in row 2 of 2. In SkipPastTheRowEnd
    // one pixel is set and the skip of 4 leads to column 5 of a row of 4.
    const char* refusal;  // part of the error, or nullptr
};

// A count and a value make a run; after a 0 come 0 for the end of a row, 1 for the end of the
// image, 2 for a skip right and up, or a literal's length of 3 or more, its bytes padded to an
// even number. Rle8SkipAndEarlyEnd sets 5 in column 0, skips from column 1 by 2 right and 1 up,
// and so puts 6 in column 3 of the second row. In RLE4 a run alternates the two nibbles: 5 pixels
// of 0x12 are 1, 2, 1, 2, 1.
const RleCase kRle[] = {
    {"Rle8Runs",
     8,
     5,
     2,
     {3, 7, 2, 9, 0, 0, 5, 1, 0, 1},
     {7, 7, 7, 9, 9, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0},
     nullptr},
    {"Rle8LiteralPaddedToEvenBytes",
     8,
     5,
     1,
     {0, 3, 4, 5, 6, 0, 2, 8, 0, 1},
     {4, 5, 6, 8, 8, 0, 0, 0},
     nullptr},
    {"Rle8SkipAndEarlyEnd",
     8,
     4,
     3,
     {1, 5, 0, 2, 2, 1, 1, 6, 0, 1},
     {5, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0},
     nullptr},
    {"Rle8NoEndMarkAfterTheLastRow",
     8,
     2,
     2,
     {2, 3, 0, 0, 2, 4, 0, 0},
     {3, 3, 0, 0, 4, 4, 0, 0},
     nullptr},
    {"Rle8TopDown", 8, 2, -2, {2, 3, 0, 0, 2, 4, 0, 1}, {4, 4, 0, 0, 3, 3, 0, 0}, nullptr},
    {"Rle8RunIntoPaddingIsDropped",
     8,
     3,
     2,
     {4, 1, 0, 0, 1, 2, 0, 1},
     {1, 1, 1, 0, 2, 0, 0, 0},
     nullptr},
    {"Rle4RunsAlternateNibbles", 4, 5, 1, {5, 0x12, 0, 1}, {0x12, 0x12, 0x10, 0}, nullptr},
    {"Rle4OddLiteral", 4, 6, 1, {0, 3, 0xAB, 0xC0, 2, 0x77, 0, 1}, {0xAB, 0xC7, 0x70, 0}, nullptr},
    {"Rle4LiteralPadding",
     4,
     8,
     1,
     {0, 5, 0x12, 0x34, 0x50, 0, 3, 0x66, 0, 1},
     {0x12, 0x34, 0x56, 0x66},
     nullptr},
    {"RunPastTheLastRow", 8, 2, 1, {2, 1, 0, 0, 1, 1, 0, 1}, {}, "a run past the last row"},
    {"LiteralPastTheLastRow", 8, 2, 1, {0, 0, 0, 3, 1, 2, 3, 0}, {}, "pixels past the last row"},
    {"SkipPastTheRowEnd", 8, 4, 2, {1, 1, 0, 2, 4, 0, 0, 1}, {}, "a skip out of the image"},
    {"SkipAboveTheImage", 8, 4, 2, {0, 2, 0, 3, 0, 1}, {}, "a skip out of the image"},
    {"CutInARun", 8, 4, 2, {4, 1, 0, 0, 4}, {}, "the RLE data ends in row 2 of 2"},
    {"CutInALiteral", 8, 4, 1, {0, 4, 1, 2}, {}, "the RLE data ends in row 1 of 1"},
    {"CutInASkip", 8, 4, 2, {0, 2, 1}, {}, "the RLE data ends in row 1 of 2"},
    {"NoData", 8, 4, 2, {}, {}, "truncated BMP file"},
};

class RleStreams : public ::testing::TestWithParam<RleCase> {};

TEST_P(RleStreams, DecodeOrAreRefused) {
    const RleCase& c = GetParam();
    FileSpec spec;
    spec.bitCount = c.bitCount;
    // Compression 1 is RLE of 8 bits and 2 is RLE of 4 bits; the reader needs the bit count to
    // match.
    spec.compression = c.bitCount == 8 ? 1 : 2;
    spec.width = c.width;
    spec.height = c.height;
    // Sixteen entries cover the indices the streams use, at 4 bits and at 8.
    spec.palette.assign(16, bmp::Rgb{1, 2, 3});
    spec.coloursUsed = 16;
    spec.pixels = c.stream;
    const Bytes file = Build(spec);
    if (c.refusal != nullptr) {
        const std::string error = Refusal(file);
        EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        return;
    }
    const bmp::Bitmap read = MustRead(file);
    EXPECT_EQ(read.bitsPerPixel, c.bitCount);
    // A top-down image comes back with a positive height, its rows already turned bottom-up.
    EXPECT_EQ(read.height, c.height < 0 ? -c.height : c.height);
    EXPECT_EQ(read.bits, c.rows);
}

INSTANTIATE_TEST_SUITE_P(Table, RleStreams, ::testing::ValuesIn(kRle),
                         [](const ::testing::TestParamInfo<RleCase>& param) {
                             return std::string(param.param.name);
                         });

// One file of each new form, for the cut and damage sweeps below.
std::vector<std::pair<const char*, Bytes>> SweepFiles() {
    std::vector<std::pair<const char*, Bytes>> files;
    FileSpec rle;
    rle.compression = 1;
    rle.width = 7;
    rle.height = 5;
    rle.palette = kFour;
    rle.coloursUsed = 4;
    // The stream stops in the fourth of 5 rows, so its end mark is required and a file cut by one
    // byte is incomplete. The same bytes serve RLE4 below, read differently: there a literal of 3
    // pixels takes only the bytes 1 and 2, and the 3, 0 after it is a run.
    rle.pixels = {3, 1, 0, 3, 1, 2, 3, 0, 0, 0, 5, 3, 0, 2, 1, 1, 2, 2, 0, 0, 0, 1};
    files.emplace_back("rle8", Build(rle));
    rle.bitCount = 4;
    rle.compression = 2;
    files.emplace_back("rle4", Build(rle));
    FileSpec v4;
    v4.headerSize = 108;
    v4.bitCount = 16;
    v4.compression = 3;
    v4.width = 3;
    v4.headerMasks = {0xF800, 0x07E0, 0x001F, 0};
    // Two rows of 8 bytes, with nothing to spare. The other uncompressed files here are just as
    // tight, because the cut sweep expects a refusal when even the last byte is missing.
    v4.pixels.assign(16, 0x5A);
    files.emplace_back("v4-565", Build(v4));
    FileSpec core;
    core.headerSize = 12;
    core.bitCount = 4;
    core.palette = kFour;
    core.pixels.assign(8, 0x12);
    files.emplace_back("core-4", Build(core));
    FileSpec masks;
    masks.bitCount = 32;
    masks.compression = 6;
    masks.trailingMasks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    masks.pixels.assign(24, 0x80);
    files.emplace_back("alpha-bit-fields", Build(masks));
    return files;
}

TEST(BmpForms, EveryCutShortFileIsRefused) {
    for (const auto& [name, file] : SweepFiles()) {
        // Stops one short of the full size, since the whole file is valid.
        for (std::size_t size = 0; size < file.size(); ++size) {
            bmp::Bitmap read;
            std::string error;
            EXPECT_FALSE(ReadExact(file, size, read, error)) << name << " cut at " << size;
            EXPECT_FALSE(error.empty());
        }
    }
}

// Any byte set to 0x00, 0x01, 0x7F, 0x80 or 0xFF: a refusal, or a bitmap
// whose sizes agree with each other. The address sanitizer watches the reads.
TEST(BmpForms, DamagedBytesGiveARefusalOrAConsistentBitmap) {
    for (const auto& [name, valid] : SweepFiles()) {
        for (std::size_t at = 0; at < valid.size(); ++at) {
            for (std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
                // A fresh copy for each value, so that just one byte is damaged at a time. Where
                // the value equals the byte already there, the file stays valid and takes the path
                // of the checks below.
                Bytes file = valid;
                file[at] = value;
                bmp::Bitmap read;
                std::string error;
                if (!ReadExact(file, file.size(), read, error)) {
                    EXPECT_FALSE(error.empty());
                    continue;
                }
                // 16 and 32 bits are missing from the list because such pixels are widened to 24
                // on reading. The check is fatal, as the stride and palette limits below build on
                // the depth.
                ASSERT_TRUE(read.bitsPerPixel == 1 || read.bitsPerPixel == 4 ||
                            read.bitsPerPixel == 8 || read.bitsPerPixel == 24)
                    << name << " byte " << at;
                // A negative height would turn into a huge number in the cast and fail the
                // comparison, so this also checks that the height was made positive.
                EXPECT_EQ(read.bits.size(), bmp::Stride(read.width, read.bitsPerPixel) *
                                                static_cast<std::size_t>(read.height))
                    << name << " byte " << at;
                if (read.bitsPerPixel <= 8) {
                    // A palette may be shorter than the depth allows but not longer: at most 2, 16
                    // or 256 entries for 1, 4 or 8 bits.
                    EXPECT_LE(read.palette.size(), std::size_t{1} << read.bitsPerPixel);
                }
            }
        }
    }
}

}  // namespace

// The host's store for the pixels: asked once, for the DIB's size exactly,
// and filled with the rows in their final form; a store without the memory
// (the largest RLE image fits in a few bytes of file) is a clean refusal.
class RecordingStore : public bmp::PixelStore {
public:
    // With `gives` false the store acts as one that has run out of memory.
    explicit RecordingStore(bool gives) : gives_(gives) {}
    std::uint8_t* Provide(std::size_t bytes) override {
        // Noted before the refusal, so a request that gets nullptr is seen by the tests too.
        sizes.push_back(bytes);
        if (!gives_) return nullptr;
        bits.assign(bytes, 0);
        // The memory stays owned by the store and is valid until the next Provide or the store's
        // end; a second request would overwrite the first image.
        return bits.data();
    }
    std::vector<std::size_t> sizes;
    Bytes bits;

private:
    bool gives_;
};

TEST(PixelStore, TakesTheRowsOnceInTheirFinalForm) {
    // The three files hold rows that are not yet in their final form: RLE and top-down, 32 bits to
    // be widened, and plain 24 bits top-down.
    FileSpec rleTopDown;
    rleTopDown.compression = 1;
    rleTopDown.width = 2;
    rleTopDown.height = -2;
    rleTopDown.palette.assign(16, bmp::Rgb{1, 2, 3});
    rleTopDown.pixels = {2, 3, 0, 0, 2, 4, 0, 1};
    FileSpec widened;
    widened.bitCount = 32;
    widened.pixels = Bytes(24, 0x5A);
    FileSpec plain;
    plain.bitCount = 24;
    plain.height = -2;
    plain.pixels = Bytes(24, 0x33);
    for (const FileSpec& spec : {rleTopDown, widened, plain}) {
        const Bytes file = Build(spec);
        // The same file read without a store of the test's own gives the bits to compare with.
        const bmp::Bitmap expected = MustRead(file);
        RecordingStore store(true);
        bmp::Bitmap read;
        std::string error;
        ASSERT_TRUE(bmp::Read(file.data(), file.size(), read, store, error)) << error;
        // Comparing the whole list checks two things at once: there was a single request, and it
        // was for the exact size.
        EXPECT_EQ(store.sizes, std::vector<std::size_t>{expected.bits.size()}) << spec.bitCount;
        // The pixels went to the store, so the bitmap must not hold a second copy.
        EXPECT_TRUE(read.bits.empty());
        EXPECT_EQ(store.bits, expected.bits) << spec.bitCount;
    }
}

TEST(PixelStore, WithoutTheMemoryTheLargestImageIsRefused) {
    FileSpec spec;
    spec.compression = 1;
    // A row of 32767 one-byte pixels is padded to 32768, so the image needs 32768 x 32767 =
    // 1073709056 bytes, while the file itself is 14 + 40 + 1024 + 2 = 1080 bytes long.
    spec.width = 32767;
    spec.height = 32767;
    spec.palette.assign(256, bmp::Rgb{});
    spec.pixels = {0, 1};  // the end of the image at once
    const Bytes file = Build(spec);
    RecordingStore store(false);
    bmp::Bitmap read;
    std::string error;
    EXPECT_FALSE(bmp::Read(file.data(), file.size(), read, store, error));
    // The store was asked once for the full size and not again with another after its refusal.
    EXPECT_EQ(store.sizes, std::vector<std::size_t>{std::size_t{32768} * 32767});
    EXPECT_NE(error.find("out of memory for the image (32767 x 32767 pixels"), std::string::npos)
        << error;
}

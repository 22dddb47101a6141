// The host's BMP reader and writer: round trips at every depth, both row
// orders, and a table of hostile headers that must give a clean refusal.
#include "bmp/bmp.h"
#include "bmp_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using bmp_test::Bytes;
using bmp_test::ReadExact;

// A small image of `bpp` bits whose pixel bytes count up, with a full palette.
bmp::Bitmap Sample(int bpp, std::int32_t width = 5, std::int32_t height = 3) {
    bmp::Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bitsPerPixel = bpp;
    bitmap.xPixelsPerMetre = 2835;
    bitmap.yPixelsPerMetre = 3780;
    // A palette of 1 << bpp entries (2, 16 or 256) covers every index that the pixel bytes can
    // hold, so the reader has no entries to add. The first two values of an entry run in opposite
    // directions, which makes a swapped or shifted entry visible. At 24 bits the palette stays
    // empty.
    if (bpp <= 8)
        for (int i = 0; i < (1 << bpp); ++i)
            bitmap.palette.push_back(
                {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7});
    // Rows are sized by Stride, padding included: 5 pixels of 24 bits fill 15 bytes and take 16,
    // so 3 rows need 48.
    bitmap.bits.resize(bmp::Stride(width, bpp) * static_cast<std::size_t>(height));
    // 37 is odd, so the bytes repeat only after 256 steps; byte 7 is 259, stored as 3. Padding
    // gets the pattern too, so the round trip compares it as well.
    for (std::size_t i = 0; i < bitmap.bits.size(); ++i)
        bitmap.bits[i] = static_cast<std::uint8_t>(i * 37);
    return bitmap;
}

// BMP fields are little-endian, so the low byte goes first: -3, passed as 0xFFFFFFFD, is stored as
// FD FF FF FF. The caller must keep at + 3 inside the file, as nothing is checked here.
void Patch32(Bytes& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
// The table's 0x4D43 is stored as 43 4D, which reads "CM" where the file must begin with "BM".
void Patch16(Bytes& file, std::size_t at, std::uint16_t value) {
    file[at] = static_cast<std::uint8_t>(value);
    file[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Offsets in the file of the fields that the table patches.
constexpr std::size_t kPixelOffset = 10, kHeaderSize = 14, kWidth = 18, kHeight = 22, kPlanes = 26,
                      kBitCount = 28, kCompression = 30, kColoursUsed = 46;

TEST(BmpTest, EveryDepthRoundTripsThroughWriteAndRead) {
    for (int bpp : {1, 4, 8, 24}) {
        SCOPED_TRACE(bpp);
        const bmp::Bitmap original = Sample(bpp);
        const Bytes file = bmp::Write(original);
        // 14 bytes of file header and 40 of info header make the 54; each palette entry takes 4
        // bytes in the file. At 8 bits that is 54 + 1024 + 24 = 1102.
        ASSERT_EQ(file.size(), 54 + 4 * original.palette.size() + original.bits.size());
        bmp::Bitmap read;
        std::string error;
        ASSERT_TRUE(ReadExact(file, file.size(), read, error)) << error;
        EXPECT_EQ(read.width, original.width);
        EXPECT_EQ(read.height, original.height);
        EXPECT_EQ(read.bitsPerPixel, bpp);
        // The two resolutions differ, so a reader or writer that swaps the axes fails here.
        EXPECT_EQ(read.xPixelsPerMetre, 2835u);
        EXPECT_EQ(read.yPixelsPerMetre, 3780u);
        EXPECT_EQ(read.palette, original.palette);
        EXPECT_EQ(read.bits, original.bits);
    }
}

TEST(BmpTest, TopDownRowsAreTurnedBottomUp) {
    const bmp::Bitmap original = Sample(8, 4, 3);
    Bytes file = bmp::Write(original);
    // Only the sign of the height changes, not the pixel bytes: the row stored first, which was
    // the bottom one, now counts as the top one.
    Patch32(file, kHeight, static_cast<std::uint32_t>(-3));
    bmp::Bitmap read;
    std::string error;
    ASSERT_TRUE(ReadExact(file, file.size(), read, error)) << error;
    ASSERT_EQ(read.height, 3);
    const std::uint32_t stride = bmp::Stride(4, 8);
    // The reader must reverse the rows: row 0 of the result equals row 2 of the original, row 1
    // stays, and row 2 equals row 0.
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(std::equal(read.bits.begin() + row * stride,
                               read.bits.begin() + (row + 1) * stride,
                               original.bits.begin() + (2 - row) * stride))
            << "row " << row;
}

TEST(BmpTest, LongerHeadersAndAShortPaletteAreTaken) {
    // A 124-byte header (as ImageMagick writes by default) begins like the 40-byte one.
    const bmp::Bitmap original = Sample(24);
    Bytes file = bmp::Write(original);
    // 40 + 84 = 124 bytes of header. A 24-bit file has no palette, so offset 54 is where its
    // pixels began, and the pixel offset has to move along with the header size.
    file.insert(file.begin() + 54, 84, 0);
    Patch32(file, kHeaderSize, 124);
    Patch32(file, kPixelOffset, 14 + 124);
    bmp::Bitmap read;
    std::string error;
    ASSERT_TRUE(ReadExact(file, file.size(), read, error)) << error;
    EXPECT_EQ(read.bits, original.bits);

    // Pixels that use index 9 of a 4-entry palette get black entries up to it.
    bmp::Bitmap shortPalette = Sample(4, 2, 1);
    shortPalette.palette.resize(4);
    // One row of two 4-bit pixels, high half first: index 1, then index 9. The three zeros pad the
    // row to 4 bytes.
    shortPalette.bits = {0x19, 0, 0, 0};
    file = bmp::Write(shortPalette);
    ASSERT_TRUE(ReadExact(file, file.size(), read, error)) << error;
    // The palette grows to the highest index used plus one, 10 entries, and not to the full 16
    // that 4 bits allow.
    ASSERT_EQ(read.palette.size(), 10u);
    EXPECT_EQ(read.palette[3], shortPalette.palette[3]);
    EXPECT_EQ(read.palette[9], bmp::Rgb{});
}

struct HostileCase {
    const char* what;
    std::size_t at;  // offset of the field
    int bytes;       // 2 or 4
    std::uint32_t value;
    const char* message;  // part of the expected error
};

// Each case damages one field of a valid 6 x 4 image at 8 bits, which holds 32 pixel bytes.
// Claiming 16 bits needs 12 x 4 = 48, so data is missing. The count 0x40000001 times 4 bytes would
// wrap to 4 in 32 bits, yet it must be refused by its true value.
const HostileCase kHostile[] = {
    {"not BM", 0, 2, 0x4D42 + 1, "not a BMP file"},
    {"header of 13 bytes", kHeaderSize, 4, 13, "a BMP header of 13 bytes is not known"},
    {"header of 0 bytes", kHeaderSize, 4, 0, "a BMP header of 0 bytes is not known"},
    {"header size past the end", kHeaderSize, 4, 0xFFFFFFFFu, "truncated BMP file"},
    {"two planes", kPlanes, 2, 2, "2 planes"},
    {"16 bits, too few bytes", kBitCount, 2, 16, "bytes of pixel data are missing"},
    {"2 bits", kBitCount, 2, 2, "a BMP file with 2 bits per pixel"},
    {"0 bits", kBitCount, 2, 0, "0 bits per pixel"},
    {"RLE4 with 8 bits", kCompression, 4, 2,
     "RLE4 compression with 8 bits per pixel is not a valid BMP file"},
    {"bit fields with 8 bits", kCompression, 4, 3,
     "bit fields with 8 bits per pixel is not a valid BMP file"},
    {"JPEG", kCompression, 4, 4, "JPEG compression is not supported"},
    {"PNG", kCompression, 4, 5, "PNG compression is not supported"},
    {"unknown compression", kCompression, 4, 0x12345678, "unknown compression"},
    {"width 0", kWidth, 4, 0, "width 0 is out of range"},
    {"negative width", kWidth, 4, 0xFFFFFFFFu, "width -1 is out of range"},
    {"width 32768", kWidth, 4, 32768, "width 32768 is out of range"},
    {"smallest width", kWidth, 4, 0x80000000u, "width -2147483648 is out of range"},
    {"height 0", kHeight, 4, 0, "height 0 is out of range"},
    {"smallest height", kHeight, 4, 0x80000000u, "height -2147483648 is out of range"},
    {"top-down 40000", kHeight, 4, static_cast<std::uint32_t>(-40000),
     "height -40000 is out of range"},
    {"largest image, no data", kWidth, 4, 32767, "truncated BMP file"},
    {"palette too large", kColoursUsed, 4, 257, "a palette of 257 colours for 8 bits"},
    {"palette count wraps", kColoursUsed, 4, 0x40000001u, "a palette of 1073741825 colours"},
    {"pixels over the headers", kPixelOffset, 4, 0, "overlap its headers"},
    {"pixels past the end", kPixelOffset, 4, 0xFFFFFFF0u, "bytes of pixel data are missing"},
};

TEST(BmpTest, HostileHeadersAreRefusedWithTheirReason) {
    const Bytes valid = bmp::Write(Sample(8, 6, 4));
    for (const HostileCase& c : kHostile) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that damage from one does not carry into the next.
        Bytes file = valid;
        // The width matters: four bytes written at the planes field, offset 26, would also
        // overwrite the bit count at 28.
        if (c.bytes == 2)
            Patch16(file, c.at, static_cast<std::uint16_t>(c.value));
        else
            Patch32(file, c.at, c.value);
        bmp::Bitmap read;
        std::string error;
        EXPECT_FALSE(ReadExact(file, file.size(), read, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(BmpTest, EveryCutShortFileIsRefused) {
    for (int bpp : {1, 24}) {
        const Bytes file = bmp::Write(Sample(bpp));
        // The full size is left out because that file is valid. At 1 bit the file has 54 + 8 + 12
        // = 74 bytes, so 74 cuts are tried, the empty file among them.
        for (std::size_t size = 0; size < file.size(); ++size) {
            bmp::Bitmap read;
            std::string error;
            EXPECT_FALSE(ReadExact(file, size, read, error)) << bpp << " bits cut at " << size;
            EXPECT_FALSE(error.empty());
        }
    }
}

// Any byte of the headers and palette set to 0x00, 0x7F, 0x80 or 0xFF: either a
// refusal, or a bitmap whose sizes agree with each other.
TEST(BmpTest, DamagedHeaderBytesGiveARefusalOrAConsistentBitmap) {
    const Bytes valid = bmp::Write(Sample(4, 7, 5));
    // 54 bytes of headers and 16 palette entries of 4 bytes: 118 offsets with four values each.
    // The pixel data is left alone.
    for (std::size_t at = 0; at < 54 + 64; ++at) {
        for (std::uint8_t value : {0x00, 0x7F, 0x80, 0xFF}) {
            Bytes file = valid;
            file[at] = value;
            bmp::Bitmap read;
            std::string error;
            if (!ReadExact(file, file.size(), read, error)) {
                EXPECT_FALSE(error.empty());
                continue;
            }
            // A negative height left in the bitmap would turn into a huge number in this cast, so
            // the comparison also catches a wrong sign.
            EXPECT_EQ(read.bits.size(), bmp::Stride(read.width, read.bitsPerPixel) *
                                            static_cast<std::size_t>(read.height))
                << "byte " << at;
            if (read.bitsPerPixel <= 8) {
                EXPECT_GE(read.palette.size(), 1u);
                EXPECT_LE(read.palette.size(), std::size_t{1} << read.bitsPerPixel);
            }
        }
    }
}

}  // namespace

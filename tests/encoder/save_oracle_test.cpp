// What the module writes, judged by others: pngcheck passes every file, and
// libpng decodes it to exactly the host's pixels and palette. Every host kind
// at every quality, interlaced and not, over sizes from 1 x 1 up, with unused
// bits in packed rows and empty Adam7 passes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "save_fixture.h"
#include "save_matrix.h"
#include "support/png_oracle.h"
#include "support/temp_file.h"

namespace {

using namespace save_fixture;

class SaveOracle : public ::testing::Test {
protected:
    void SetUp() override { RemoveProfile(); }
    void TearDown() override { RemoveProfile(); }
};

bool PngcheckPasses(const Bytes& file) {
    test_file::TempFile copy(file);
    return std::system(("pngcheck -q " + copy.Path() + " >/dev/null 2>&1").c_str()) == 0;
}

// On both compressors: the one-call path and zlib's.
TEST_F(SaveOracle, PngcheckAndLibpngAcceptEveryKind) {
    const std::uint32_t sizes[][2] = {{1, 1}, {1, 9},  {3, 1},   {4, 4},
                                      {7, 5}, {10, 3}, {17, 13}, {301, 203}};
    for (const std::uint64_t bound : BothCompressors()) {
        const DeflateBound path(bound);
        std::uint32_t seed = 500;
        for (std::uint32_t bits : {1u, 2u, 4u, 8u, 24u}) {
            for (int quality : {0, 1, 2}) {
                for (int interlace : {0, 1}) {
                    if (bits == 2 && interlace == 1) continue;  // refused, see the pipeline tests
                    WriteSettings(quality, interlace);
                    for (const auto& size : sizes) {
                        HostImage image = MakeImage(size[0], size[1], bits, ++seed);
                        image.xResolution = 72;
                        image.yResolution = 72;
                        const Saved saved = Save(image);
                        const std::string what =
                            std::string(bound == 0 ? "zlib, " : "") + std::to_string(bits) +
                            " bits, quality " + std::to_string(quality) + ", interlace " +
                            std::to_string(interlace) + ", " + std::to_string(size[0]) + "x" +
                            std::to_string(size[1]);
                        ASSERT_EQ(saved.result, 1) << what;
                        EXPECT_TRUE(PngcheckPasses(saved.file)) << what;

                        const png_oracle::Expected decoded = png_oracle::Decode(saved.file);
                        ASSERT_TRUE(decoded.decoded) << what << ": " << decoded.error;
                        EXPECT_EQ(decoded.interlaced, interlace == 1) << what;
                        EXPECT_EQ(decoded.xResolution, 72) << what;
                        ASSERT_EQ(decoded.palette.size(), image.palette.size()) << what;
                        for (std::size_t i = 0; i < image.palette.size(); ++i) {
                            EXPECT_EQ(decoded.palette[i].red, image.palette[i].red) << what;
                            EXPECT_EQ(decoded.palette[i].green, image.palette[i].green) << what;
                            EXPECT_EQ(decoded.palette[i].blue, image.palette[i].blue) << what;
                        }
                        // libpng widens 2-bit pixels to 4 bits, as the module's reader does.
                        if (bits != 2) {
                            EXPECT_EQ(decoded.dib, MaskedPixels(image.dib)) << what;
                        }
                    }
                }
            }
        }
    }
}

// Every file of the golden save matrix, as the one-call path writes it: valid
// for pngcheck and the host's pixels through libpng (2-bit images, which
// libpng widens, and the saves the module refuses aside).
TEST_F(SaveOracle, EveryFileOfTheSaveMatrixIsValidAndPixelExact) {
    int checked = 0;
    for (const save_matrix::Case& c : save_matrix::Cases()) {
        WriteSettings(c.quality, c.interlace);
        const HostImage image = save_matrix::ImageOf(c);
        const Saved saved = Save(image);
        if (saved.result != 1 || c.bitsPerPixel == 2) continue;
        ++checked;
        EXPECT_TRUE(PngcheckPasses(saved.file)) << c.Name();
        const png_oracle::Expected decoded = png_oracle::Decode(saved.file);
        ASSERT_TRUE(decoded.decoded) << c.Name() << ": " << decoded.error;
        EXPECT_EQ(decoded.dib, MaskedPixels(image.dib)) << c.Name();
    }
    EXPECT_GT(checked, 0);
}

// The host services take palettes of any size, more entries than a Windows
// palette counts among them: the count must not wrap round to a few entries
// (65537 read as 1) or to none (65536), which gave a PLTE of the wrong colours
// or a failed save.
TEST_F(SaveOracle, PaletteBeyondSixteenBitCountsGivesItsFirstEntries) {
    for (int entries : {65535, 65536, 65537, 65536 + 16}) {
        const HostImage image = MakeImage(6, 5, 8, 900, entries);
        const Saved saved = Save(image);
        ASSERT_EQ(saved.result, 1) << entries;
        EXPECT_TRUE(PngcheckPasses(saved.file)) << entries;
        const png_oracle::Expected decoded = png_oracle::Decode(saved.file);
        ASSERT_TRUE(decoded.decoded) << entries << ": " << decoded.error;
        ASSERT_EQ(decoded.palette.size(), 256u) << entries;
        for (std::size_t i = 0; i < 256; ++i) {
            EXPECT_EQ(decoded.palette[i].red, image.palette[i].red) << entries;
            EXPECT_EQ(decoded.palette[i].green, image.palette[i].green) << entries;
            EXPECT_EQ(decoded.palette[i].blue, image.palette[i].blue) << entries;
        }
        EXPECT_EQ(decoded.dib, MaskedPixels(image.dib)) << entries;
    }
}

}  // namespace

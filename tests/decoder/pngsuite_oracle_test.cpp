// Every PngSuite file through the module and through libpng: the same header
// values, palette and pixels. Native builds only; the Windows build checks the
// golden table written from the same oracle.
#include <gtest/gtest.h>

#include <fstream>

#include "read_helpers.h"
#include "support/dib_image.h"
#include "support/png_oracle.h"

namespace {

using namespace read_helpers;

// Keeps the order of SuiteFiles(), on which the golden table test relies: it pairs the names with
// the table's lines by position. Corrupt files are left out because both users of the list need a
// libpng decoding to compare with.
std::vector<std::string> ValidSuiteFiles() {
    std::vector<std::string> names;
    for (const SuiteFile& file : SuiteFiles())
        if (!file.corrupt) names.push_back(file.name);
    return names;
}

// Copies field by field because the oracle and the host each have their own colour type, and the
// palettes are compared as vectors of one type.
std::vector<host::Rgb> AsHostColours(const std::vector<png_oracle::Rgb>& colours) {
    std::vector<host::Rgb> out;
    for (const auto& c : colours) out.push_back({c.red, c.green, c.blue});
    return out;
}

class SuiteAgainstLibpng : public ::testing::TestWithParam<std::string> {};

TEST_P(SuiteAgainstLibpng, ReadsAsLibpngDecodes) {
    const Bytes file = LoadTestFile("pngsuite/" + GetParam());
    ASSERT_FALSE(file.empty());
    const png_oracle::Expected expected = png_oracle::Decode(file);
    ASSERT_TRUE(expected.decoded) << expected.error;
    // Four reads for each file, all held to the one oracle result. The second fill matters for
    // pixels the module fails to write: a leftover host byte may equal the expected one under one
    // pattern by chance.
    for (std::uint16_t storage : {storageGlobalHandle, storagePointer}) {
        for (int seed : {0, 1}) {
            SCOPED_TRACE("storage " + std::to_string(storage) + " fill " + std::to_string(seed));
            ReadOptions options;
            options.storage = storage;
            options.fillSeed = seed;
            const ReadResult read = ReadPng(file, options);
            ASSERT_EQ(read.headerResult, 1);
            EXPECT_EQ(read.header.format, 1);
            EXPECT_EQ(read.header.width, expected.width);
            EXPECT_EQ(read.header.height, expected.height);
            EXPECT_EQ(read.header.bytesPerLine, expected.bytesPerLine);
            EXPECT_EQ(read.header.bitsPerPixel, expected.bitsPerPixel);
            EXPECT_EQ(read.header.xResolution, expected.xResolution);
            EXPECT_EQ(read.header.yResolution, expected.yResolution);
            EXPECT_EQ(read.header.reserved1, 0u);
            EXPECT_EQ(read.header.reserved2, 0u);
            EXPECT_EQ(read.header.reserved3, 0u);
            EXPECT_EQ(read.header.reserved4, 1u);
            EXPECT_EQ(read.header.unused14, 0xCDCD);  // the host's alignment spans
            EXPECT_EQ(read.header.unused30, 0xCDCD);
            EXPECT_EQ(read.palette, AsHostColours(expected.palette));
            EXPECT_EQ(read.pixelResult, 1);
            EXPECT_TRUE(read.guardsIntact);
            EXPECT_TRUE(read.Pixels() == expected.dib) << "pixels differ from libpng's";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PngSuite, SuiteAgainstLibpng, ::testing::ValuesIn(ValidSuiteFiles()),
                         [](const auto& param) {
                             // Test names may hold only letters, digits and underscores, so the
                             // extension goes: basn0g01.png becomes basn0g01. Names must stay
                             // unique up to their first dot.
                             return param.param.substr(0, param.param.find('.'));
                         });

// The table the Windows tests check against must say what libpng says now.
TEST(PngSuiteGoldenTable, IsUpToDateWithTheOracle) {
    std::ifstream table(std::string(REVIRU_TEST_DATA) + "/pngsuite-golden.tsv");
    ASSERT_TRUE(table.good()) << "run write_pngsuite_golden to create the table";
    std::string line;
    std::getline(table, line);
    EXPECT_EQ(line, dib_image::kGoldenHeading);
    // Table and list advance together, so one line missing, added or out of order makes the
    // following comparisons fail too; the first mismatch reported is the one to look at.
    for (const std::string& name : ValidSuiteFiles()) {
        ASSERT_TRUE(std::getline(table, line)) << "the table ends before " << name;
        const png_oracle::Expected expected = png_oracle::Decode(LoadTestFile("pngsuite/" + name));
        EXPECT_EQ(line, png_oracle::GoldenLine(name, expected));
    }
    // A newline ending the last line yields no further line here, but an extra blank line does and
    // fails the test.
    EXPECT_FALSE(std::getline(table, line)) << "the table has lines for no file: " << line;
}

}  // namespace

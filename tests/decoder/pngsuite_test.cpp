// The PngSuite on every build: the module against the golden table that the
// libpng oracle wrote (through either inflate path), and the corrupted files.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>

#include "read_helpers.h"
#include "support/dib_image.h"

namespace {

using namespace read_helpers;

std::map<std::string, std::string> GoldenTable() {
    std::ifstream table(std::string(REVIRU_TEST_DATA) + "/pngsuite-golden.tsv");
    std::map<std::string, std::string> lines;
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) lines[line.substr(0, line.find('\t'))] = line;
    return lines;
}

std::string ModuleLine(const std::string& name, const ReadResult& read) {
    Bytes paletteRgb;
    for (const host::Rgb& c : read.palette)
        paletteRgb.insert(paletteRgb.end(), {c.red, c.green, c.blue});
    return dib_image::GoldenLine(name, read.header.width, read.header.height,
                                 read.header.bytesPerLine, read.header.bitsPerPixel,
                                 read.header.xResolution, read.header.yResolution, paletteRgb,
                                 read.Pixels());
}

TEST(PngSuite, EveryValidFileReadsAsTheGoldenTableSays) {
    const auto golden = GoldenTable();
    ASSERT_FALSE(golden.empty());
    int checked = 0;
    for (const SuiteFile& file : SuiteFiles()) {
        if (file.corrupt) continue;
        SCOPED_TRACE(file.name);
        const auto expected = golden.find(file.name);
        ASSERT_NE(expected, golden.end()) << "no golden line";
        const Bytes png = LoadTestFile("pngsuite/" + file.name);
        for (std::uint16_t storage : {storageGlobalHandle, storagePointer}) {
            ReadOptions options;
            options.storage = storage;
            options.fillSeed = storage;
            // The global handle's read goes through zlib, the pointer's may
            // take the one-call path.
            std::optional<ZlibPathOnly> zlibOnly;
            if (storage == storageGlobalHandle) zlibOnly.emplace();
            const ReadResult read = ReadPng(png, options);
            ASSERT_EQ(read.headerResult, 1);
            EXPECT_EQ(read.pixelResult, 1);
            EXPECT_TRUE(read.guardsIntact);
            EXPECT_EQ(ModuleLine(file.name, read), expected->second);
        }
        ++checked;
    }
    EXPECT_EQ(static_cast<std::size_t>(checked), golden.size());
}

// The corrupted files must come back without a write outside the block: the
// one the header describes, or none at all when the header is refused.
TEST(PngSuite, CorruptFilesReturnCleanly) {
    for (const SuiteFile& file : SuiteFiles()) {
        if (!file.corrupt) continue;
        SCOPED_TRACE(file.name);
        const Bytes png = LoadTestFile("pngsuite/" + file.name);
        ASSERT_FALSE(png.empty());
        const ReadResult read = ReadPng(png);
        EXPECT_TRUE(read.guardsIntact);
        if (read.headerResult == 0) {
            EXPECT_TRUE(SameBytes(read.header, UntouchedHeader()));
            ReadOptions noBlock;
            noBlock.forceBlockBytes = true;
            EXPECT_TRUE(ReadPixels(png, 0, noBlock).guardsIntact);
        }
    }
}

}  // namespace

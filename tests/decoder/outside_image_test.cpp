// Bytes of a file that carry no image: a long run of zeros after IEND, a
// stream split over a great many empty IDAT chunks, other data after IEND.
// The image must come out exactly as from the same file without them. (How
// long such files take is measured in bench/, never here.)
#include <gtest/gtest.h>

#include "progress_recorder.h"
#include "read_helpers.h"
#include "support/png_writer.h"

namespace {

using namespace read_helpers;
namespace pw = png_writer;

struct Extra {
    const char* name;
    std::uint32_t emptyIdats;   // after the image's IDAT
    std::size_t trailingBytes;  // after IEND
    std::uint8_t trailingValue;
};

const Extra kExtras[] = {
    {"twentyMebibytesOfZerosAfterIend", 0, 20u << 20, 0},
    {"twoHundredThousandEmptyIdats", 200000, 0, 0},
    {"bytesAfterIendThatLookLikeALength", 0, 4096, 0x7F},
};

Bytes WithExtra(const pw::Image& image, const Bytes& stream, const Extra& extra) {
    Bytes empties;
    const Bytes empty = pw::Chunk("IDAT", {});
    for (std::uint32_t i = 0; i < extra.emptyIdats; ++i)
        empties.insert(empties.end(), empty.begin(), empty.end());
    // The empty chunks follow the data IDAT, so that they belong to its run.
    Bytes file = pw::File(image, 0, stream);
    const std::size_t iendAt = file.size() - 12;
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(iendAt), empties.begin(), empties.end());
    file.resize(file.size() + extra.trailingBytes, extra.trailingValue);
    return file;
}

class OutsideImage : public ::testing::TestWithParam<Extra> {};

TEST_P(OutsideImage, DecodesAsTheFileWithoutThem) {
    const pw::Image image = pw::RandomImage(40, 30, 8, 2, 17);
    const Bytes stream = pw::Compress(pw::ImageData(
        image, false, [](std::uint32_t row) { return static_cast<std::uint8_t>(row % 5); }));
    ProgressRecorder plainProgress;
    const ReadResult plain = ReadPng(pw::File(image, 0, stream));
    const std::vector<ProgressCall> plainCalls = plainProgress.calls();
    ASSERT_EQ(plain.pixelResult, 1);

    ProgressRecorder progress;
    const ReadResult read = ReadPng(WithExtra(image, stream, GetParam()));
    EXPECT_EQ(read.headerResult, 1);
    EXPECT_TRUE(SameBytes(read.header, plain.header));
    EXPECT_EQ(read.pixelResult, 1);
    EXPECT_TRUE(read.guardsIntact);
    EXPECT_TRUE(read.block == plain.block);
    EXPECT_EQ(progress.calls(), plainCalls);
}

INSTANTIATE_TEST_SUITE_P(Extras, OutsideImage, ::testing::ValuesIn(kExtras),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace

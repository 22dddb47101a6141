// Both decoders inflate several rows per zlib call, or the whole stream in
// one call. One row per zlib call is the reference: on every stream, whole or
// cut, damaged, short, too long or with a wrong check value, sequential or
// interlaced, the block, the progress calls and the result must be the same
// whatever number of rows a call asks for, and whether the one-call path is
// allowed or not.
#include <gtest/gtest.h>

#include <random>

#include "decoder/inflater.h"
#include "progress_recorder.h"
#include "read_helpers.h"
#include "support/faulty_heap.h"
#include "support/png_writer.h"

namespace {

using namespace read_helpers;
namespace pw = png_writer;

struct Seen {
    Bytes block;
    std::vector<ProgressCall> progress;
    int result;
    bool guardsIntact;
};

// Decodes `file` with zlib calls of at most `chunkBytes` bytes (1: one row
// each), the one-call path allowed or not.
Seen DecodeWith(const Bytes& file, std::uint32_t blockBytes, std::uint32_t chunkBytes,
                bool wholeAllowed) {
    SetInflateChunkBytes(chunkBytes);
    SetWholeInflateBound(wholeAllowed ? DefaultWholeInflateBound() : 0);
    ProgressRecorder progress;
    const ReadResult read = ReadPixels(file, blockBytes);
    SetInflateChunkBytes(kDefaultInflateChunkBytes);
    SetWholeInflateBound(DefaultWholeInflateBound());
    return {read.block, progress.calls(), read.pixelResult, read.guardsIntact};
}

// The stream variants: whole; cut after every `step` bytes; one byte changed
// at every `step` bytes; the check value wrong; a valid stream of fewer rows,
// ending inside a row or on its boundary; a valid stream of more rows.
std::vector<Bytes> StreamsOf(const pw::Image& image, bool interlaced, std::uint32_t seed) {
    std::mt19937 random(seed);
    auto filters = [&random](std::uint32_t) { return static_cast<std::uint8_t>(random() % 5); };
    const Bytes raw = pw::ImageData(image, interlaced, filters);
    std::vector<Bytes> streams;
    for (int level : {0, 6}) {
        const Bytes whole = pw::Compress(raw, level);
        streams.push_back(whole);
        const std::size_t step = whole.size() / 40 + 1;
        for (std::size_t at = 0; at < whole.size(); at += step) {
            streams.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at));
            Bytes changed = whole;
            changed[at] ^= static_cast<std::uint8_t>(1u << (at % 8));
            streams.push_back(changed);
        }
        Bytes wrongCheck = whole;
        wrongCheck.back() ^= 0x21;
        streams.push_back(wrongCheck);
    }
    const std::size_t rowBytes = raw.size() / image.height;
    for (std::size_t keep :
         {rowBytes / 2, rowBytes * 3, rowBytes * 5 + 1, raw.size() - 1, raw.size() - rowBytes})
        streams.push_back(
            pw::Compress(Bytes(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(keep))));
    Bytes longer = raw;
    longer.insert(longer.end(), raw.begin(),
                  raw.begin() + static_cast<std::ptrdiff_t>(3 * rowBytes + 2));
    streams.push_back(pw::Compress(longer));
    return streams;
}

struct Kind {
    const char* name;
    std::uint8_t depth, colorType;
    std::uint32_t width;
};

class ChunkedInflate : public ::testing::TestWithParam<Kind> {};

TEST_P(ChunkedInflate, SeesWhatOneRowPerCallSees) {
    const Kind& kind = GetParam();
    const pw::Image image = pw::RandomImage(kind.width, 23, kind.depth, kind.colorType, 17);
    const ReadResult full = ReadPng(pw::EncodeFile(image, false, 1));
    ASSERT_EQ(full.headerResult, 1);
    const auto blockBytes = static_cast<std::uint32_t>(full.block.size());
    const std::uint32_t rowBytes = pw::RowBytes(kind.width, pw::BitsPerPixel(image)) + 1;
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "sequential");
        int index = 0;
        const std::uint64_t wholeBefore = InflatePathsTaken().whole;
        for (const Bytes& stream : StreamsOf(image, interlaced, 5)) {
            const Bytes file = pw::File(image, interlaced ? 1 : 0, stream);
            const Seen reference = DecodeWith(file, blockBytes, 1, false);
            ASSERT_TRUE(reference.guardsIntact);
            // Two, three and seven rows per call, and the default (all 23 rows).
            for (const bool wholeAllowed : {false, true}) {
                for (std::uint32_t chunk :
                     {2 * rowBytes, 3 * rowBytes + 1, 7 * rowBytes + rowBytes / 2,
                      kDefaultInflateChunkBytes}) {
                    const Seen seen = DecodeWith(file, blockBytes, chunk, wholeAllowed);
                    SCOPED_TRACE(::testing::Message()
                                 << "stream " << index << ", " << chunk
                                 << (wholeAllowed ? ", one call allowed" : ""));
                    ASSERT_TRUE(seen.guardsIntact);
                    ASSERT_TRUE(seen.block == reference.block);
                    ASSERT_TRUE(seen.progress == reference.progress);
                    ASSERT_EQ(seen.result, reference.result);
                }
            }
            // Above the bound zlib reads the stream from the file as it
            // inflates, a chunk's data at a time: IDAT chunks of 1 and 7
            // bytes hand it over in pieces that end anywhere, the check value
            // included.
            for (const std::size_t idatSize : {std::size_t{1}, std::size_t{7}}) {
                const Bytes split = pw::File(image, interlaced ? 1 : 0, stream, {}, idatSize);
                const Seen seen = DecodeWith(split, blockBytes, kDefaultInflateChunkBytes, false);
                SCOPED_TRACE(::testing::Message() << "stream " << index << " in IDAT chunks of "
                                                  << idatSize << " bytes");
                ASSERT_TRUE(seen.guardsIntact);
                ASSERT_TRUE(seen.block == reference.block);
                ASSERT_TRUE(seen.progress == reference.progress);
                ASSERT_EQ(seen.result, reference.result);
            }
            ++index;
        }
        // The whole streams took the one-call path, the others zlib's.
        EXPECT_GT(InflatePathsTaken().whole, wholeBefore);
    }
}

// Above the bound the stream is never gathered: the largest buffer the module
// asks for is a run of rows, however long the stream; the pixels are those of
// the one-call path.
TEST(ChunkedInflate, AboveTheBoundTheStreamIsReadAsItInflates) {
    const pw::Image noise = pw::RandomImage(640, 400, 8, 2, 29);  // about 770 KB of stream
    const Bytes file = pw::EncodeFile(noise, false, 3);
    const ReadResult whole = ReadPng(file);
    ASSERT_EQ(whole.pixelResult, 1);
    const ZlibPathOnly zlibOnly;
    test_heap::ForgetLargestRequest();
    const ReadResult streamed = ReadPng(file);
    EXPECT_EQ(streamed.pixelResult, 1);
    EXPECT_TRUE(streamed.Pixels() == whole.Pixels());
    EXPECT_LE(test_heap::LargestRequest(), std::size_t{kDefaultInflateChunkBytes});
    EXPECT_LT(test_heap::LargestRequest() * 4, file.size());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChunkedInflate,
                         ::testing::Values(Kind{"grey1", 1, 0, 13}, Kind{"palette2", 2, 3, 9},
                                           Kind{"palette4", 4, 3, 7}, Kind{"palette8", 8, 3, 5},
                                           Kind{"rgb8", 8, 2, 9}, Kind{"grey16", 16, 0, 6},
                                           Kind{"rgb16", 16, 2, 5}, Kind{"greyAlpha8", 8, 4, 8},
                                           Kind{"greyAlpha16", 16, 4, 3},
                                           Kind{"rgbAlpha8", 8, 6, 7},
                                           Kind{"rgbAlpha16", 16, 6, 4}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace

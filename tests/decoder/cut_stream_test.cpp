// Files cut short at many points: nothing is written outside the block, and
// every bit the decoder leaves is either decoded (the same whatever the host
// had there) or the host's own: no undefined memory reaches the pixels. (Bits,
// not bytes: an interlaced pass sets one bit or nibble of a byte at a time.)
// The one-call inflate path and zlib's give the same block, progress and
// result for every cut.
#include <gtest/gtest.h>

#include "progress_recorder.h"
#include "read_helpers.h"
#include "support/temp_file.h"

namespace {

using namespace read_helpers;

// Reads the first `size` bytes of `file` into blocks pre-filled with two
// different patterns and checks both against each other.
void CheckCut(const Bytes& file, std::size_t size, std::uint32_t blockBytes) {
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
    ReadOptions first, second;
    second.fillSeed = 1;
    ProgressRecorder progress;
    const ReadResult a = ReadPixels(cut, blockBytes, first);
    const std::vector<ProgressCall> aProgress = progress.calls();
    const ReadResult b = ReadPixels(cut, blockBytes, second);
    ASSERT_TRUE(a.guardsIntact && b.guardsIntact) << "cut at " << size;
    {
        const ZlibPathOnly zlibOnly;
        progress.Clear();
        progress.Install();
        const ReadResult z = ReadPixels(cut, blockBytes, first);
        ASSERT_TRUE(z.block == a.block && progress.calls() == aProgress &&
                    z.pixelResult == a.pixelResult)
            << "cut at " << size << ": the inflate paths differ ";
    }
    if (a.block == b.block) return;
    for (std::size_t i = 0; i < blockBytes; ++i) {
        const auto differing = static_cast<std::uint8_t>(a.block[i] ^ b.block[i]);
        ASSERT_TRUE((a.block[i] & differing) == (FillByte(i, 0) & differing) &&
                    (b.block[i] & differing) == (FillByte(i, 1) & differing))
            << "cut at " << size << ": byte " << i << " is neither decoded nor the host's";
    }
}

void CheckCutsOf(const Bytes& file, std::size_t step) {
    const ReadResult full = ReadPng(file);
    ASSERT_EQ(full.headerResult, 1);
    const auto blockBytes = static_cast<std::uint32_t>(full.block.size());
    for (std::size_t size = 0; size < file.size(); size += step) {
        CheckCut(file, size, blockBytes);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(CutStreams, PngSuiteBasicFiles) {
    for (const SuiteFile& file : SuiteFiles()) {
        if (file.name.rfind("bas", 0) != 0) continue;  // every kind, interlaced and not
        SCOPED_TRACE(file.name);
        CheckCutsOf(LoadTestFile("pngsuite/" + file.name), 13);
    }
}

struct CorpusFile {
    const char* name;
    bool everyBuild;  // the larger ones run natively only, to keep Wine runs short
};

class CorpusCuts : public ::testing::TestWithParam<CorpusFile> {};

TEST_P(CorpusCuts, AtEvery97thByte) {
    if (!GetParam().everyBuild && REVIRU_CROSS_BUILD) GTEST_SKIP() << "native builds only";
    const Bytes file = test_file::ReadWholeFile(std::string(REVIRU_CORPUS) + "/" + GetParam().name);
    if (file.empty()) GTEST_SKIP() << "corpus file not found";
    CheckCutsOf(file, 97);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusCuts,
                         ::testing::Values(CorpusFile{"opencv-houghp-867x601-pal4.png", true},
                                           CorpusFile{"opencv-intersection-775x436-rgb8-adam7.png",
                                                      false},
                                           CorpusFile{"opencv-digits-2000x1000-g1.png", false}),
                         [](const auto& param) {
                             std::string name = param.param.name;
                             name = name.substr(0, name.find('.'));
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace

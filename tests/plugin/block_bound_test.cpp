// A movable block bounds the decode by its size: the file may change between
// fioReadHeader and fioReadDIBImg, and a block sized from the first answer
// must not take the second image. A save reads no more of a movable block
// than it holds either. Real movable blocks of either build
// (GlobalAlloc on Windows, the portable layer's elsewhere).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <utility>

#include "plugin/module_state.h"
#include "progress_recorder.h"
#include "reviru32.h"
#include "support/host_services.h"
#include "support/png_writer.h"
#include "support/temp_file.h"

namespace {

namespace pw = png_writer;
using Bytes = std::vector<std::uint8_t>;

// The host's pre-fill of a block whose image starts at byte `start`: the
// image's bytes get the same values whatever the start, so that blocks of
// either storage and any offset can be compared byte for byte.
Bytes FillPattern(std::size_t bytes, std::size_t start = 0) {
    Bytes fill(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        fill[i] = static_cast<std::uint8_t>((i - start) * 13 + 5);
    return fill;
}

// A new movable block of `bytes` bytes holding the pattern of an image at
// `start`; null when the host could not allocate it.
RvMemory NewPatternedBlock(std::uint32_t bytes, std::size_t start) {
    const RvMemory memory = host::AllocateBlock(bytes);
    if (!memory) return memory;
    const Bytes fill = FillPattern(bytes, start);
    std::memcpy(host::LockBlock(memory), fill.data(), bytes);
    host::UnlockBlock(memory);
    return memory;
}

// What one fioReadDIBImg left: its result, every byte of the host's region
// (the whole movable block, or the pointer block), the progress it reported.
struct Outcome {
    int result = 0;
    Bytes region;
    std::vector<ProgressCall> progress;
    bool locksBalanced = true;
};

// fioReadDIBImg into a movable block of `blockBytes` bytes, filled with the
// pattern of an image at `start`, at `offset`.
Outcome ReadIntoMovable(RvFile file, std::uint32_t blockBytes, std::int32_t offset,
                        std::size_t start = 0) {
    const RvMemory memory = NewPatternedBlock(blockBytes, start);
    EXPECT_TRUE(memory);
    Outcome outcome;
    if (!memory) return outcome;
    const std::uint32_t locks = host::LockCount(memory);
    ImageBuffer buffer{};
    buffer.storage = storageGlobalHandle;
    buffer.memoryHandle = memory;
    {
        ProgressRecorder recorder;
        outcome.result = fioReadDIBImg(file, &buffer, offset);
        outcome.progress = recorder.calls();
    }
    outcome.locksBalanced = host::LockCount(memory) == locks;
    const auto* bytes = static_cast<const std::uint8_t*>(host::LockBlock(memory));
    outcome.region.assign(bytes, bytes + blockBytes);
    host::UnlockBlock(memory);
    host::FreeBlock(memory);
    return outcome;
}

Outcome ReadIntoPointer(RvFile file, std::uint32_t blockBytes) {
    Outcome outcome;
    outcome.region = FillPattern(blockBytes);
    ImageBuffer buffer{};
    buffer.storage = storagePointer;
    buffer.bits = outcome.region.data();
    ProgressRecorder recorder;
    outcome.result = fioReadDIBImg(file, &buffer, 0);
    outcome.progress = recorder.calls();
    return outcome;
}

// The block size a host takes from fioReadHeader.
std::uint32_t HeaderBlockBytes(RvFile file) {
    ImageHeader header{};
    if (fioReadHeader(file, &header, 0) != 1) return 0;
    return std::uint32_t{header.bytesPerLine} * static_cast<std::uint32_t>(header.height);
}

// Replaces the file's contents in place (the same file, as an editor saving
// over it would), while the module's handle stays open.
void Rewrite(const test_file::TempFile& file, const Bytes& contents) {
    std::ofstream out(file.Path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(contents.data()),
              static_cast<std::streamsize>(contents.size()));
    ASSERT_TRUE(out.good());
}

struct ImageForm {
    std::uint32_t width, height;
    std::uint8_t depth, colorType;
    bool interlaced;
};

Bytes FileOf(const ImageForm& form, std::uint32_t seed) {
    return pw::EncodeFile(
        pw::RandomImage(form.width, form.height, form.depth, form.colorType, seed), form.interlaced,
        seed);
}

struct RewriteCase {
    const char* name;
    ImageForm before, after;
};

// Each later image needs more than the earlier one's block plus the 64 bytes
// past it that the guarded layout leaves: the check must count the offset.
const RewriteCase kRewrites[] = {
    {"greyBecomesRgb", {32, 32, 8, 0, false}, {32, 32, 8, 2, false}},
    {"threeMoreRows", {32, 32, 8, 0, false}, {32, 35, 8, 0, false}},
    {"oneBitBecomesEightBits", {64, 16, 1, 3, false}, {64, 16, 8, 3, false}},
    {"becomesInterlacedRgb", {40, 20, 4, 3, false}, {40, 20, 8, 2, true}},
};

struct Layout {
    const char* name;
    std::int32_t offset;     // where the image starts in the block
    std::uint32_t trailing;  // bytes of the block past the old image
};

const Layout kLayouts[] = {{"exactlyTheOldSize", 0, 0}, {"betweenGuards", 64, 64}};

class RewrittenFile : public ::testing::TestWithParam<std::tuple<RewriteCase, Layout>> {};

TEST_P(RewrittenFile, GivesZeroAndLeavesTheWholeBlockAsItWas) {
    const RewriteCase& c = std::get<0>(GetParam());
    const Layout& layout = std::get<1>(GetParam());
    test_file::TempFile file(FileOf(c.before, 1));
    const std::uint32_t oldBytes = HeaderBlockBytes(file.Handle());
    ASSERT_NE(oldBytes, 0u);
    Rewrite(file, FileOf(c.after, 2));

    const std::uint32_t blockBytes =
        static_cast<std::uint32_t>(layout.offset) + oldBytes + layout.trailing;
    const Outcome outcome = ReadIntoMovable(file.Handle(), blockBytes, layout.offset);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_TRUE(outcome.region == FillPattern(blockBytes)) << "the block was written";
    EXPECT_TRUE(outcome.locksBalanced);
    // As for a file without image data: the operation never started, so the
    // callback heard nothing and is still installed.
    EXPECT_TRUE(outcome.progress.empty());

    // The same block for the file as it is now decodes it.
    Rewrite(file, FileOf(c.after, 2));
    const std::uint32_t newBytes = HeaderBlockBytes(file.Handle());
    EXPECT_EQ(ReadIntoMovable(file.Handle(), newBytes, 0).result, 1);
}

INSTANTIATE_TEST_SUITE_P(Rewrites, RewrittenFile,
                         ::testing::Combine(::testing::ValuesIn(kRewrites),
                                            ::testing::ValuesIn(kLayouts)),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).name) + "_" +
                                    std::get<1>(param.param).name;
                         });

TEST(BlockBound, RefusedBlockLeavesTheCallbackAsAFileWithoutImageData) {
    const ImageForm grey{8, 8, 8, 0, false};
    test_file::TempFile file(FileOf(grey, 3));
    const std::uint32_t bytes = HeaderBlockBytes(file.Handle());
    const Bytes noImageData = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    test_file::TempFile empty(noImageData);
    for (RvFile handle : {file.Handle(), empty.Handle()}) {
        ProgressRecorder recorder;
        const RvMemory memory = host::AllocateBlock(bytes - 1);
        ImageBuffer buffer{};
        buffer.storage = storageGlobalHandle;
        buffer.memoryHandle = memory;
        EXPECT_EQ(fioReadDIBImg(handle, &buffer, 0), 0);
        EXPECT_TRUE(recorder.calls().empty());
        EXPECT_NE(installedCallback, nullptr);
        host::FreeBlock(memory);
    }
}

struct Placement {
    const char* name;
    std::int32_t offset;  // the argument
    std::int32_t start;   // the image's first byte in the block
    std::int32_t spare;   // block bytes beyond start + the image (negative: short)
    bool decodes;
};

// A right-sized block anywhere decodes; one byte short, or an image that would
// begin before the block, gets nothing.
const Placement kPlacements[] = {
    {"atZero", 0, 0, 0, true},
    {"atSixteen", 16, 16, 0, true},
    {"upperBitsOfOffsetIgnored", 0x70010, 16, 0, true},
    {"roomToSpare", 16, 16, 100, true},
    {"oneByteShort", 16, 16, -1, false},
    {"oneByteShortAtZero", 0, 0, -1, false},
    {"beforeTheBlock", 0xFFF0, 0, 16, false},
};

const ImageForm kForms[] = {
    {31, 9, 8, 2, false}, {13, 11, 4, 3, true}, {17, 5, 16, 6, false}, {9, 7, 2, 0, true}};

class MovableBlock : public ::testing::TestWithParam<Placement> {};

TEST_P(MovableBlock, DecodesExactlyAsAPointerBlockWhenItHoldsTheImage) {
    const Placement& p = GetParam();
    for (const ImageForm& form : kForms) {
        SCOPED_TRACE(std::to_string(form.width) + "x" + std::to_string(form.height) + " depth " +
                     std::to_string(form.depth) + " type " + std::to_string(form.colorType));
        test_file::TempFile file(FileOf(form, 7));
        const std::uint32_t bytes = HeaderBlockBytes(file.Handle());
        ASSERT_NE(bytes, 0u);
        const Outcome reference = ReadIntoPointer(file.Handle(), bytes);
        ASSERT_EQ(reference.result, 1);

        const auto blockBytes =
            static_cast<std::uint32_t>(p.start + static_cast<std::int32_t>(bytes) + p.spare);
        const auto start = static_cast<std::size_t>(p.start);
        const Bytes fill = FillPattern(blockBytes, start);
        const Outcome outcome = ReadIntoMovable(file.Handle(), blockBytes, p.offset, start);
        EXPECT_TRUE(outcome.locksBalanced);
        if (!p.decodes) {
            EXPECT_EQ(outcome.result, 0);
            EXPECT_TRUE(outcome.region == fill) << "the block was written";
            EXPECT_TRUE(outcome.progress.empty());
            continue;
        }
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.progress, reference.progress);
        Bytes expected = fill;
        std::copy(reference.region.begin(), reference.region.end(),
                  expected.begin() + static_cast<std::ptrdiff_t>(start));
        EXPECT_TRUE(outcome.region == expected) << "the block differs from the pointer block's";
    }
}

INSTANTIATE_TEST_SUITE_P(Placements, MovableBlock, ::testing::ValuesIn(kPlacements),
                         [](const auto& param) { return std::string(param.param.name); });

// The save side of the same rule: the block must hold the rows the save header
// describes, or nothing is read from it and nothing is written to the file.
struct SaveForm {
    std::int16_t width, height, bitsPerPixel;
};

const SaveForm kSaveForms[] = {{31, 9, 24}, {13, 11, 4}, {21, 3, 1}};

std::uint32_t DibBytes(const SaveForm& form) {
    const auto stride = (std::uint32_t(form.width) * std::uint32_t(form.bitsPerPixel) + 31) / 32 * 4;
    return stride * std::uint32_t(form.height);
}

// fioSaveHeader for `form` (a grey ramp palette below 24 bits), then
// fioSaveDIBImg of `buffer` at `offset`; the result and the file's bytes.
std::pair<int, Bytes> SaveFrom(const SaveForm& form, ImageBuffer* buffer, std::int32_t offset) {
    std::vector<host::Rgb> ramp;
    for (int i = 0; form.bitsPerPixel < 24 && i < 1 << form.bitsPerPixel; ++i) {
        const auto level = static_cast<std::uint8_t>(i * 255 / ((1 << form.bitsPerPixel) - 1));
        ramp.push_back({level, level, level});
    }
    ImageHeader header{};
    header.width = form.width;
    header.height = form.height;
    header.bitsPerPixel = form.bitsPerPixel;
    header.palette = ramp.empty() ? 0 : host::CreatePalette(ramp);
    fioSaveHeader(0, &header, 1, 0);
    test_file::TempFile file;
    const int result = fioSaveDIBImg(file.Handle(), buffer, offset);
    if (header.palette != 0) host::DeletePalette(header.palette);
    return {result, file.Contents()};
}

class MovableSaveBlock : public ::testing::TestWithParam<Placement> {};

TEST_P(MovableSaveBlock, SavesExactlyAsAPointerBlockWhenItHoldsTheImage) {
    const Placement& p = GetParam();
    for (const SaveForm& form : kSaveForms) {
        SCOPED_TRACE(std::to_string(form.width) + "x" + std::to_string(form.height) + " at " +
                     std::to_string(form.bitsPerPixel) + " bits");
        const std::uint32_t bytes = DibBytes(form);
        Bytes pixels = FillPattern(bytes);
        ImageBuffer pointer{};
        pointer.storage = storagePointer;
        pointer.bits = pixels.data();
        const auto reference = SaveFrom(form, &pointer, 0);
        ASSERT_EQ(reference.first, 1);

        const auto blockBytes =
            static_cast<std::uint32_t>(p.start + static_cast<std::int32_t>(bytes) + p.spare);
        const RvMemory memory = NewPatternedBlock(blockBytes, static_cast<std::size_t>(p.start));
        ASSERT_TRUE(memory);
        const std::uint32_t locks = host::LockCount(memory);
        ImageBuffer movable{};
        movable.storage = storageGlobalHandle;
        movable.memoryHandle = memory;
        const auto saved = SaveFrom(form, &movable, p.offset);
        EXPECT_EQ(host::LockCount(memory), locks);
        host::FreeBlock(memory);
        if (p.decodes) {
            EXPECT_EQ(saved.first, 1);
            EXPECT_TRUE(saved.second == reference.second) << "the file differs from the pointer save's";
        } else {
            EXPECT_EQ(saved.first, 0);
            EXPECT_TRUE(saved.second.empty()) << "a refused save wrote to the file";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Placements, MovableSaveBlock, ::testing::ValuesIn(kPlacements),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace

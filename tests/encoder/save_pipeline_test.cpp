// The save pipeline end to end: the chunks and bytes of the worked cases, the
// options the profile holds at each save, progress, and where a failing save
// stops. The profile lies beside the test program, whose code is the module's.
#include <gtest/gtest.h>

#include <cstring>

#include "encoder/save_state.h"
#include "encoder/whole_deflate.h"
#include "platform/files.h"
#include "plugin/save_settings.h"
#include "save_fixture.h"
#include "save_test_platform.h"
#include "support/faulty_heap.h"
#include "support/temp_file.h"

namespace {

using namespace save_fixture;

const std::vector<int> kSuccess = {0, 16, 48, 96, 112, 144, 160};

class SavePipeline : public ::testing::Test {
protected:
    void SetUp() override { RemoveProfile(); }
    void TearDown() override { RemoveProfile(); }
};

HostImage OnePixelTrueColour() {
    HostImage image = MakeImage(1, 1, 24, 1);
    image.dib.bytes = {10, 20, 30, 0};  // blue, green, red, padding
    return image;
}

// The module's heap blocks, but for the data of saveHeader, which keeps the
// buffer of its last write until the module goes.
std::size_t LiveBlocksOfTheSave() {
    return test_heap::LiveBlocks() - (saveHeader.data != nullptr ? 1 : 0);
}

int DeflateLevelBits(const std::vector<Chunk>& chunks) {
    const Chunk* idat = FindChunk(chunks, "IDAT");
    return idat == nullptr || idat->data.size() < 2 ? -1 : idat->data[1] >> 6;
}

// --- What a save writes ---

TEST_F(SavePipeline, OnePixelTrueColourAtNormalQuality) {
    const Saved saved = Save(OnePixelTrueColour());
    ASSERT_EQ(saved.result, 1);
    const std::vector<Chunk> chunks = Chunks(saved.file);
    EXPECT_EQ(ChunkTypes(chunks), (std::vector<std::string>{"IHDR", "pHYs", "IDAT", "IEND"}));
    for (const Chunk& chunk : chunks) EXPECT_TRUE(chunk.crcMatches) << chunk.type;
    EXPECT_EQ(chunks[0].data, (Bytes{0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0}));
    EXPECT_EQ(ImageData(chunks), (Bytes{4, 30, 20, 10}));  // Paeth
    EXPECT_EQ(DeflateLevelBits(chunks), 2);                // level 6
    // The file is exactly these chunks: signature, 25, 21, 12 + L, 12 bytes.
    EXPECT_EQ(saved.file.size(), 8 + 25 + 21 + 12 + chunks[2].data.size() + 12);
}

TEST_F(SavePipeline, OnePixelTrueColourInterlaced) {
    WriteSettings(0, 1);
    const Saved saved = Save(OnePixelTrueColour());
    ASSERT_EQ(saved.result, 1);
    const std::vector<Chunk> chunks = Chunks(saved.file);
    EXPECT_EQ(chunks[0].data[12], 1);
    EXPECT_EQ(ImageData(chunks), (Bytes{0, 30, 20, 10}));
}

TEST_F(SavePipeline, PaletteOf256EntriesFollowsThePhysChunk) {
    const Saved saved = Save(MakeImage(5, 3, 8, 2));
    ASSERT_EQ(saved.result, 1);
    const std::vector<Chunk> chunks = Chunks(saved.file);
    ASSERT_EQ(ChunkTypes(chunks),
              (std::vector<std::string>{"IHDR", "pHYs", "PLTE", "IDAT", "IEND"}));
    EXPECT_EQ(chunks[2].data.size(), 768u);
}

TEST_F(SavePipeline, FourBitsAtBestSize) {
    WriteSettings(1, 0);
    const HostImage image = MakeImage(7, 4, 4, 3);
    const Saved saved = Save(image);
    ASSERT_EQ(saved.result, 1);
    const std::vector<Chunk> chunks = Chunks(saved.file);
    EXPECT_EQ(chunks[0].data[8], 4);
    EXPECT_EQ(chunks[0].data[9], 3);
    const Chunk* plte = FindChunk(chunks, "PLTE");
    ASSERT_NE(plte, nullptr);
    ASSERT_EQ(plte->data.size(), 48u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(plte->data[3 * i], image.palette[i].red);
        EXPECT_EQ(plte->data[3 * i + 1], image.palette[i].green);
        EXPECT_EQ(plte->data[3 * i + 2], image.palette[i].blue);
    }
    const Bytes data = ImageData(chunks);
    ASSERT_EQ(data.size(), 4u * 5u);
    for (std::size_t r = 0; r < 4; ++r) EXPECT_EQ(data[r * 5], 0) << "row " << r;
    EXPECT_EQ(DeflateLevelBits(chunks), 3);  // level 9
}

// The quality decides the deflate level and the filter of rows of 8 bits per
// sample; values the dialog never writes are Normal, any nonzero interlace
// value interlaces.
// The quality's level and filter, on both paths: one call (Normal Paeth at
// libdeflate 6, Best Size a filter chosen per row at 11, Best Speed Sub at 1)
// and zlib's (Average at 6, Paeth at 9, Sub at 1); the zlib header's level
// bits are the same. Interlaced rows are never filtered.
TEST_F(SavePipeline, ProfileValuesChooseLevelFilterAndInterlacing) {
    constexpr int kChosen = -1;  // any of the five types
    const struct {
        int quality, interlace;
        int levelBits;
        int oneCallFilter;
        std::uint8_t zlibFilter, interlaceMethod;
    } cases[] = {{0, 0, 2, 4, 3, 0}, {1, 0, 3, kChosen, 4, 0}, {2, 0, 0, 1, 1, 0},
                 {5, 0, 2, 4, 3, 0}, {7, 0, 2, 4, 3, 0},       {-1, 0, 2, 4, 3, 0},
                 {2, 1, 0, 0, 0, 1}, {0, 5, 2, 0, 0, 1}};
    const HostImage image = MakeImage(6, 5, 24, 4);
    for (const std::uint64_t bound : save_fixture::BothCompressors()) {
        const save_fixture::DeflateBound path(bound);
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << c.quality << "/" << c.interlace << " bound " << bound);
            WriteSettings(c.quality, c.interlace);
            const Saved saved = Save(image);
            ASSERT_EQ(saved.result, 1);
            const std::vector<Chunk> chunks = Chunks(saved.file);
            EXPECT_EQ(chunks[0].data[12], c.interlaceMethod);
            EXPECT_EQ(DeflateLevelBits(chunks), c.levelBits);
            const int filter = bound == 0 ? c.zlibFilter : c.oneCallFilter;
            const Bytes data = ImageData(chunks);
            for (std::size_t row = 0; row < 5 && c.interlaceMethod == 0; ++row) {
                if (filter == kChosen) {
                    EXPECT_LE(data[row * 19], 4);
                } else {
                    EXPECT_EQ(data[row * 19], filter);
                }
            }
        }
    }
}

TEST_F(SavePipeline, MissingProfileReadsAsZeroAndEverySaveReadsItAgain) {
    qualitySetting = 2;
    interlaceSetting = 1;
    loadSaveOptions();
    EXPECT_EQ(qualitySetting, 0);
    EXPECT_EQ(interlaceSetting, 0);

    const HostImage image = MakeImage(4, 4, 8, 5);
    WriteSettings(1, 0);
    EXPECT_EQ(DeflateLevelBits(Chunks(Save(image).file)), 3);
    WriteSettings(2, 1);
    const std::vector<Chunk> chunks = Chunks(Save(image).file);
    EXPECT_EQ(DeflateLevelBits(chunks), 0);
    EXPECT_EQ(chunks[0].data[12], 1);
    RemoveProfile();
    EXPECT_EQ(DeflateLevelBits(Chunks(Save(image).file)), 2);
}

TEST_F(SavePipeline, ProfileLiesBesideTheModule) {
    loadSaveOptions();
    EXPECT_EQ(std::string(profilePath), ProfilePath());
    EXPECT_STREQ(sectionName, "PNG");
    EXPECT_STREQ(keyName, "QUALITY");  // the last key read
}

TEST_F(SavePipeline, ResolutionGoesIntoPhysInPixelsPerMetre) {
    const struct {
        std::int16_t x, y;
        Bytes phys;
    } cases[] = {{72, 96, {0, 0, 0x0B, 0x13, 0, 0, 0x0E, 0xC4, 1}},
                 {300, 300, {0, 0, 0x2E, 0x23, 0, 0, 0x2E, 0x23, 1}},
                 // 39.37 times these ends in a half: 5906 and 9843, 1968 and
                 // 29527, as the double formula gives them on every build.
                 {150, 250, {0, 0, 0x17, 0x12, 0, 0, 0x26, 0x73, 1}},
                 {50, 750, {0, 0, 0x07, 0xB0, 0, 0, 0x73, 0x57, 1}},
                 {0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
                 // A negative resolution means nothing; as pixels per metre it
                 // would leave PNG's range of 0 to 2^31 - 1.
                 {-72, 96, {0, 0, 0, 0, 0, 0, 0x0E, 0xC4, 1}},
                 {-32768, -1, {0, 0, 0, 0, 0, 0, 0, 0, 1}}};
    for (const auto& c : cases) {
        HostImage image = MakeImage(2, 2, 24, 6);
        image.xResolution = c.x;
        image.yResolution = c.y;
        const Saved saved = Save(image);
        ASSERT_EQ(saved.result, 1);
        const std::vector<Chunk> chunks = Chunks(saved.file);
        const Chunk* phys = FindChunk(chunks, "pHYs");
        ASSERT_NE(phys, nullptr);
        EXPECT_EQ(phys->data, c.phys) << c.x << " dpi";
    }
}

TEST_F(SavePipeline, TrueColourIgnoresTheHostsPalette) {
    HostImage image = MakeImage(3, 3, 24, 7);
    image.palette = {{1, 2, 3}, {4, 5, 6}};
    const Saved saved = Save(image);
    ASSERT_EQ(saved.result, 1);
    const std::vector<Chunk> chunks = Chunks(saved.file);
    EXPECT_EQ(FindChunk(chunks, "PLTE"), nullptr);
}

// PNG allows at most 2^depth palette entries: a larger host palette gives its
// first ones.
TEST_F(SavePipeline, PaletteIsCutToTheBitDepth) {
    const struct {
        std::uint32_t bits;
        int hostEntries;
        std::size_t plteBytes;
    } cases[] = {{1, 16, 6}, {4, 200, 48}, {8, 256, 768}, {4, 5, 15}, {1, 1, 3}};
    for (const auto& c : cases) {
        const HostImage image = MakeImage(9, 2, c.bits, 8, c.hostEntries);
        const Saved saved = Save(image);
        ASSERT_EQ(saved.result, 1);
        const std::vector<Chunk> chunks = Chunks(saved.file);
        const Chunk* plte = FindChunk(chunks, "PLTE");
        ASSERT_NE(plte, nullptr);
        ASSERT_EQ(plte->data.size(), c.plteBytes) << c.bits << " bits";
        EXPECT_EQ(plte->data[0], image.palette[0].red);
    }
}

// --- What a save refuses, writing nothing ---

TEST_F(SavePipeline, RefusedImagesWriteNothing) {
    const struct {
        const char* name;
        std::uint32_t bits;
        std::int16_t recordedBits;
        std::int32_t usePalette;
        bool hostPalette;
        int interlace;
        std::vector<int> progress;
    } cases[] = {
        {"PaletteFlagZero", 8, 0, 0, true, 0, {0, 160}},
        {"NoPaletteHandle", 4, 0, 1, false, 0, {0, 160}},
        {"SixteenBits", 8, 16, 1, true, 0, {0, 160}},
        {"ThirtyTwoBits", 8, 32, 1, true, 1, {0, 160}},
        {"ThreeBits", 8, 3, 1, true, 0, {0, 160}},
        {"LowByteLooksLikeEight", 8, 264, 1, true, 0, {0, 160}},
        {"NegativeBits", 8, -8, 1, true, 0, {0, 160}},
        // Two bits interlaced: the passes are not cut for it.
        {"TwoBitsInterlaced", 2, 0, 1, true, 1, {0, 16, 160}},
    };
    for (const auto& c : cases) {
        WriteSettings(0, c.interlace);
        HostImage image = MakeImage(5, 5, c.bits, 9);
        if (!c.hostPalette) image.palette.clear();
        Request request;
        request.bitsPerPixel = c.recordedBits;
        request.usePalette = c.usePalette;
        const Saved saved = Save(image, request);
        EXPECT_EQ(saved.result, 0) << c.name;
        EXPECT_TRUE(saved.file.empty()) << c.name;
        EXPECT_EQ(Currents(saved.progress), c.progress) << c.name;
    }
}

TEST_F(SavePipeline, TwoBitsSequentialIsWritten) {
    const Saved saved = Save(MakeImage(5, 3, 2, 10));
    ASSERT_EQ(saved.result, 1);
    const std::vector<Chunk> chunks = Chunks(saved.file);
    EXPECT_EQ(chunks[0].data[8], 2);
    EXPECT_EQ(FindChunk(chunks, "PLTE")->data.size(), 12u);
}

TEST_F(SavePipeline, UnknownStorageFailsAndStillEndsProgress) {
    Request request;
    request.storage = 2;
    const Saved saved = Save(MakeImage(2, 2, 24, 11), request);
    EXPECT_EQ(saved.result, 0);
    EXPECT_TRUE(saved.file.empty());
    EXPECT_EQ(saved.progress, (std::vector<ProgressCall>{{0, 160, 0}, {0, 160, 160}}));
}

// --- Progress ---

TEST_F(SavePipeline, SuccessReportsTheSevenValues) {
    const HostImage image = MakeImage(3, 2, 8, 12);
    for (int interlace : {0, 1}) {
        WriteSettings(0, interlace);
        const Saved saved = Save(image);
        ASSERT_EQ(saved.result, 1);
        EXPECT_EQ(Currents(saved.progress), kSuccess);
        for (const ProgressCall& call : saved.progress) {
            EXPECT_EQ(call.start, 0);
            EXPECT_EQ(call.end, 160);
        }
    }
}

// The last call of a save uninstalls the callback: a second save without a
// new fioSetWaitingCallback reports nothing.
TEST_F(SavePipeline, SecondSaveWithoutNewCallbackReportsNothing) {
    ImageHeader header{};
    header.width = 1;
    header.height = 1;
    header.bitsPerPixel = 24;
    fioSaveHeader(0, &header, 0, 0);
    Bytes pixel = {1, 2, 3, 0};
    ImageBuffer buffer{};
    buffer.storage = storagePointer;
    buffer.bits = pixel.data();
    ProgressRecorder recorder;
    for (int save = 0; save < 2; ++save) {
        test_file::TempFile file;
        EXPECT_EQ(fioSaveDIBImg(file.Handle(), &buffer, 0), 1);
    }
    EXPECT_EQ(recorder.currents(), kSuccess);
}

// --- Where a failing save stops ---

// A read-only handle: the signature write delivers nothing.
TEST_F(SavePipeline, FailedSignatureWriteEndsTheSave) {
    test_file::TempFile file({}, test_file::Access::ReadOnly);
    const Saved saved = SaveTo(file.Handle(), MakeImage(4, 4, 24, 13));
    EXPECT_EQ(saved.result, 0);
    EXPECT_EQ(Currents(saved.progress), (std::vector<int>{0, 16, 48, 96, 160}));
    EXPECT_TRUE(file.Contents().empty());
}

// Allocation failures at each step of a filtered true-colour save. Through
// zlib: the strip buffer (0), the output (1), the IHDR data (2), the pHYs
// data (3), whose failure does not count. In one call: the strip of the whole
// data (0), whose failure sends the save through zlib; the sample of the data
// (1) and its zlib and libdeflate streams (2, 3), whose failure leaves
// libdeflate alone (which this image's sample chooses anyway); libdeflate's
// output block (4), whose failure sends the same save through zlib, which
// writes the same file; then IHDR (5) and pHYs (6) as before. Every buffer failing
// from the first on fails the save before any progress. The rows are
// filtered straight from the DIB, so no copy of the image is made and none
// can fail.
TEST_F(SavePipeline, AllocationFailuresStopWhereTheTableSays) {
    const std::vector<std::string> whole = {"IHDR", "pHYs", "IDAT", "IEND"};
    enum Expected { kAnyFile, kZlibFile, kLibdeflateFile };
    const struct {
        const char* name;
        bool zlibOnly;
        int failing;
        bool andAfter;
        int result;
        std::vector<int> progress;
        std::vector<std::string> chunks;
        bool signatureOnly;
        Expected file;
    } cases[] = {
        {"StripBuffer", true, 0, false, 0, {0, 160}, {}, false, kAnyFile},
        {"OutputBuffer", true, 1, false, 0, {0, 16, 48, 96, 160}, {}, false, kAnyFile},
        {"IhdrData", true, 2, false, 0, {0, 16, 48, 96, 112, 160}, {}, true, kAnyFile},
        {"PhysData", true, 3, false, 1, kSuccess, {"IHDR", "IDAT", "IEND"}, false, kAnyFile},
        {"WholeStripToZlib", false, 0, false, 1, kSuccess, whole, false, kZlibFile},
        {"SampleLeavesLibdeflate", false, 1, false, 1, kSuccess, whole, false, kLibdeflateFile},
        {"ZlibSampleStream", false, 2, false, 1, kSuccess, whole, false, kLibdeflateFile},
        {"LibdeflateSampleStream", false, 3, false, 1, kSuccess, whole, false, kLibdeflateFile},
        {"OneCallOutputToZlib", false, 4, false, 1, kSuccess, whole, false, kZlibFile},
        {"IhdrDataAfterOneCall", false, 5, false, 0, {0, 16, 48, 96, 112, 160}, {}, true, kAnyFile},
        {"PhysDataAfterOneCall",
         false,
         6,
         false,
         1,
         kSuccess,
         {"IHDR", "IDAT", "IEND"},
         false,
         kAnyFile},
        {"EveryBuffer", false, 0, true, 0, {0, 160}, {}, false, kAnyFile},
    };
    const HostImage image = MakeImage(6, 6, 24, 14);
    Bytes zlibFile;
    {
        const save_fixture::DeflateBound zlibOnly(0);
        zlibFile = Save(image).file;
    }
    const Bytes libdeflateFile = Save(image).file;
    ASSERT_NE(libdeflateFile, zlibFile);
    for (const auto& c : cases) {
        const save_fixture::DeflateBound bound(c.zlibOnly ? 0 : DefaultWholeDeflateBound());
        const std::size_t live = LiveBlocksOfTheSave();
        Saved saved;
        {
            test_heap::FailingScope failing(c.failing, c.andAfter);
            saved = Save(image);
        }
        EXPECT_EQ(saved.result, c.result) << c.name;
        EXPECT_EQ(Currents(saved.progress), c.progress) << c.name;
        if (c.signatureOnly) {
            EXPECT_EQ(saved.file.size(), 8u) << c.name;
        } else if (c.chunks.empty()) {
            EXPECT_TRUE(saved.file.empty()) << c.name;
        } else {
            EXPECT_EQ(ChunkTypes(Chunks(saved.file)), c.chunks) << c.name;
        }
        if (c.file != kAnyFile) {
            EXPECT_EQ(saved.file, c.file == kZlibFile ? zlibFile : libdeflateFile) << c.name;
        }
        EXPECT_EQ(LiveBlocksOfTheSave(), live) << c.name;
    }
}

// A palette image whose sample chooses zlib alone: where zlib's output cannot
// be had (the strip, the sample and its two streams come before it),
// libdeflate's stream is written instead, and the save succeeds.
TEST_F(SavePipeline, ZlibChosenAloneFallsBackToLibdeflate) {
    const HostImage image = MakeImage(4, 4, 8, 15);
    const Saved chosen = Save(image);
    Bytes zlibFile;
    {
        const save_fixture::DeflateBound zlibOnly(0);
        zlibFile = Save(image).file;
    }
    ASSERT_EQ(chosen.file, zlibFile);
    Saved saved;
    {
        test_heap::FailingScope failing(4);
        saved = Save(image);
    }
    EXPECT_EQ(saved.result, 1);
    EXPECT_EQ(Currents(saved.progress), kSuccess);
    EXPECT_EQ(ChunkTypes(Chunks(saved.file)),
              (std::vector<std::string>{"IHDR", "pHYs", "PLTE", "IDAT", "IEND"}));
    EXPECT_NE(saved.file, zlibFile);
}

// A palette that cannot be read: signature, IHDR and pHYs stay in the file.
TEST_F(SavePipeline, UnreadablePaletteStopsAfterThePhysChunk) {
    const HostImage image = MakeImage(4, 4, 8, 15);
    Saved saved;
    {
        // Strip buffer, the sample and its two streams, zlib's output (the
        // sample chose zlib alone), IHDR, pHYs, then the PLTE data.
        test_heap::FailingScope failing(7);
        saved = Save(image);
    }
    EXPECT_EQ(saved.result, 0);
    EXPECT_EQ(Currents(saved.progress), (std::vector<int>{0, 16, 48, 96, 112, 144, 160}));
    EXPECT_EQ(ChunkTypes(Chunks(saved.file)), (std::vector<std::string>{"IHDR", "pHYs"}));
    EXPECT_EQ(saved.file.size(), 8u + 25u + 21u);
}

// Writes that stop after N bytes, in each part of the stream: the file keeps
// exactly what the writes delivered, and progress ends at once.
TEST_F(SavePipeline, WritesFailingAfterNBytesStopTheSave) {
    const HostImage image = MakeImage(8, 8, 8, 16);
    const Saved whole = Save(image);
    ASSERT_EQ(whole.result, 1);
    const std::size_t idatEnd = whole.file.size() - 12;
    const struct {
        const char* name;
        std::size_t limit;
        std::vector<int> progress;
    } cases[] = {
        {"InSignature", 4, {0, 16, 48, 96, 160}},
        {"InIhdr", 8 + 10, {0, 16, 48, 96, 112, 160}},
        {"InPlte", 8 + 25 + 21 + 100, {0, 16, 48, 96, 112, 144, 160}},
        {"InIdat", idatEnd - 5, {0, 16, 48, 96, 112, 144, 160}},
        {"InIend", whole.file.size() - 3, {0, 16, 48, 96, 112, 144, 160}},
    };
    for (const auto& c : cases) {
        test_file::TempFile file;
        save_platform::Outcome outcome;
        const bool ran = save_platform::RunWithFileSizeLimit(
            c.limit,
            [&] {
                const Saved saved = SaveTo(file.Handle(), image);
                return save_platform::Outcome{saved.result, Currents(saved.progress)};
            },
            &outcome);
        if (!ran) GTEST_SKIP() << "no file size limit on this system";
        EXPECT_EQ(outcome.result, 0) << c.name;
        EXPECT_EQ(outcome.progress, c.progress) << c.name;
        const Bytes written = file.Contents();
        EXPECT_EQ(written, Bytes(whole.file.begin(), whole.file.begin() + c.limit)) << c.name;
    }
}

TEST_F(SavePipeline, WritesFromTheHandlesPositionOn) {
    Bytes before(100);
    for (std::size_t i = 0; i < before.size(); ++i) before[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    test_file::TempFile file(before);
    ASSERT_TRUE(platform::SetFilePosition(file.Handle(), 100, platform::SeekFrom::Start));
    const HostImage image = MakeImage(5, 4, 4, 17);
    const Saved saved = SaveTo(file.Handle(), image);
    ASSERT_EQ(saved.result, 1);
    const Bytes contents = file.Contents();
    ASSERT_GT(contents.size(), 100u);
    EXPECT_EQ(Bytes(contents.begin(), contents.begin() + 100), before);
    EXPECT_EQ(Bytes(contents.begin() + 100, contents.end()), Save(image).file);
}

// --- Reading back ---

// Every host kind at every quality, interlaced and not, over sizes from
// 1 x 1 up, with unused bits and empty passes: the module's own reader gives
// back the pixels, the size, the depth, the palette and the resolution.
TEST_F(SavePipeline, ReadsBackThroughTheModulesDecoder) {
    const std::uint32_t sizes[][2] = {{1, 1}, {2, 3}, {3, 1}, {4, 4}, {5, 7}, {9, 2}, {13, 17}};
    std::uint32_t seed = 100;
    for (std::uint32_t bits : {1u, 4u, 8u, 24u}) {
        for (int quality : {0, 1, 2}) {
            for (int interlace : {0, 1}) {
                WriteSettings(quality, interlace);
                for (const auto& size : sizes) {
                    HostImage image = MakeImage(size[0], size[1], bits, ++seed);
                    image.xResolution = 96;
                    image.yResolution = 300;
                    const Saved saved = Save(image);
                    ASSERT_EQ(saved.result, 1);
                    const ReadBack back = ReadWithModule(saved.file);
                    const std::string what =
                        std::to_string(bits) + " bits, quality " + std::to_string(quality) +
                        ", interlace " + std::to_string(interlace) + ", " +
                        std::to_string(size[0]) + "x" + std::to_string(size[1]);
                    ASSERT_EQ(back.headerResult, 1) << what;
                    EXPECT_EQ(back.pixelResult, 1) << what;
                    EXPECT_EQ(back.header.width, static_cast<std::int16_t>(size[0])) << what;
                    EXPECT_EQ(back.header.height, static_cast<std::int16_t>(size[1])) << what;
                    EXPECT_EQ(back.header.bitsPerPixel, static_cast<std::int16_t>(bits)) << what;
                    EXPECT_EQ(back.header.xResolution, 96) << what;
                    EXPECT_EQ(back.header.yResolution, 300) << what;
                    EXPECT_EQ(back.palette, image.palette) << what;
                    EXPECT_EQ(back.pixels, MaskedPixels(image.dib)) << what;
                }
            }
        }
    }
}

}  // namespace

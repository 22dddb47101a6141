// Calls into the built module from two threads wait for each other, and a
// call from inside the progress callback fails at once without disturbing
// the operation that runs the callback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "loaded_module.h"
#include "reviru32.h"
#include "support/png_writer.h"
#include "support/temp_file.h"

namespace {

namespace pw = png_writer;
using Bytes = std::vector<std::uint8_t>;

// Everything a host gets from reading one file: the record, the palette, the
// pixel block (a movable one) and both results.
struct Decoded {
    int headerResult = 0;
    Bytes record;
    std::vector<std::uint32_t> palette;
    int pixelResult = 0;
    Bytes block;

    bool operator==(const Decoded& o) const {
        return headerResult == o.headerResult && record == o.record && palette == o.palette &&
               pixelResult == o.pixelResult && block == o.block;
    }
};

Decoded Decode(const loaded_module::Exports& module, RvFile file) {
    Decoded decoded;
    ImageHeader header{};
    decoded.headerResult = module.readHeader(file, &header, 1);
    decoded.palette = loaded_module::PaletteColours(header.palette);
    loaded_module::DeletePalette(header.palette);
    header.palette = 0;
    const auto* record = reinterpret_cast<const std::uint8_t*>(&header);
    decoded.record.assign(record, record + sizeof header);
    if (decoded.headerResult != 1) return decoded;
    const std::uint32_t bytes =
        std::uint32_t{header.bytesPerLine} * static_cast<std::uint32_t>(header.height);
    const RvMemory memory = loaded_module::AllocateBlock(bytes);
    if (!memory) return decoded;
    std::memset(loaded_module::LockBlock(memory), 0x5A, bytes);
    loaded_module::UnlockBlock(memory);
    ImageBuffer buffer{};
    buffer.storage = storageGlobalHandle;
    buffer.memoryHandle = memory;
    decoded.pixelResult = module.readDib(file, &buffer, 0);
    const auto* pixels = static_cast<const std::uint8_t*>(loaded_module::LockBlock(memory));
    decoded.block.assign(pixels, pixels + bytes);
    loaded_module::UnlockBlock(memory);
    loaded_module::FreeBlock(memory);
    return decoded;
}

Bytes RgbFile(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    return pw::EncodeFile(pw::RandomImage(width, height, 8, 2, seed), false, seed);
}

// A palette image with its PLTE chunk of as many entries as the depth indexes.
Bytes PaletteFile(std::uint32_t width, std::uint32_t height, std::uint8_t depth, bool interlaced,
                  std::uint32_t seed) {
    const pw::Image image = pw::RandomImage(width, height, depth, 3, seed);
    Bytes entries(3u << depth);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = static_cast<std::uint8_t>(i * 37 + seed);
    const Bytes raw = pw::ImageData(
        image, interlaced, [](std::uint32_t row) { return static_cast<std::uint8_t>(row % 5); });
    return pw::File(image, interlaced ? 1 : 0, pw::Compress(raw), pw::Chunk("PLTE", entries));
}

class LoadedModule : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = loaded_module::Load();
        ASSERT_NE(module_, nullptr);
    }
    const loaded_module::Exports* module_ = nullptr;
};

TEST_F(LoadedModule, TwoThreadsDecodingGetWhatEachGetsAlone) {
    constexpr int kRounds = 200;
    // Different in every respect the decoders keep state for: colour type,
    // depth, interlacing, palette, size.
    test_file::TempFile rgb(RgbFile(96, 64, 11));
    test_file::TempFile palette(PaletteFile(72, 80, 4, true, 12));
    const Decoded rgbAlone = Decode(*module_, rgb.Handle());
    const Decoded paletteAlone = Decode(*module_, palette.Handle());
    ASSERT_EQ(rgbAlone.pixelResult, 1);
    ASSERT_EQ(paletteAlone.pixelResult, 1);
    ASSERT_FALSE(paletteAlone.palette.empty());

    int rgbDifferent = 0;
    int paletteDifferent = 0;
    loaded_module::RunTogether(
        [&] {
            for (int round = 0; round < kRounds; ++round)
                if (!(Decode(*module_, rgb.Handle()) == rgbAlone)) ++rgbDifferent;
        },
        [&] {
            for (int round = 0; round < kRounds; ++round)
                if (!(Decode(*module_, palette.Handle()) == paletteAlone)) ++paletteDifferent;
        });
    EXPECT_EQ(rgbDifferent, 0) << "of " << kRounds << " decodes";
    EXPECT_EQ(paletteDifferent, 0) << "of " << kRounds << " decodes";
}

// What the calls made from inside the callback answered.
struct Nested {
    int readHeader = -2;
    bool recordUntouched = false;
    RvPalette readPalette = 0;
    int readDib = -2;
    bool blockUntouched = false;
    int saveHeader = -2;
    int saveDib = -2;
    int setSaveOption = -2;
};

struct CallbackRun {
    const loaded_module::Exports* module = nullptr;
    RvFile file{};
    RvFile saveFile{};
    bool nest = false;
    bool nested = false;
    Nested answers;
    std::vector<int> currents;
};

CallbackRun* currentRun = nullptr;

int32_t RV_API Silent(int32_t, int32_t, int32_t) { return 0; }

// Makes every call the host could make into the module, once, from inside
// the first progress call.
void CallEveryExport(CallbackRun& run) {
    const loaded_module::Exports& m = *run.module;
    Nested& a = run.answers;
    ImageHeader header;
    std::memset(&header, 0xCD, sizeof header);
    ImageHeader untouched = header;
    a.readHeader = m.readHeader(run.file, &header, 1);
    a.recordUntouched = std::memcmp(&header, &untouched, sizeof header) == 0;
    a.readPalette = m.readPalette(run.file);
    // Room for the file's image, should the call go through.
    Bytes pixels(8192, 0xEE);
    ImageBuffer buffer{};
    buffer.storage = storagePointer;
    buffer.bits = pixels.data();
    a.readDib = m.readDib(run.file, &buffer, 0);
    a.blockUntouched = pixels == Bytes(8192, 0xEE);
    ImageHeader saved{};
    saved.width = 4;
    saved.height = 4;
    saved.bitsPerPixel = 24;
    a.saveHeader = m.saveHeader(0, &saved, 0, 0);
    a.saveDib = m.saveDib(run.saveFile, &buffer, 0);
    a.setSaveOption = m.setSaveOption();
    // Ignored: the operation keeps reporting to this callback.
    m.setCallback(&Silent);
}

int32_t RV_API Reentering(int32_t, int32_t, int32_t current) {
    CallbackRun& run = *currentRun;
    run.currents.push_back(current);
    if (run.nest && !run.nested) {
        run.nested = true;
        CallEveryExport(run);
    }
    return 0;
}

struct Operation {
    const char* name;
    bool save;
};

class CallFromCallback : public LoadedModule, public ::testing::WithParamInterface<Operation> {
protected:
    // Runs the operation with the re-entering callback installed; `nest`
    // makes the callback call into the module.
    CallbackRun Run(bool nest, Bytes& block, Bytes& written) {
        // A palette image, so that every nested read has something to hand out.
        test_file::TempFile png(PaletteFile(24, 20, 8, false, 5));
        test_file::TempFile out;
        test_file::TempFile saveTarget;
        CallbackRun run;
        run.module = module_;
        run.file = png.Handle();
        run.saveFile = saveTarget.Handle();
        run.nest = nest;
        currentRun = &run;
        ImageHeader header{};
        EXPECT_EQ(module_->readHeader(png.Handle(), &header, 1), 1);
        block.assign(std::size_t{header.bytesPerLine} * static_cast<std::size_t>(header.height),
                     0x33);
        ImageBuffer buffer{};
        buffer.storage = storagePointer;
        buffer.bits = block.data();
        int result = 0;
        if (GetParam().save) {
            EXPECT_EQ(module_->readDib(png.Handle(), &buffer, 0), 1);
            EXPECT_EQ(module_->saveHeader(0, &header, 1, 0), 1);
            module_->setCallback(&Reentering);
            result = module_->saveDib(out.Handle(), &buffer, 0);
        } else {
            module_->setCallback(&Reentering);
            result = module_->readDib(png.Handle(), &buffer, 0);
        }
        module_->setCallback(nullptr);
        currentRun = nullptr;
        loaded_module::DeletePalette(header.palette);
        EXPECT_EQ(result, 1);
        written = out.Contents();
        EXPECT_TRUE(saveTarget.Contents().empty()) << "the nested save wrote";
        // The module takes calls again.
        EXPECT_EQ(module_->readHeader(png.Handle(), &header, 0), 1);
        return run;
    }
};

TEST_P(CallFromCallback, FailsAtOnceAndTheOperationGoesOnUndisturbed) {
    Bytes plainBlock, plainFile, nestedBlock, nestedFile;
    const CallbackRun plain = Run(false, plainBlock, plainFile);
    const CallbackRun nested = Run(true, nestedBlock, nestedFile);
    ASSERT_TRUE(nested.nested);
    EXPECT_EQ(nested.answers.readHeader, 0);
    EXPECT_TRUE(nested.answers.recordUntouched);
    EXPECT_EQ(nested.answers.readPalette, RvPalette{});
    EXPECT_EQ(nested.answers.readDib, 0);
    EXPECT_TRUE(nested.answers.blockUntouched);
    EXPECT_EQ(nested.answers.saveHeader, 0);
    EXPECT_EQ(nested.answers.saveDib, 0);
    EXPECT_EQ(nested.answers.setSaveOption, -1);
    // The same progress, pixels and file as without the nested calls.
    EXPECT_EQ(nested.currents, plain.currents);
    EXPECT_GT(plain.currents.size(), 2u);
    EXPECT_TRUE(nestedBlock == plainBlock);
    EXPECT_TRUE(nestedFile == plainFile);
}

INSTANTIATE_TEST_SUITE_P(Operations, CallFromCallback,
                         ::testing::Values(Operation{"decode", false}, Operation{"save", true}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace

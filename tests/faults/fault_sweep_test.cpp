// Fault sweeps: every allocation, write, read and seek of a whole decode or
// save fails in turn, one N after the other. Whatever fails, the module ends
// with a failure result or the right image, gives back every block it took,
// stays inside the host's block, and a save that reports success leaves a
// file that others accept.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "decoder/inflater.h"
#include "encoder/save_state.h"
#include "faulty_files.h"
#include "save_fixture.h"
#include "support/faulty_heap.h"
#include "support/host_services.h"
#include "support/png_writer.h"
#include "support/temp_file.h"
#ifdef REVIRU_HAVE_ORACLES
#include <cstdlib>

#include "support/png_oracle.h"
#endif

namespace {

namespace pw = png_writer;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kGuardBytes = 64;
constexpr std::uint8_t kGuard = 0xC3;
constexpr std::uint8_t kHostFill = 0x5A;

// --- What a host gets from a decode ---

struct Decoded {
    int headerResult = 0;
    ImageHeader header{};
    std::vector<host::Rgb> palette;
    bool paletteHandedOut = false;
    int pixelResult = 0;
    Bytes block;
    bool guardsIntact = true;
};

// fioReadHeader with a palette, then fioReadDIBImg into a guarded block of
// `blockBytes` (none for 0); `around` runs the two calls (where a fault is armed).
Decoded Decode(const Bytes& png, std::size_t blockBytes,
               const std::function<void(const std::function<void(RvFile)>&, RvFile)>& around) {
    test_file::TempFile file(png);
    Decoded out;
    Bytes region(kGuardBytes + blockBytes + kGuardBytes, kGuard);
    std::memset(region.data() + kGuardBytes, kHostFill, blockBytes);
    std::memset(&out.header, 0xCD, sizeof out.header);
    around(
        [&](RvFile handle) {
            out.headerResult = fioReadHeader(handle, &out.header, 1);
            if (blockBytes == 0) return;  // the header alone
            ImageBuffer buffer{};
            buffer.storage = storagePointer;
            buffer.bits = region.data() + kGuardBytes;
            out.pixelResult = fioReadDIBImg(handle, &buffer, 0);
        },
        file.Handle());
    if (out.headerResult == 1 && out.header.palette != 0) {
        out.paletteHandedOut = true;
        out.palette = host::PaletteColours(out.header.palette);
        host::DeletePalette(out.header.palette);
    }
    out.header.palette = 0;
    for (std::size_t i = 0; i < kGuardBytes; ++i)
        out.guardsIntact =
            out.guardsIntact && region[i] == kGuard && region[region.size() - 1 - i] == kGuard;
    out.block.assign(region.begin() + kGuardBytes, region.end() - kGuardBytes);
    return out;
}

void RunPlain(const std::function<void(RvFile)>& calls, RvFile file) { calls(file); }

// A faulted decode is sound when each call either failed or gave what the
// clean one gave; a palette that could not be made is no palette.
void ExpectSoundDecode(const Decoded& faulted, const Decoded& clean) {
    EXPECT_TRUE(faulted.guardsIntact);
    if (faulted.headerResult == 1) {
        EXPECT_EQ(std::memcmp(&faulted.header, &clean.header, sizeof clean.header), 0);
        if (faulted.paletteHandedOut) {
            EXPECT_EQ(faulted.palette, clean.palette);
        }
    }
    if (faulted.pixelResult == 1) {
        EXPECT_EQ(faulted.block, clean.block);
    }
}

// --- The images of each kind ---

// Runs `sweepOnce` with each of the `count` allocations of a clean run (and
// one past them) failing, once and from then on.
template <typename SweepOnce>
void SweepEveryAllocation(int count, SweepOnce sweepOnce) {
    for (const bool andAfter : {false, true})
        for (int n = 0; n <= count; ++n)
            sweepOnce(
                [n, andAfter](RvFile) {
                    test_heap::FailAllocation(n, andAfter, test_heap::kEveryUser);
                    return true;
                },
                "allocation " + std::to_string(n) + (andAfter ? " and on" : " once"));
}

struct DecodeKind {
    const char* name;
    std::uint8_t bitDepth;
    std::uint8_t colorType;
    bool interlaced;
    std::uint32_t width = 9;
    std::uint32_t height = 7;
    std::size_t idatSize = 1 << 20;  // the longest IDAT chunk
};

// The reading exports read a small file in one piece; the large one spans
// several windows, with IDAT chunks both shorter and longer than a window, so
// that the refills and the reads straight into the stream fail in turn too.
const DecodeKind kDecodeKinds[] = {
    {"Palette", 4, 3, false},     {"Grey", 8, 0, false},
    {"Rgb", 8, 2, false},         {"Rgba", 8, 6, false},
    {"Deep", 16, 2, false},       {"Adam7", 8, 2, true},
    {"Adam7Palette", 2, 3, true}, {"Large", 8, 2, false, 300, 200, 70000},
};

Bytes KindFile(const DecodeKind& kind) {
    const pw::Image image =
        pw::RandomImage(kind.width, kind.height, kind.bitDepth, kind.colorType, 77);
    Bytes plte;
    if (kind.colorType == 3) {
        Bytes colours;
        for (std::uint32_t i = 0; i < (1u << kind.bitDepth) * 3; ++i)
            colours.push_back(static_cast<std::uint8_t>(i * 37 + 5));
        plte = pw::Chunk("PLTE", colours);
    }
    const Bytes raw =
        pw::ImageData(image, kind.interlaced, [](std::uint32_t row) { return row % 5; });
    return pw::File(image, kind.interlaced ? 1 : 0, pw::Compress(raw), plte, kind.idatSize);
}

std::string KindName(const ::testing::TestParamInfo<DecodeKind>& info) { return info.param.name; }

class DecodeSweep : public ::testing::TestWithParam<DecodeKind> {
protected:
    void SetUp() override {
        png_ = KindFile(GetParam());
        clean_ = Decode(png_, 0, RunPlain);  // the header tells the block's size
        ASSERT_EQ(clean_.headerResult, 1);
        blockBytes_ = std::size_t{clean_.header.bytesPerLine} *
                      static_cast<std::size_t>(clean_.header.height);
        clean_ = Decode(png_, blockBytes_, RunPlain);
        ASSERT_EQ(clean_.pixelResult, 1);
    }

    // Runs the decode with `arm` before its calls; checks the outcome and
    // that nothing leaked.
    void SweepOnce(const std::function<bool(RvFile)>& arm, const std::string& trace) {
        SCOPED_TRACE(trace);
        const std::size_t live = test_heap::LiveBlocks();
        const std::size_t layer = test_heap::LiveLayerBlocks();
        bool armed = true;
        const Decoded faulted = Decode(png_, blockBytes_, [&](const auto& calls, RvFile file) {
            armed = arm(file);
            calls(file);
            test_heap::Reset();
            faulty_files::Disarm();
        });
        if (!armed) GTEST_SKIP() << "no file faults on this platform";
        ExpectSoundDecode(faulted, clean_);
        EXPECT_EQ(test_heap::LiveBlocks(), live);
        EXPECT_EQ(test_heap::LiveLayerBlocks(), layer);
    }

    Bytes png_;
    Decoded clean_;
    std::size_t blockBytes_ = 0;
};

// Sets the largest image the decoders inflate in one call while it lives.
class WholeInflateBound {
public:
    explicit WholeInflateBound(std::uint64_t bytes) { SetWholeInflateBound(bytes); }
    ~WholeInflateBound() { SetWholeInflateBound(DefaultWholeInflateBound()); }
    WholeInflateBound(const WholeInflateBound&) = delete;
    WholeInflateBound& operator=(const WholeInflateBound&) = delete;
};

// Over both inflate paths: the one-call path (whose failures fall back to
// zlib's) and zlib's alone.
TEST_P(DecodeSweep, EveryAllocationFailingInTurn) {
    for (const std::uint64_t bound : {DefaultWholeInflateBound(), std::uint64_t{0}}) {
        SCOPED_TRACE(bound == 0 ? "through zlib" : "one call allowed");
        const WholeInflateBound path(bound);
        const int before = test_heap::Allocations(test_heap::kEveryUser);
        Decode(png_, blockBytes_, RunPlain);
        const int count = test_heap::Allocations(test_heap::kEveryUser) - before;
        ASSERT_GT(count, 2);
        SweepEveryAllocation(
            count, [this](const auto& arm, const std::string& trace) { SweepOnce(arm, trace); });
    }
}

// The number of calls of `call` that a clean decode makes; -1 where the
// platform cannot count them.
int CountCalls(const Bytes& png, std::size_t blockBytes, faulty_files::Call call) {
    int count = -1;
    Decode(png, blockBytes, [&](const auto& calls, RvFile file) {
        if (!faulty_files::Arm(file, call, 1 << 30, faulty_files::Fault::Once)) return;
        calls(file);
        count = faulty_files::Calls();
        faulty_files::Disarm();
    });
    return count;
}

// A read that moves no byte is the end of the file, as a cut file gives it,
// which the module reads as far as it goes: not a fault, so not swept here.
TEST_P(DecodeSweep, EveryReadAndSeekFailingInTurn) {
    using faulty_files::Call;
    using faulty_files::Fault;
    const struct {
        Call call;
        Fault fault;
        const char* name;
    } faults[] = {
        {Call::Read, Fault::Once, "read fails once"},
        {Call::Read, Fault::FromThenOn, "reads fail from then on"},
        {Call::Read, Fault::Short, "read comes back short"},
        {Call::Seek, Fault::Once, "seek fails once"},
        {Call::Seek, Fault::FromThenOn, "seeks fail from then on"},
    };
    // Within the bound the stream is gathered before anything is decoded;
    // through zlib alone it is read from the file as it inflates.
    for (const std::uint64_t bound : {DefaultWholeInflateBound(), std::uint64_t{0}}) {
        SCOPED_TRACE(bound == 0 ? "read as it inflates" : "gathered");
        const WholeInflateBound path(bound);
        for (const auto& f : faults) {
            const int count = CountCalls(png_, blockBytes_, f.call);
            if (count < 0) GTEST_SKIP() << "no file faults on this platform";
            ASSERT_GT(count, 0);
            for (int n = 0; n <= count; ++n)
                SweepOnce([&](RvFile file) { return faulty_files::Arm(file, f.call, n, f.fault); },
                          std::string(f.name) + " at call " + std::to_string(n));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DecodeSweep, ::testing::ValuesIn(kDecodeKinds), KindName);

// --- Saves of each host kind ---

struct SaveKind {
    const char* name;
    std::uint32_t bitsPerPixel;
    int interlace;
    std::uint32_t width = 11, height = 6;
};

// The small images fit the output buffer's first block; the noise of 96 x 64
// pixels makes it grow twice, so that a growth fails in turn as well.
const SaveKind kSaveKinds[] = {
    {"OneBit", 1, 0},
    {"FourBits", 4, 0},
    {"EightBits", 8, 0},
    {"TrueColour", 24, 0},
    {"OneBitAdam7", 1, 1},
    {"FourBitsAdam7", 4, 1},
    {"EightBitsAdam7", 8, 1},
    {"TrueColourAdam7", 24, 1},
    {"TrueColourGrowing", 24, 0, 96, 64},
    {"TrueColourAdam7Growing", 24, 1, 96, 64},
};

std::string SaveKindName(const ::testing::TestParamInfo<SaveKind>& info) { return info.param.name; }

// Blocks on the module's heap, less the one the module keeps from save to
// save (the IHDR bytes of the latest save).
std::size_t CallBlocks() { return test_heap::LiveBlocks() - (saveHeader.data != nullptr ? 1 : 0); }

#ifdef REVIRU_HAVE_ORACLES
bool PngcheckPasses(const Bytes& file) {
    test_file::TempFile copy(file);
    return std::system(("pngcheck -q " + copy.Path() + " >/dev/null 2>&1").c_str()) == 0;
}
#endif

class SaveSweep : public ::testing::TestWithParam<SaveKind> {
protected:
    void SetUp() override {
        save_fixture::WriteSettings(0, GetParam().interlace);
        image_ = save_fixture::MakeImage(GetParam().width, GetParam().height,
                                         GetParam().bitsPerPixel, 91);
        image_.xResolution = 300;
        image_.yResolution = 300;
    }
    void TearDown() override { save_fixture::RemoveProfile(); }

    struct Outcome {
        int result = -1;
        Bytes file;
        bool armed = true;
        int fileCalls = 0;  // of the armed kind
    };

    // fioSaveHeader, then fioSaveDIBImg with `arm` run just before it.
    Outcome SaveWith(const std::function<bool(RvFile)>& arm) {
        test_file::TempFile file;
        ImageHeader header{};
        header.width = static_cast<std::int16_t>(image_.dib.width);
        header.height = static_cast<std::int16_t>(image_.dib.height);
        header.bitsPerPixel = static_cast<std::int16_t>(image_.bitsPerPixel);
        header.xResolution = image_.xResolution;
        header.yResolution = image_.yResolution;
        header.palette = image_.palette.empty() ? 0 : host::CreatePalette(image_.palette);
        fioSaveHeader(0, &header, 1, 0);
        Bytes pixels = image_.dib.bytes;
        ImageBuffer buffer{};
        buffer.storage = storagePointer;
        buffer.bits = pixels.data();
        Outcome out;
        out.armed = arm(file.Handle());
        out.result = fioSaveDIBImg(file.Handle(), &buffer, 0);
        out.fileCalls = faulty_files::Calls();
        test_heap::Reset();
        faulty_files::Disarm();
        EXPECT_EQ(pixels, image_.dib.bytes);  // the host's block is only read
        if (header.palette != 0) host::DeletePalette(header.palette);
        out.file = file.Contents();
        return out;
    }

    // A save that reports success wrote a whole, readable PNG file of the image.
    void ExpectSoundFile(const Bytes& file) {
        const auto chunks = save_fixture::Chunks(file);
        ASSERT_FALSE(chunks.empty());
        for (const auto& chunk : chunks) EXPECT_TRUE(chunk.crcMatches) << chunk.type;
        EXPECT_EQ(chunks.back().type, "IEND");
        const save_fixture::ReadBack back = save_fixture::ReadWithModule(file);
        EXPECT_EQ(back.pixelResult, 1);
        EXPECT_EQ(back.pixels, save_fixture::MaskedPixels(image_.dib));
#ifdef REVIRU_HAVE_ORACLES
        EXPECT_TRUE(PngcheckPasses(file));
        const png_oracle::Expected oracle = png_oracle::Decode(file);
        EXPECT_TRUE(oracle.decoded) << oracle.error;
        EXPECT_EQ(oracle.dib, save_fixture::MaskedPixels(image_.dib));
#endif
    }

    void SweepOnce(const std::function<bool(RvFile)>& arm, const std::string& trace) {
        SCOPED_TRACE(trace);
        const std::size_t live = CallBlocks();
        const std::size_t layer = test_heap::LiveLayerBlocks();
        const Outcome out = SaveWith(arm);
        if (!out.armed) GTEST_SKIP() << "no file faults on this platform";
        EXPECT_TRUE(out.result == 0 || out.result == 1);
        if (out.result == 1) {
            ExpectSoundFile(out.file);
        }
        EXPECT_EQ(CallBlocks(), live);
        EXPECT_EQ(test_heap::LiveLayerBlocks(), layer);
    }

    save_fixture::HostImage image_;
};

TEST_P(SaveSweep, EveryAllocationFailingInTurn) {
    const int before = test_heap::Allocations(test_heap::kEveryUser);
    ASSERT_EQ(SaveWith([](RvFile) { return true; }).result, 1);
    const int count = test_heap::Allocations(test_heap::kEveryUser) - before;
    ASSERT_GT(count, 2);
    SweepEveryAllocation(
        count, [this](const auto& arm, const std::string& trace) { SweepOnce(arm, trace); });
}

TEST_P(SaveSweep, EveryWriteFailingInTurn) {
    using faulty_files::Fault;
    const Outcome clean = SaveWith([](RvFile file) {
        return faulty_files::Arm(file, faulty_files::Call::Write, 1 << 30, Fault::Once);
    });
    if (!clean.armed) GTEST_SKIP() << "no file faults on this platform";
    ASSERT_EQ(clean.result, 1);
    ASSERT_GT(clean.fileCalls, 3);
    const struct {
        Fault fault;
        const char* name;
    } faults[] = {{Fault::Once, "fails once"},
                  {Fault::FromThenOn, "fails from then on"},
                  {Fault::Short, "comes back short"},
                  {Fault::Zero, "writes nothing"}};
    for (const auto& f : faults)
        for (int n = 0; n <= clean.fileCalls; ++n)
            SweepOnce(
                [&](RvFile file) {
                    return faulty_files::Arm(file, faulty_files::Call::Write, n, f.fault);
                },
                "write " + std::to_string(n) + " " + f.name);
}

// The resolution is the one chunk a save goes on without, but only while no
// byte of it went out: a file with part of a pHYs chunk is no PNG file.
TEST_P(SaveSweep, PhysFailingWritesFailTheSaveOnceAByteWentOut) {
    using faulty_files::Fault;
    // The signature (one write) and IHDR (length, type, data, CRC) go first;
    // pHYs takes the next four writes.
    constexpr int kPhysLength = 5;
    const struct {
        int call;
        Fault fault;
        int result;
    } cases[] = {
        {kPhysLength, Fault::Once, 1},       {kPhysLength, Fault::Zero, 1},
        {kPhysLength, Fault::FromThenOn, 0}, {kPhysLength + 1, Fault::Once, 0},
        {kPhysLength + 2, Fault::Zero, 0},   {kPhysLength + 3, Fault::Once, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("write " + std::to_string(c.call));
        const Outcome out = SaveWith([&](RvFile file) {
            return faulty_files::Arm(file, faulty_files::Call::Write, c.call, c.fault);
        });
        if (!out.armed) GTEST_SKIP() << "no file faults on this platform";
        EXPECT_EQ(out.result, c.result);
        if (out.result == 1) {
            ExpectSoundFile(out.file);
            EXPECT_EQ(save_fixture::FindChunk(save_fixture::Chunks(out.file), "pHYs"), nullptr);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SaveSweep, ::testing::ValuesIn(kSaveKinds), SaveKindName);

}  // namespace

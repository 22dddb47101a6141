// The one-call path of the encoders: libdeflate deflates the whole laid-out
// data where it fits the bound, at every level and from the smallest images
// on, into the same image data as zlib's streaming path; the bound decides
// the path, a stream that does not fit its room goes through zlib, and a
// second layout is kept only where its stream is shorter.
#include <gtest/gtest.h>

#include "container/idat_stream.h"
#include "encoder/encode_geometry.h"
#include "encoder/filter_row.h"
#include "encoder/interlaced_encoder.h"
#include "encoder/sequential_encoder.h"
#include "encoder/whole_deflate.h"
#include "encoder_fixtures.h"
#include "stream_bytes.h"
#include "support/faulty_heap.h"

namespace {

using encoder_fixtures::Bytes;
using encoder_fixtures::Dib;
using encoder_fixtures::FillHeader;
using encoder_fixtures::Inflate;
using encoder_fixtures::RandomDib;

class Bound {
public:
    explicit Bound(std::uint64_t bytes) { SetWholeDeflateBound(bytes); }
    ~Bound() { SetWholeDeflateBound(DefaultWholeDeflateBound()); }
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;
};

struct Encoded {
    ResultCode result = ResultCode::Failed;
    bool oneCall = false;
    Bytes stream, data;
};

struct Settings {
    std::uint8_t filter = 4;
    int zlibLevel = 6, wholeLevel = 6, alternativeLevel = 0;
    std::int32_t alternativeFilter = 0;
    std::uint32_t zlibTrialPercent = 0;
};

Encoded Encode(const Dib& dib, bool interlaced, const Settings& s) {
    IdatStream idat;
    idat.compressionLevel = s.zlibLevel;
    idat.wholeLevel = s.wholeLevel;
    idat.alternativeLevel = s.alternativeLevel;
    idat.alternativeFilter = s.alternativeFilter;
    idat.zlibTrialPercent = s.zlibTrialPercent;
    IhdrChunk header;
    FillHeader(header, dib, s.filter);
    Encoded encoded;
    encoded.result = interlaced ? EncodeInterlaced(idat, header, dib.bytes.data())
                                : EncodeSequential(idat, header, dib.bytes.data());
    encoded.oneCall = idat.oneCall;
    encoded.stream = StreamBytes(idat.data);
    encoded.data = Inflate(encoded.stream.data(), encoded.stream.size());
    return encoded;
}

// Noise does not compress at all: the stream is a little larger than the
// data, and must still fit the room of one part in a thousand and 12 bytes,
// from a single pixel on, at every level; zlib inflates it to the data of
// zlib's path.
TEST(OneCallDeflate, EveryLevelFitsTheRoomAndInflatesToTheSameData) {
    for (std::uint32_t width : {1u, 2u, 5u, 61u, 300u, 900u})
        for (std::uint32_t bits : {1u, 8u, 24u})
            for (bool interlaced : {false, true}) {
                const Dib dib = RandomDib(width, width / 3 + 1, bits, width * 7 + bits);
                Settings zlib;
                zlib.wholeLevel = 0;
                const Encoded reference = Encode(dib, interlaced, zlib);
                ASSERT_EQ(reference.result, ResultCode::Ok);
                ASSERT_FALSE(reference.oneCall);
                for (int level = 1; level <= 12; ++level) {
                    Settings s;
                    s.wholeLevel = level;
                    const Encoded encoded = Encode(dib, interlaced, s);
                    SCOPED_TRACE(::testing::Message()
                                 << "width " << width << " bits " << bits << " adam7 " << interlaced
                                 << " level " << level);
                    ASSERT_EQ(encoded.result, ResultCode::Ok);
                    EXPECT_TRUE(encoded.oneCall);
                    EXPECT_EQ(encoded.data, reference.data);
                }
            }
}

// The bound counts the image data with its filter bytes: data of exactly the
// bound goes in one call, a byte more through zlib, whose stream is then the
// one the streaming path always gave; 0 sends everything through zlib.
TEST(OneCallDeflate, TheBoundChoosesThePath) {
    const Dib dib = RandomDib(40, 30, 24, 3);
    const std::uint64_t dataSize = 30 * (40 * 3 + 1);
    Settings zlib;
    zlib.wholeLevel = 0;
    const Encoded reference = Encode(dib, false, zlib);
    const struct {
        std::uint64_t bound;
        bool oneCall;
    } cases[] = {
        {dataSize, true}, {dataSize - 1, false}, {0, false}, {DefaultWholeDeflateBound(), true}};
    for (const auto& c : cases) {
        const Bound bound(c.bound);
        const Encoded encoded = Encode(dib, false, Settings{});
        ASSERT_EQ(encoded.result, ResultCode::Ok) << c.bound;
        EXPECT_EQ(encoded.oneCall, c.oneCall) << c.bound;
        EXPECT_EQ(encoded.data, reference.data) << c.bound;
        if (!c.oneCall) {
            EXPECT_EQ(encoded.stream, reference.stream) << c.bound;
        }
    }
    EXPECT_EQ(DefaultWholeDeflateBound(), std::uint64_t{64} << 20);  // the same on every build
}

// Room too small for the stream: false and nothing held.
TEST(OneCallDeflate, StreamsThatDoNotFitTheLimitAreRefused) {
    Bytes data(5000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 7919 % 251 ^ i / 7);
    GrowingBuffer roomy(6000);
    ASSERT_TRUE(DeflateWhole(roomy, data.data(), 5000, 6));
    const std::uint32_t size = roomy.Size();
    EXPECT_EQ(Inflate(StreamBytes(roomy).data(), size), data);
    for (std::uint32_t limit : {size - 1, size / 2, 1u}) {
        GrowingBuffer tight(limit);
        EXPECT_FALSE(DeflateWhole(tight, data.data(), 5000, 6)) << limit;
        EXPECT_EQ(tight.Size(), 0u);
        EXPECT_EQ(tight.Capacity(), 0u);
    }
    GrowingBuffer exact(size);
    EXPECT_TRUE(DeflateWhole(exact, data.data(), 5000, 6));
}

// A second layout is tried and kept only where its stream is the shorter:
// the encode gives the shorter of the two streams made alone (the first on a
// tie), with that layout's rows.
TEST(OneCallDeflate, TheAlternativeIsKeptOnlyWhenShorter) {
    const Dib noise = RandomDib(200, 60, 24, 5);
    Dib ramp = RandomDib(200, 60, 24, 6);
    for (std::uint32_t y = 0; y < ramp.height; ++y)
        for (std::uint32_t x = 0; x < ramp.stride; ++x)
            ramp.bytes[y * ramp.stride + x] = static_cast<std::uint8_t>(x * 3 + y * 5);
    const struct {
        const char* name;
        const Dib& dib;
        std::uint8_t filter;
        int level;
        std::uint8_t alternativeFilter;
        int alternativeLevel;
        bool alternativeKept;
    } cases[] = {
        {"RampSubWinsAsAlternative", ramp, 0, 1, 1, 12, true},
        {"RampSubWinsFirst", ramp, 1, 12, 0, 1, false},
        {"NoiseTies", noise, 4, 12, 4, 12, false},
        {"PerRowAgainstPaeth", ramp, static_cast<std::uint8_t>(kFilterPerRow), 12, 4, 6, false},
    };
    for (const auto& c : cases) {
        Settings first;
        first.filter = c.filter;
        first.wholeLevel = c.level;
        Settings second;
        second.filter = c.alternativeFilter;
        second.wholeLevel = c.alternativeLevel;
        const Encoded a = Encode(c.dib, false, first);
        const Encoded b = Encode(c.dib, false, second);
        Settings both = first;
        both.alternativeLevel = c.alternativeLevel;
        both.alternativeFilter = c.alternativeFilter;
        const Encoded chosen = Encode(c.dib, false, both);
        ASSERT_EQ(chosen.result, ResultCode::Ok) << c.name;
        EXPECT_TRUE(chosen.oneCall) << c.name;
        EXPECT_EQ(b.stream.size() < a.stream.size(), c.alternativeKept) << c.name;
        EXPECT_EQ(chosen.stream, c.alternativeKept ? b.stream : a.stream) << c.name;
    }
}

// True colour whose three bytes of a pixel are alike: grey noise.
Dib GreyNoiseDib(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    Dib dib = RandomDib(width, height, 24, seed);
    for (std::uint32_t y = 0; y < dib.height; ++y)
        for (std::uint32_t x = 0; x < dib.width; ++x) {
            std::uint8_t* pixel = dib.bytes.data() + y * dib.stride + x * 3;
            pixel[1] = pixel[2] = pixel[0];
        }
    return dib;
}

// The trial of zlib's stream: where a sample of the data says zlib's stream
// is the shorter by far (grey noise, whose runs of three equal bytes
// libdeflate's fast levels pass over), the encode gives zlib's path's stream
// exactly; where libdeflate's is the shorter by far, libdeflate's alone. Both
// layouts, a sample of part of the data and of all of it.
TEST(OneCallDeflate, TheZlibTrialKeepsTheStreamTheSampleFavours) {
    Dib ramp = RandomDib(400, 120, 24, 6);
    for (std::uint32_t y = 0; y < ramp.height; ++y)
        for (std::uint32_t x = 0; x < ramp.stride; ++x)
            ramp.bytes[y * ramp.stride + x] =
                static_cast<std::uint8_t>(x / 7 + y / 3 + (ramp.bytes[y * ramp.stride + x] & 3));
    const Dib noise = GreyNoiseDib(700, 150, 7);
    const Dib smallNoise = GreyNoiseDib(60, 20, 8);
    const struct {
        const char* name;
        const Dib& dib;
        bool interlaced;
        std::uint8_t filter;
        int level;
        bool zlibKept;
    } cases[] = {
        {"GreyNoiseSub", noise, false, 1, 1, true},
        {"GreyNoiseAdam7", noise, true, 0, 1, true},
        {"SmallGreyNoise", smallNoise, false, 1, 1, true},
        {"RampPaeth", ramp, false, 4, 6, false},
        {"RampAdam7", ramp, true, 0, 6, false},
    };
    for (const auto& c : cases) {
        Settings alone;
        alone.filter = c.filter;
        alone.zlibLevel = alone.wholeLevel = c.level;
        Settings zlib = alone;
        zlib.wholeLevel = 0;
        Settings trial = alone;
        trial.zlibTrialPercent = 99;
        const Encoded libdeflateStream = Encode(c.dib, c.interlaced, alone);
        const Encoded zlibStream = Encode(c.dib, c.interlaced, zlib);
        const Encoded chosen = Encode(c.dib, c.interlaced, trial);
        ASSERT_EQ(chosen.result, ResultCode::Ok) << c.name;
        EXPECT_EQ(zlibStream.stream.size() < libdeflateStream.stream.size(), c.zlibKept) << c.name;
        EXPECT_EQ(chosen.stream, c.zlibKept ? zlibStream.stream : libdeflateStream.stream)
            << c.name;
        EXPECT_EQ(chosen.oneCall, !c.zlibKept) << c.name;
        EXPECT_EQ(chosen.data, zlibStream.data) << c.name;
    }
}

// Where the module has libdeflate of its own (the DLL), libdeflate's state
// comes from the module's heap, counted with zlib's blocks, and every block
// goes back; a state that cannot be had sends the encode through zlib, which
// writes the stream of its own path. The system's shared libdeflate (the
// portable library) keeps the process's allocator.
TEST(OneCallDeflate, LibdeflatesStateComesFromTheModulesHeapWhereTheModuleHasItsOwnCopy) {
    const Dib dib = RandomDib(120, 40, 24, 9);
    Settings zlib;
    zlib.wholeLevel = 0;
    const Encoded reference = Encode(dib, false, zlib);
    const std::size_t live = test_heap::LiveBlocks();
    const int before = test_heap::Allocations(test_heap::kZlib);
    const Encoded oneCall = Encode(dib, false, Settings{});
    const int libdeflateBlocks = test_heap::Allocations(test_heap::kZlib) - before;
    EXPECT_TRUE(oneCall.oneCall);
    EXPECT_EQ(test_heap::LiveBlocks(), live);
    if (REVIRU_LIBDEFLATE_PRIVATE) {
        EXPECT_GT(libdeflateBlocks, 0);
        Encoded fallback;
        {
            test_heap::FailingScope failing(0, false, test_heap::kZlib);
            fallback = Encode(dib, false, Settings{});
        }
        EXPECT_EQ(fallback.result, ResultCode::Ok);
        EXPECT_FALSE(fallback.oneCall);
        EXPECT_EQ(fallback.data, reference.data);
        EXPECT_EQ(test_heap::LiveBlocks(), live);
    } else {
        EXPECT_EQ(libdeflateBlocks, 0);
    }
}

}  // namespace

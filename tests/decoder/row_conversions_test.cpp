#include "decoder/row_conversions.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/cpu.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ExpandTwoBitRow, WidensToFourBitPixels) {
    const Bytes source = {0x1B, 0xE4};  // pixels 0 1 2 3, 3 2 1 0
    Bytes out(4, 0xEE);
    ExpandTwoBitRow(out.data(), source.data(), 2);
    EXPECT_EQ(out, (Bytes{0x01, 0x23, 0x32, 0x10}));
}

TEST(ExpandTwoBitRow, WorksInPlace) {
    Bytes row = {0x1B, 0xE4, 0xFF, 0x00, 0xEE, 0xEE, 0xEE, 0xEE};
    ExpandTwoBitRow(row.data(), row.data(), 4);
    EXPECT_EQ(row, (Bytes{0x01, 0x23, 0x32, 0x10, 0x33, 0x33, 0x00, 0x00}));
}

struct Form {
    std::uint32_t sampleBytes, samples, kept;
};
const Form kForms[] = {{1, 2, 1}, {1, 3, 3}, {1, 4, 3}, {2, 1, 1}, {2, 2, 1}, {2, 3, 3}, {2, 4, 3}};

// The loops a processor may run: the plain loops, SSE2, SSE2 with SSSE3's
// byte shuffle. Each level is set for the lifetime of the object.
enum class Level { Plain, Sse2, Shuffles };

class LoopLevel {
public:
    explicit LoopLevel(Level level)
        : vectors_(platform::AllowVectorLoops(level != Level::Plain)),
          shuffles_(platform::AllowShuffleLoops(level == Level::Shuffles)) {}
    ~LoopLevel() {
        platform::AllowVectorLoops(vectors_);
        platform::AllowShuffleLoops(shuffles_);
    }
    LoopLevel(const LoopLevel&) = delete;
    LoopLevel& operator=(const LoopLevel&) = delete;

private:
    bool vectors_, shuffles_;
};

const char* Name(Level level) {
    return level == Level::Plain ? "plain" : level == Level::Sse2 ? "SSE2" : "SSSE3";
}

std::uint32_t NextRandom(std::uint32_t& seed) { return seed = seed * 1103515245 + 12345; }

Bytes RandomBytes(std::size_t count, std::uint32_t& seed) {
    Bytes bytes(count);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(NextRandom(seed) >> 16);
    return bytes;
}

// What a DIB pixel holds, read sample by sample: the high byte of the grey
// sample, or of red, green and blue stored as blue, green, red.
Bytes Expected(const Form& form, const Bytes& source, std::uint32_t pixels) {
    const std::uint32_t pixelBytes = form.samples * form.sampleBytes;
    Bytes expected(std::size_t{pixels} * form.kept);
    for (std::uint32_t k = 0; k < pixels; ++k)
        for (std::uint32_t channel = 0; channel < form.kept; ++channel)
            expected[k * form.kept + channel] =
                source[k * pixelBytes + (form.kept - 1 - channel) * form.sampleBytes];
    return expected;
}

// Converts into a destination with guard bytes on both sides; false when a
// guard changed.
bool ConvertGuarded(const Form& form, const Bytes& source, std::uint32_t pixels, Bytes* out) {
    constexpr std::size_t kGuard = 32;
    Bytes guarded(std::size_t{pixels} * form.kept + 2 * kGuard, 0xA5);
    ConvertRowToDib(guarded.data() + kGuard, source.data(), pixels, form.sampleBytes, form.samples,
                    form.kept);
    out->assign(guarded.begin() + kGuard, guarded.end() - kGuard);
    for (std::size_t i = 0; i < kGuard; ++i)
        if (guarded[i] != 0xA5 || guarded[guarded.size() - 1 - i] != 0xA5) return false;
    return true;
}

// Every form on every row length up to 64 pixels, on each level of loops the
// processor has, against the sample-by-sample reading: the source stays as it
// was, and nothing is written before or after the row's pixels.
TEST(ConvertRowToDib, KeepsTheHighByteOfGreyOrOfTheColoursReversed) {
    std::uint32_t seed = 7;
    for (const Level level : {Level::Plain, Level::Sse2, Level::Shuffles}) {
        const LoopLevel loops(level);
        for (const Form& form : kForms) {
            for (std::uint32_t pixels = 0; pixels <= 64; ++pixels) {
                const Bytes source = RandomBytes(pixels * form.samples * form.sampleBytes, seed);
                const Bytes before = source;
                Bytes out;
                ASSERT_TRUE(ConvertGuarded(form, source, pixels, &out)) << Name(level);
                ASSERT_EQ(out, Expected(form, source, pixels))
                    << Name(level) << " " << form.sampleBytes << " " << form.samples << " "
                    << pixels;
                ASSERT_EQ(source, before);
            }
        }
    }
}

// Long random rows, of random lengths and at random offsets from an aligned
// address: the vector loops give the plain loops' bytes.
TEST(ConvertRowToDib, VectorLoopsGiveThePlainLoopsBytesOnRandomRows) {
    std::uint32_t seed = 11;
    for (int round = 0; round < 200; ++round) {
        const Form& form = kForms[round % (sizeof(kForms) / sizeof(kForms[0]))];
        const std::uint32_t pixels = NextRandom(seed) >> 21;  // up to 2047
        const std::uint32_t offset = NextRandom(seed) >> 28;
        const Bytes padded = RandomBytes(offset + pixels * form.samples * form.sampleBytes, seed);
        const Bytes source(padded.begin() + offset, padded.end());
        Bytes plain, vector;
        {
            const LoopLevel loops(Level::Plain);
            ASSERT_TRUE(ConvertGuarded(form, source, pixels, &plain));
        }
        for (const Level level : {Level::Sse2, Level::Shuffles}) {
            const LoopLevel loops(level);
            ASSERT_TRUE(ConvertGuarded(form, source, pixels, &vector)) << Name(level);
            ASSERT_EQ(vector, plain)
                << Name(level) << " " << form.sampleBytes << " " << form.samples << " " << pixels;
        }
    }
}

// The spread form an Adam7 pass row takes: pixel k lands k x step pixels
// along, and the bytes between pixels keep what they held.
TEST(ConvertRowToDib, SpreadPixelsLeaveTheColumnsBetweenThem) {
    std::uint32_t seed = 3;
    for (const Form& form : kForms) {
        for (const std::uint32_t step : {2u, 4u, 8u}) {
            const std::uint32_t pixels = 9;
            const Bytes source = RandomBytes(pixels * form.samples * form.sampleBytes, seed);
            const Bytes packed = Expected(form, source, pixels);
            Bytes line(std::size_t{pixels} * step * form.kept, 0x5A);
            ConvertRowToDib(line.data(), source.data(), pixels, form.sampleBytes, form.samples,
                            form.kept, step);
            for (std::size_t i = 0; i < line.size(); ++i) {
                const std::size_t pixel = i / form.kept;
                const std::uint8_t expected =
                    pixel % step == 0 ? packed[pixel / step * form.kept + i % form.kept] : 0x5A;
                ASSERT_EQ(line[i], expected)
                    << form.sampleBytes << " " << form.samples << " " << step << " byte " << i;
            }
        }
    }
}

}  // namespace

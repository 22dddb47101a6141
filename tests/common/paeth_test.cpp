// The Paeth predictor, proved on every input: the one definition against
// PNG's formula, then every loop that predicts with it (the decoder's and the
// encoder's, vector and plain) against that definition, on every triple of
// left, above and upper-left bytes for every pixel size.
#include "paeth.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "decoder/unfilter.h"
#include "encoder/filter_row.h"
#include "platform/cpu.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PaethPredictor, IsPngsFormulaOnEveryTriple) {
    int differences = 0;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            for (int c = 0; c < 256; ++c) {
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                const int expected = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                const auto got =
                    PaethPredictor(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                   static_cast<std::uint8_t>(c));
                differences += got != expected;
            }
    EXPECT_EQ(differences, 0);
}

// The rows of the proof. Each byte position of a pixel (a lane) follows a
// list of (above, upper-left) pairs of its own, b >= c, one segment of 513
// pixels per pair: the row above alternates b and c, and the reconstructed
// row's left bytes run through 0 to 255 twice, once under each order, so a
// segment holds (a, b, c) and (a, c, b) for every a. All 32,896 pairs are
// shared out among the lanes, so every triple appears in every pixel size;
// a segment being one pixel longer than a multiple of 16, the triples of a
// pair move by one pixel from segment to segment and reach every offset in
// the vector loops' rounds of 16 pixels. Every row is exactly as long as
// its pixels, so that a loop reading past it shows under the sanitizers
// (the unoptimised sanitizer build takes every sixteenth row only).
constexpr int kSegmentPixels = 513;
constexpr int kSegmentsPerRow = 16;
constexpr int kPairs = 256 * 257 / 2;

struct ProofRow {
    Bytes above, reconstructed, filtered;
};

struct Pair {
    std::uint8_t b, c;
};

std::vector<Pair> AllPairs() {
    std::vector<Pair> pairs;
    for (int b = 0; b < 256; ++b)
        for (int c = 0; c <= b; ++c)
            pairs.push_back({static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(c)});
    return pairs;
}

ProofRow MakeRow(const std::vector<Pair>& pairs, int pixelSize, int firstSegment) {
    const int segmentsPerLane = (kPairs + pixelSize - 1) / pixelSize;
    const int segments = std::min(kSegmentsPerRow, segmentsPerLane - firstSegment);
    const std::size_t length = std::size_t{static_cast<unsigned>(segments)} * kSegmentPixels *
                               static_cast<unsigned>(pixelSize);
    ProofRow row{Bytes(length), Bytes(length), Bytes(length)};
    std::size_t i = 0;
    for (int s = firstSegment; s < firstSegment + segments; ++s) {
        for (int m = 0; m < kSegmentPixels; ++m) {
            for (int lane = 0; lane < pixelSize; ++lane, ++i) {
                // the lanes past the last pair repeat it
                const Pair& pair = pairs[std::min(lane * segmentsPerLane + s, kPairs - 1)];
                row.above[i] = m % 2 == 0 ? pair.b : pair.c;
                // left of pixel m + 1; pixel 0's left closes the previous segment
                row.reconstructed[i] = static_cast<std::uint8_t>(m < 512 ? m / 2 : 255 - pair.b);
            }
        }
    }
    const auto d = static_cast<std::size_t>(pixelSize);
    for (std::size_t k = 0; k < length; ++k) {
        const std::uint8_t left = k >= d ? row.reconstructed[k - d] : 0;
        const std::uint8_t upperLeft = k >= d ? row.above[k - d] : 0;
        row.filtered[k] = static_cast<std::uint8_t>(row.reconstructed[k] -
                                                    PaethPredictor(left, row.above[k], upperLeft));
    }
    return row;
}

// On the vector loops where the processor has them (with SSSE3 and SSE4.1,
// and with SSE2 alone), and on the plain loops.
TEST(PaethPredictor, EveryLoopPredictsAsTheDefinitionOnEveryTriple) {
    const std::vector<Pair> pairs = AllPairs();
    const bool vectorsAllowed = platform::AllowVectorLoops(true);
    const bool shufflesAllowed = platform::AllowShuffleLoops(true);
    struct Loops {
        bool vectors, shuffles;
    };
    for (int pixelSize : {1, 2, 3, 4, 6, 8}) {
        const int segmentsPerLane = (kPairs + pixelSize - 1) / pixelSize;
        const int rows = (segmentsPerLane + kSegmentsPerRow - 1) / kSegmentsPerRow;
        for (int r = 0; r < rows; r += REVIRU_PAETH_PROOF_ROW_STEP) {
            const int first = r * kSegmentsPerRow;
            const ProofRow row = MakeRow(pairs, pixelSize, first);
            const auto length = static_cast<std::int32_t>(row.above.size());
            for (const Loops loops : {Loops{true, true}, Loops{true, false}, Loops{false, false}}) {
                platform::AllowVectorLoops(loops.vectors);
                platform::AllowShuffleLoops(loops.shuffles);
                const auto where = [&] {
                    return ::testing::Message()
                           << (platform::BlendLoops()    ? "SSE4.1"
                               : platform::VectorLoops() ? "SSE2"
                                                         : "plain")
                           << " loops, pixel size " << pixelSize << ", segments from " << first;
                };
                Bytes filtered(row.above.size());
                FilterRowInto(4, row.above.data(), row.reconstructed.data(), filtered.data(),
                              length, pixelSize);
                ASSERT_TRUE(filtered == row.filtered) << "encoder, " << where();
                Bytes unfiltered = row.filtered;
                UnfilterRow(4, row.above.data(), unfiltered.data(), length, pixelSize);
                ASSERT_TRUE(unfiltered == row.reconstructed) << "decoder, " << where();
            }
        }
    }
    platform::AllowShuffleLoops(shufflesAllowed);
    platform::AllowVectorLoops(vectorsAllowed);
}

}  // namespace

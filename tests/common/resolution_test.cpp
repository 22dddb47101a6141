// The resolution conversions against exact references: the double-precision
// formulas they stand for, worked out in integer arithmetic from the bits of
// the doubles the formulas use, so that the references hold on every build and
// in every floating-point mode. Every resolution the record can hold is tried.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "decoder/read_pipeline.h"
#include "resolution.h"

namespace {

// --- Exact binary arithmetic -------------------------------------------------

// A nonnegative integer of up to 128 bits: a 53-bit significand times a
// 32-bit integer, with room to spare.
struct Wide {
    std::uint64_t high = 0, low = 0;
};

Wide Of(std::uint64_t value) { return {0, value}; }

Wide Multiply(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
    const std::uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const std::uint64_t low = a0 * b0, cross1 = a1 * b0, cross2 = a0 * b1;
    const std::uint64_t middle = (low >> 32) + (cross1 & 0xFFFFFFFFu) + (cross2 & 0xFFFFFFFFu);
    return {a1 * b1 + (cross1 >> 32) + (cross2 >> 32) + (middle >> 32),
            (middle << 32) | (low & 0xFFFFFFFFu)};
}

Wide Add(Wide a, Wide b) {
    const std::uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low ? 1 : 0), low};
}

Wide Subtract(Wide a, Wide b) {  // a >= b
    return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

Wide ShiftLeft(Wide a, int bits) {
    if (bits == 0) return a;
    if (bits >= 64) return {a.low << (bits - 64), 0};
    return {(a.high << bits) | (a.low >> (64 - bits)), a.low << bits};
}

Wide ShiftRight(Wide a, int bits) {
    if (bits == 0) return a;
    if (bits >= 64) return {0, a.high >> (bits - 64)};
    return {a.high >> bits, (a.low >> bits) | (a.high << (64 - bits))};
}

bool Less(Wide a, Wide b) { return a.high != b.high ? a.high < b.high : a.low < b.low; }
bool Equal(Wide a, Wide b) { return a.high == b.high && a.low == b.low; }
Wide Difference(Wide a, Wide b) { return Less(a, b) ? Subtract(b, a) : Subtract(a, b); }

int BitLength(Wide a) {
    int length = 0;
    for (; a.high != 0 || a.low != 0; a = ShiftRight(a, 1)) ++length;
    return length;
}

// The integer rounded to 53 significant bits, to the nearest and a tie to the
// even one: what storing a value into a double does (no value here comes near
// the range of subnormals or of infinity).
Wide RoundToDouble(Wide value) {
    const int dropped = BitLength(value) - 53;
    if (dropped <= 0) return value;
    Wide kept = ShiftRight(value, dropped);
    const Wide rest = Subtract(value, ShiftLeft(kept, dropped));
    const Wide half = ShiftLeft(Of(1), dropped - 1);
    if (Less(half, rest) || (Equal(rest, half) && (kept.low & 1) != 0)) kept = Add(kept, Of(1));
    return ShiftLeft(kept, dropped);
}

// A double as significand * 2^exponent, the significand a 53-bit integer.
// frexp and ldexp are exact: no floating-point mode enters.
struct Binary {
    std::uint64_t significand;
    int exponent;
};

Binary Decompose(double value) {
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent);
    return {static_cast<std::uint64_t>(std::ldexp(fraction, 53)), exponent - 53};
}

// --- The formulas, exactly -----------------------------------------------------

// truncate(dpi * 39.37 + 0.5) in double precision, each step rounded to a
// double; a negative resolution gives 0. In units of 2^exponent (exponent
// below 0), 0.5 is 2^(-exponent - 1).
std::uint32_t SaveFormula(std::int32_t dotsPerInch) {
    if (dotsPerInch < 0) return 0;
    static const Binary factor = Decompose(39.37);
    const Wide product =
        RoundToDouble(Multiply(static_cast<std::uint64_t>(dotsPerInch), factor.significand));
    const Wide sum = RoundToDouble(Add(product, ShiftLeft(Of(1), -factor.exponent - 1)));
    return static_cast<std::uint32_t>(ShiftRight(sum, -factor.exponent).low);
}

// The whole number nearest to numerator / denominator, found from an estimate
// within a few units by exact comparisons: n with
//     (2n - 1) * denominator <= 2 * numerator < (2n + 1) * denominator.
// `clear` says that the quotient lies at least 2^-14 from any half, so that a
// floating-point evaluation, whose rounding errors stay far below that,
// rounds it to n as well.
struct Nearest {
    std::uint64_t whole;
    bool clear;
};

Nearest NearestWhole(Wide numerator, std::uint64_t denominator, std::uint64_t estimate) {
    const Wide twice = ShiftLeft(numerator, 1);
    auto halfBelow = [&](std::uint64_t n) {  // (2n - 1) * denominator, for n >= 1
        return Subtract(Multiply(2 * n, denominator), Of(denominator));
    };
    std::uint64_t n = estimate;
    while (!Less(twice, Add(Multiply(2 * n, denominator), Of(denominator)))) ++n;
    while (n > 0 && Less(twice, halfBelow(n))) --n;
    const Wide above = Add(Multiply(2 * n, denominator), Of(denominator));
    const Wide below = n > 0 ? halfBelow(n) : Of(0);
    const Wide margin = Of(denominator >> 13);
    const bool clear = !Less(Difference(above, twice), margin) &&
                       (n == 0 || !Less(Difference(twice, below), margin));
    return {n, clear};
}

std::uint64_t Estimate(std::uint32_t pixelsPerMetre) {
    return std::uint64_t{pixelsPerMetre} * 100 / 3937;
}

// What the record gets: the nearest whole number, or 0 beyond its 16 bits.
std::int16_t InRecord(const Nearest& dots) {
    return dots.whole > 32767 ? 0 : static_cast<std::int16_t>(dots.whole);
}

// pixels per metre * 0.0254000508001016 + 0.5 (the module's reading), exactly.
Nearest ModuleReadFormula(std::uint32_t pixelsPerMetre) {
    static const Binary factor = Decompose(0.0254000508001016);
    return NearestWhole(Multiply(pixelsPerMetre, factor.significand),
                        std::uint64_t{1} << -factor.exponent, Estimate(pixelsPerMetre));
}

// pixels per metre / 39.37 + 0.5 (the host's reading of a BMP), exactly.
Nearest HostReadFormula(std::uint32_t pixelsPerMetre) {
    static const Binary divisor = Decompose(39.37);
    return NearestWhole(ShiftLeft(Of(pixelsPerMetre), -divisor.exponent), divisor.significand,
                        Estimate(pixelsPerMetre));
}

// Every pixels-per-metre value that reads as 0 to 32767 dpi, the next ones,
// and values across the rest of the 32-bit range.
std::vector<std::uint32_t> PixelsPerMetreToTry() {
    std::vector<std::uint32_t> values;
    for (std::uint32_t v = 0; v <= 1290200; ++v) values.push_back(v);
    for (int bit = 21; bit < 32; ++bit) {
        const std::uint32_t power = std::uint32_t{1} << bit;
        values.insert(values.end(), {power - 1, power, power + 1});
    }
    values.push_back(0xFFFFFFFFu);
    return values;
}

// A sweep reports how many values disagree and the first few of them, rather
// than one failure line per value.
class Mismatches {
public:
    explicit Mismatches(std::string what) : what_(std::move(what)) {}
    template <typename Input, typename Value>
    void Check(Input input, Value actual, Value expected) {
        if (actual == expected) return;
        if (++count_ <= 8)
            ADD_FAILURE() << what_ << " at " << +input << ": " << +actual << ", not "
                          << +expected;
    }
    int count() const { return count_; }

private:
    std::string what_;
    int count_ = 0;
};

// --- The references themselves ---------------------------------------------------

// The references are the double formulas, as SSE2 (or any IEEE double
// arithmetic without excess precision) evaluates them. On a build whose
// doubles are kept wider (the x87 unit) this check has nothing to compare.
TEST(ResolutionReference, IsWhatDoubleArithmeticGives) {
    if (FLT_EVAL_METHOD != 0) GTEST_SKIP() << "expressions are not evaluated in double here";
    Mismatches save("dpi * 39.37 + 0.5");
    for (std::int32_t dpi = 0; dpi <= 32767; ++dpi)
        save.Check(dpi, static_cast<std::uint32_t>(dpi * 39.37 + 0.5), SaveFormula(dpi));
    Mismatches module("ppm * 0.0254000508001016 + 0.5");
    Mismatches host("ppm / 39.37 + 0.5");
    for (std::uint32_t ppm : PixelsPerMetreToTry()) {
        const double viaProduct = ppm * 0.0254000508001016 + 0.5;
        const double viaQuotient = ppm / 39.37 + 0.5;
        module.Check(ppm, static_cast<std::uint64_t>(viaProduct), ModuleReadFormula(ppm).whole);
        host.Check(ppm, static_cast<std::uint64_t>(viaQuotient), HostReadFormula(ppm).whole);
    }
    EXPECT_EQ(save.count() + module.count() + host.count(), 0);
}

// Decomposed constants, as the comments of the conversions state them.
TEST(ResolutionReference, DecomposesTheConstants) {
    const Binary factor = Decompose(39.37);
    EXPECT_EQ(factor.significand, 5540834916549263u);
    EXPECT_EQ(factor.exponent, -47);
    // 36 / (100 * 2^47) below 39.37.
    EXPECT_EQ(3937 * (std::uint64_t{1} << 47) - 100 * factor.significand, 36u);
}

// --- The conversions ---------------------------------------------------------------

struct ResolutionCase {
    std::int16_t dotsPerInch;
    std::uint32_t pixelsPerMetre;
};

void PrintTo(const ResolutionCase& c, std::ostream* out) {
    *out << c.dotsPerInch << " dpi, " << c.pixelsPerMetre << " pixels per metre";
}

class ResolutionTable : public ::testing::TestWithParam<ResolutionCase> {};

// Both ways, and the way back gives the resolution again.
TEST_P(ResolutionTable, ConvertsBothWays) {
    const ResolutionCase& c = GetParam();
    EXPECT_EQ(resolution::PixelsPerMetre(c.dotsPerInch), c.pixelsPerMetre);
    EXPECT_EQ(resolution::DotsPerInch(c.pixelsPerMetre), c.dotsPerInch);
    EXPECT_EQ(DotsPerInch(static_cast<std::int32_t>(c.pixelsPerMetre)), c.dotsPerInch);
}

// The resolutions ending in 50 are the ones whose exact product ends in a half:
// the double formula takes 150 and 250 up, 50 and 750 down; 72, 96 and 300 dpi
// are nowhere near a half.
INSTANTIATE_TEST_SUITE_P(Resolutions, ResolutionTable,
                         ::testing::Values(ResolutionCase{150, 5906}, ResolutionCase{250, 9843},
                                           ResolutionCase{50, 1968}, ResolutionCase{750, 29527},
                                           ResolutionCase{32750, 1289368},
                                           ResolutionCase{72, 2835}, ResolutionCase{96, 3780},
                                           ResolutionCase{300, 11811}, ResolutionCase{0, 0},
                                           ResolutionCase{32767, 1290037}),
                         [](const ::testing::TestParamInfo<ResolutionCase>& param) {
                             return std::to_string(param.param.dotsPerInch) + "dpi";
                         });

TEST(Resolution, OutOfRangeValuesGiveZero) {
    EXPECT_EQ(resolution::PixelsPerMetre(-1), 0u);
    EXPECT_EQ(resolution::PixelsPerMetre(-150), 0u);
    EXPECT_EQ(resolution::PixelsPerMetre(-32768), 0u);
    // 1290056 pixels per metre are 32767.49 dpi, the next 32767.51.
    EXPECT_EQ(resolution::DotsPerInch(1290056), 32767);
    EXPECT_EQ(resolution::DotsPerInch(1290057), 0);
    EXPECT_EQ(resolution::DotsPerInch(0x7FFFFFFFu), 0);
    EXPECT_EQ(resolution::DotsPerInch(0xFFFFFFFFu), 0);
    // PNG's values end at 2^31 - 1; the module's reading sees the rest as negative.
    EXPECT_EQ(DotsPerInch(-1), 0);
    EXPECT_EQ(DotsPerInch(INT32_MIN), 0);
}

TEST(ResolutionSweep, SaveSideGivesTheDoubleFormulaAtEveryDpi) {
    Mismatches mismatches("pixels per metre");
    for (std::int32_t dpi = INT16_MIN; dpi <= INT16_MAX; ++dpi)
        mismatches.Check(dpi, resolution::PixelsPerMetre(static_cast<std::int16_t>(dpi)),
                         SaveFormula(dpi));
    EXPECT_EQ(mismatches.count(), 0);
}

TEST(ResolutionSweep, ReadSideGivesTheDoubleFormulaAtEveryPixelsPerMetre) {
    Mismatches shared("dots per inch"), module("the module's dots per inch");
    int unclear = 0;
    for (std::uint32_t ppm : PixelsPerMetreToTry()) {
        const Nearest viaQuotient = HostReadFormula(ppm);
        const Nearest viaProduct = ModuleReadFormula(ppm);
        if (!viaQuotient.clear || !viaProduct.clear) ++unclear;
        shared.Check(ppm, resolution::DotsPerInch(ppm), InRecord(viaQuotient));
        shared.Check(ppm, resolution::DotsPerInch(ppm), InRecord(viaProduct));
        // Values from 2^31 on are negative to the module: no resolution.
        const auto asRead = static_cast<std::int32_t>(ppm);
        module.Check(ppm, DotsPerInch(asRead),
                     asRead <= 0 ? std::int16_t{0} : InRecord(viaProduct));
    }
    // No quotient lies near a half, so rounding order cannot matter.
    EXPECT_EQ(unclear, 0);
    EXPECT_EQ(shared.count() + module.count(), 0);
}

}  // namespace

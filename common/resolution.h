// Resolutions: dots per inch in the host's record, pixels per metre in PNG and
// BMP files, 39.37 of the one per one of the other.
//
// The values are those that the double-precision formulas
//     pixels per metre = truncate(dpi * 39.37 + 0.5)
//     dots per inch    = truncate(pixels per metre / 39.37 + 0.5)
// give, which stored files and callers know (the second one multiplied by
// 0.0254000508001016 instead gives the same everywhere). They are computed in
// integers here: the x87 unit, which keeps the product at 80 bits, gives one
// pixel per metre less at 251 resolutions (150 dpi as 5905, not 5906), and no
// compiler flag or floating-point mode may change what a file holds.
#pragma once

#include <cstdint>

namespace resolution {

namespace detail {

// The largest power of two not above `value` (which is at least 1).
constexpr std::uint32_t HighestPowerOfTwo(std::uint32_t value) {
    std::uint32_t power = 1;
    while (power <= value / 2) power *= 2;
    return power;
}

// Whether the double formula takes a resolution whose exact product ends in a
// half (every dpi that ends in 50: 150 dpi is 5905.5) up to the next whole
// number. 39.37 as a double is 5540834916549263 / 2^47, which falls short of
// 3937 / 100 by 36 / (100 * 2^47); so the product in double falls short of the
// half by 0.36 * dpi units of 2^-47. Rounding the product to a double brings
// it back onto the half when that shortfall is at most half a unit in the last
// place, 2^(e - 53) for a product between 2^e and 2^(e + 1), that is 2^(e - 6)
// units of 2^-47; adding 0.5 then gives the whole number above. Otherwise the
// product stays below the half, the sum below that whole number, and
// truncation takes the one beneath:
//     0.36 * dpi <= 2^(e - 6)   <=>   576 * dpi <= 25 * 2^e.
// 50 and 750 dpi stay down (1968, 29527); 150 and 250 go up (5906, 9843).
constexpr bool HalfGoesUp(std::uint32_t dotsPerInch, std::uint32_t wholePart) {
    return 576 * dotsPerInch <= 25 * HighestPowerOfTwo(wholePart);
}

}  // namespace detail

// Pixels per metre for the record's dots per inch; a negative resolution says
// nothing and gives 0 (as pixels per metre it would leave PNG's range).
// At most 32767 * 39.37, about 1.3 million: every product below fits 32 bits.
constexpr std::uint32_t PixelsPerMetre(std::int16_t dotsPerInch) {
    if (dotsPerInch < 0) return 0;
    const auto dpi = static_cast<std::uint32_t>(dotsPerInch);
    const std::uint32_t hundredths = dpi * 3937;
    const std::uint32_t whole = hundredths / 100;
    const std::uint32_t rest = hundredths % 100;
    // Away from a half the exact product lies at least 0.01 from it, far beyond
    // the formula's errors (below 2^-30), so it rounds as the exact one does.
    if (rest == 50) return detail::HalfGoesUp(dpi, whole) ? whole + 1 : whole;
    return rest > 50 ? whole + 1 : whole;
}

// Dots per inch for pixels per metre, rounded to the nearest; 0 where the
// record's signed 16 bits cannot hold it (from 1290057 pixels per metre on, and
// so every value above PNG's 2^31 - 1), rather than a wrapped or negative one.
// Here exact rounding gives what the double formula gives: 100 * ppm / 3937 is
// never a half (200 * ppm + 3937 is odd, 7874 even) nor nearer to one than
// 1 / 7874, and the formula's errors (39.37 as a double, the rounding of the
// quotient and of the sum) stay below 2^-24 even at 2^32 - 1 pixels per metre.
constexpr std::int16_t DotsPerInch(std::uint32_t pixelsPerMetre) {
    const std::uint64_t dots = (200 * std::uint64_t{pixelsPerMetre} + 3937) / 7874;
    return dots > 32767 ? 0 : static_cast<std::int16_t>(dots);
}

}  // namespace resolution

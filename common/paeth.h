// The Paeth predictor of PNG's filter type 4, the one definition that the
// plain loops of the decoder and the encoder use and that their vector loops
// are proved against.
#pragma once

#include <cstdint>

// The byte of `left`, `above` and `upperLeft` nearest to their estimate
// left + above - upperLeft; ties go to left, then to above.
inline std::uint8_t PaethPredictor(std::uint8_t left, std::uint8_t above, std::uint8_t upperLeft) {
    // The distances of the estimate to each of the three, written without
    // the estimate; selections rather than branches, since which one wins is
    // as good as random in real images.
    const int toLeft = above > upperLeft ? above - upperLeft : upperLeft - above;
    const int toAbove = left > upperLeft ? left - upperLeft : upperLeft - left;
    const int sum = left + above - 2 * upperLeft;
    const int toUpperLeft = sum < 0 ? -sum : sum;
    const std::uint8_t notLeft = toAbove <= toUpperLeft ? above : upperLeft;
    return toLeft <= toAbove && toLeft <= toUpperLeft ? left : notLeft;
}

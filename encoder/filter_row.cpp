#include "filter_row.h"

#include <cstdlib>

namespace {

enum FilterType : std::int32_t { kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// The Paeth predictor; ties go to left before above and to above before
// upper-left, as every decoder breaks them.
int Paeth(int left, int above, int upperLeft) {
    const int estimate = left + above - upperLeft;
    const int toLeft = std::abs(estimate - left);
    const int toAbove = std::abs(estimate - above);
    const int toUpperLeft = std::abs(estimate - upperLeft);
    if (toLeft <= toAbove && toLeft <= toUpperLeft) return left;
    if (toAbove <= toUpperLeft) return above;
    return upperLeft;
}

int Predictor(std::int32_t filterType, int left, int above, int upperLeft) {
    switch (filterType) {
        case kSub:
            return left;
        case kUp:
            return above;
        case kAverage:
            return (left + above) / 2;
        default:
            return Paeth(left, above, upperLeft);
    }
}

}  // namespace

void FilterRow(std::int32_t filterType, const std::uint8_t* prior, std::uint8_t* row,
               std::int32_t length, std::int32_t distance) {
    if (filterType < kSub || filterType > kPaeth || length <= 0) return;
    const std::uint8_t* current = prior + length + 1;  // this row, unfiltered
    for (std::int32_t i = 0; i < length; ++i) {
        const bool hasLeft = i >= distance;
        const int left = hasLeft ? current[i - distance] : 0;
        const int upperLeft = hasLeft ? prior[i - distance] : 0;
        const int predicted = Predictor(filterType, left, prior[i], upperLeft);
        row[i] = static_cast<std::uint8_t>(current[i] - predicted);
    }
}

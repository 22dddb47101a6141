#include "filter_row.h"

#include "decoder/unfilter.h"

namespace {

enum FilterType : std::int32_t { kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

int Predictor(std::int32_t filterType, std::uint8_t left, std::uint8_t above,
              std::uint8_t upperLeft) {
    switch (filterType) {
        case kSub:
            return left;
        case kUp:
            return above;
        case kAverage:
            return (left + above) / 2;
        default:
            // The decoder's own predictor, so that both break ties alike.
            return PaethPredictor(left, above, upperLeft);
    }
}

}  // namespace

void FilterRow(std::int32_t filterType, const std::uint8_t* prior, std::uint8_t* row,
               std::int32_t length, std::int32_t distance) {
    if (filterType < kSub || filterType > kPaeth || length <= 0) return;
    const std::uint8_t* current = prior + length + 1;  // this row, unfiltered
    for (std::int32_t i = 0; i < length; ++i) {
        const bool hasLeft = i >= distance;
        const std::uint8_t left = hasLeft ? current[i - distance] : 0;
        const std::uint8_t upperLeft = hasLeft ? prior[i - distance] : 0;
        const int predicted = Predictor(filterType, left, prior[i], upperLeft);
        row[i] = static_cast<std::uint8_t>(current[i] - predicted);
    }
}

#include "filter_row.h"

#include <cstring>

#include "decoder/unfilter.h"

namespace {

enum FilterType : std::int32_t { kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// The filtered row is the unfiltered one minus a predictor from unfiltered
// neighbours. The bytes of the first pixel have no left neighbour (taken as
// 0); each loop treats them apart, so the loop over the rest has no test for
// it, and the filter type is chosen once per row, not once per byte.
template <typename Predict>
void Subtract(const std::uint8_t* above, const std::uint8_t* current, std::uint8_t* out,
              std::int32_t length, std::int32_t distance, Predict predict) {
    const std::int32_t first = distance < length ? distance : length;
    for (std::int32_t i = 0; i < first; ++i)
        out[i] = static_cast<std::uint8_t>(current[i] - predict(0, above[i], 0));
    for (std::int32_t i = first; i < length; ++i) {
        const int predicted = predict(current[i - distance], above[i], above[i - distance]);
        out[i] = static_cast<std::uint8_t>(current[i] - predicted);
    }
}

}  // namespace

void FilterRowInto(std::int32_t filterType, const std::uint8_t* above, const std::uint8_t* current,
                   std::uint8_t* out, std::int32_t length, std::int32_t distance) {
    if (length <= 0) return;
    if (distance < 1) distance = 1;
    switch (filterType) {
        case kSub:
            Subtract(above, current, out, length, distance,
                     [](std::uint8_t left, std::uint8_t, std::uint8_t) { return left; });
            break;
        case kUp:
            Subtract(above, current, out, length, distance,
                     [](std::uint8_t, std::uint8_t up, std::uint8_t) { return up; });
            break;
        case kAverage:
            Subtract(
                above, current, out, length, distance,
                [](std::uint8_t left, std::uint8_t up, std::uint8_t) { return (left + up) / 2; });
            break;
        case kPaeth:
            // The decoder's own predictor, so that both break ties alike.
            Subtract(above, current, out, length, distance, PaethPredictor);
            break;
        default:  // None, and every type PNG does not define: the row as it is
            std::memcpy(out, current, static_cast<std::size_t>(length));
            break;
    }
}

void FilterRow(std::int32_t filterType, const std::uint8_t* prior, std::uint8_t* row,
               std::int32_t length, std::int32_t distance) {
    if (filterType < kSub || filterType > kPaeth) return;
    FilterRowInto(filterType, prior, prior + length + 1, row, length, distance);
}

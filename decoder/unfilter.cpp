#include "unfilter.h"

#include <cstdlib>

namespace {

enum FilterType : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

void UndoSub(std::uint8_t* row, std::int32_t length, std::int32_t distance) {
    for (std::int32_t i = distance; i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - distance]);
    }
}

void UndoUp(const std::uint8_t* previous, std::uint8_t* row, std::int32_t length) {
    for (std::int32_t i = 0; i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + previous[i]);
    }
}

// The bytes of the first pixel have no left neighbour (taken as 0); the loops
// below treat them apart, so that the loop over the rest has no test for it.
std::int32_t FirstPixelBytes(std::int32_t length, std::int32_t distance) {
    return distance < length ? distance : length;
}

void UndoAverage(const std::uint8_t* previous, std::uint8_t* row, std::int32_t length,
                 std::int32_t distance) {
    const std::int32_t first = FirstPixelBytes(length, distance);
    for (std::int32_t i = 0; i < first; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + previous[i] / 2);
    for (std::int32_t i = first; i < length; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + (row[i - distance] + previous[i]) / 2);
}

// With no left and upper-left bytes (both 0) the Paeth predictor is the byte
// above.
void UndoPaeth(const std::uint8_t* previous, std::uint8_t* row, std::int32_t length,
               std::int32_t distance) {
    const std::int32_t first = FirstPixelBytes(length, distance);
    for (std::int32_t i = 0; i < first; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + previous[i]);
    for (std::int32_t i = first; i < length; ++i) {
        const std::uint8_t predicted =
            PaethPredictor(row[i - distance], previous[i], previous[i - distance]);
        row[i] = static_cast<std::uint8_t>(row[i] + predicted);
    }
}

}  // namespace

std::uint8_t PaethPredictor(std::uint8_t left, std::uint8_t above, std::uint8_t upperLeft) {
    // The distances of the estimate left + above - upperLeft to each of the
    // three, written without the estimate; selections rather than branches,
    // since which one wins is as good as random in real images.
    const int toLeft = std::abs(above - upperLeft);
    const int toAbove = std::abs(left - upperLeft);
    const int toUpperLeft = std::abs(left + above - 2 * upperLeft);
    const std::uint8_t notLeft = toAbove <= toUpperLeft ? above : upperLeft;
    return toLeft <= toAbove && toLeft <= toUpperLeft ? left : notLeft;
}

void UnfilterRow(std::uint8_t filterType, const std::uint8_t* previous, std::uint8_t* row,
                 std::int32_t length, std::int32_t distance) {
    if (length <= 0) return;
    // A distance below 1 cannot come from any header; taking it as 1 keeps
    // every left byte inside the row.
    if (distance < 1) distance = 1;
    switch (filterType) {
        case Sub:
            UndoSub(row, length, distance);
            break;
        case Up:
            UndoUp(previous, row, length);
            break;
        case Average:
            UndoAverage(previous, row, length, distance);
            break;
        case Paeth:
            UndoPaeth(previous, row, length, distance);
            break;
        default:  // None, and the undefined types 5 to 255, which are not reported
            break;
    }
}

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

void UndoAverage(const std::uint8_t* previous, std::uint8_t* row, std::int32_t length,
                 std::int32_t distance) {
    for (std::int32_t i = 0; i < length; ++i) {
        const int left = i >= distance ? row[i - distance] : 0;
        row[i] = static_cast<std::uint8_t>(row[i] + (left + previous[i]) / 2);
    }
}

void UndoPaeth(const std::uint8_t* previous, std::uint8_t* row, std::int32_t length,
               std::int32_t distance) {
    for (std::int32_t i = 0; i < length; ++i) {
        const std::uint8_t left = i >= distance ? row[i - distance] : 0;
        const std::uint8_t upperLeft = i >= distance ? previous[i - distance] : 0;
        row[i] = static_cast<std::uint8_t>(row[i] + PaethPredictor(left, previous[i], upperLeft));
    }
}

}  // namespace

std::uint8_t PaethPredictor(std::uint8_t left, std::uint8_t above, std::uint8_t upperLeft) {
    const int estimate = left + above - upperLeft;
    const int toLeft = std::abs(estimate - left);
    const int toAbove = std::abs(estimate - above);
    const int toUpperLeft = std::abs(estimate - upperLeft);
    if (toLeft <= toAbove && toLeft <= toUpperLeft) return left;
    if (toAbove <= toUpperLeft) return above;
    return upperLeft;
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

// The plain loops: one for each filter type, and for the filters whose bytes
// depend on the byte to their left (Sub, Average, Paeth) one for each pixel
// size, so that the left and upper-left bytes of a pixel stay in registers
// instead of being read back from the row just written.
#include "unfilter.h"

#include "platform/cpu.h"
#include "unfilter_vector.h"

namespace {

enum FilterType : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

void UndoUp(const std::uint8_t* previous, std::uint8_t* row, std::int32_t length) {
    for (std::int32_t i = 0; i < length; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + previous[i]);
}

// The bytes of the first pixel have no left neighbour (taken as 0); the loops
// below treat them apart, so that the loop over the rest has no test for it.
std::int32_t FirstPixelBytes(std::int32_t length, std::int32_t distance) {
    return distance < length ? distance : length;
}

// D is the pixel size in bytes; 0 stands for any size, read at run time.
template <int D>
void UndoSub(std::uint8_t* row, std::int32_t length, std::int32_t distance) {
    const std::int32_t d = D != 0 ? D : distance;
    for (std::int32_t i = d; i < length; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - d]);
}

template <>
void UndoSub<1>(std::uint8_t* row, std::int32_t length, std::int32_t) {
    std::uint8_t left = row[0];
    for (std::int32_t i = 1; i < length; ++i)
        row[i] = left = static_cast<std::uint8_t>(row[i] + left);
}

template <int D>
void UndoAverage(const std::uint8_t* previous, std::uint8_t* row, std::int32_t length,
                 std::int32_t distance) {
    const std::int32_t d = D != 0 ? D : distance;
    const std::int32_t first = FirstPixelBytes(length, d);
    for (std::int32_t i = 0; i < first; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + previous[i] / 2);
    for (std::int32_t i = first; i < length; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + (row[i - d] + previous[i]) / 2);
}

template <>
void UndoAverage<1>(const std::uint8_t* previous, std::uint8_t* row, std::int32_t length,
                    std::int32_t) {
    unsigned left = row[0] = static_cast<std::uint8_t>(row[0] + previous[0] / 2);
    for (std::int32_t i = 1; i < length; ++i) {
        // (left + above) / 2 + filtered is (left + above + 2 * filtered) / 2,
        // the filtered byte being even there: what waits for the left byte
        // is one addition, one shift and the cut to 8 bits.
        const unsigned rest = previous[i] + 2u * row[i];
        left = ((left + rest) >> 1) & 0xFFu;
        row[i] = static_cast<std::uint8_t>(left);
    }
}

// With no left and upper-left bytes (both 0) the Paeth predictor is the byte
// above.
template <int D>
void UndoPaeth(const std::uint8_t* previous, std::uint8_t* row, std::int32_t length,
               std::int32_t distance) {
    const std::int32_t d = D != 0 ? D : distance;
    const std::int32_t first = FirstPixelBytes(length, d);
    for (std::int32_t i = 0; i < first; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + previous[i]);
    for (std::int32_t i = first; i < length; ++i) {
        const std::uint8_t predicted = PaethPredictor(row[i - d], previous[i], previous[i - d]);
        row[i] = static_cast<std::uint8_t>(row[i] + predicted);
    }
}

template <>
void UndoPaeth<1>(const std::uint8_t* previous, std::uint8_t* row, std::int32_t length,
                  std::int32_t) {
    std::uint8_t left = row[0] = static_cast<std::uint8_t>(row[0] + previous[0]);
    std::uint8_t upperLeft = previous[0];
    for (std::int32_t i = 1; i < length; ++i) {
        const std::uint8_t above = previous[i];
        left = static_cast<std::uint8_t>(row[i] + PaethPredictor(left, above, upperLeft));
        row[i] = left;
        upperLeft = above;
    }
}

// The pixel sizes of real images get loops of their own; any other distance
// (none that a header gives) takes the loop that reads it at run time.
template <template <int> class Loop, typename... Args>
void ForPixelSize(std::int32_t distance, Args... args) {
    switch (distance) {
        case 1:
            Loop<1>::Run(args..., distance);
            break;
        case 2:
            Loop<2>::Run(args..., distance);
            break;
        case 3:
            Loop<3>::Run(args..., distance);
            break;
        case 4:
            Loop<4>::Run(args..., distance);
            break;
        case 6:
            Loop<6>::Run(args..., distance);
            break;
        case 8:
            Loop<8>::Run(args..., distance);
            break;
        default:
            Loop<0>::Run(args..., distance);
            break;
    }
}

template <int D>
struct SubLoop {
    static void Run(std::uint8_t* row, std::int32_t length, std::int32_t distance) {
        UndoSub<D>(row, length, distance);
    }
};
template <int D>
struct AverageLoop {
    static void Run(const std::uint8_t* previous, std::uint8_t* row, std::int32_t length,
                    std::int32_t distance) {
        UndoAverage<D>(previous, row, length, distance);
    }
};
template <int D>
struct PaethLoop {
    static void Run(const std::uint8_t* previous, std::uint8_t* row, std::int32_t length,
                    std::int32_t distance) {
        UndoPaeth<D>(previous, row, length, distance);
    }
};

}  // namespace

void UnfilterRowPortable(std::uint8_t filterType, const std::uint8_t* previous, std::uint8_t* row,
                         std::int32_t length, std::int32_t distance) {
    if (length <= 0) return;
    // A distance below 1 cannot come from any header; taking it as 1 keeps
    // every left byte inside the row.
    if (distance < 1) distance = 1;
    switch (filterType) {
        case Sub:
            ForPixelSize<SubLoop>(distance, row, length);
            break;
        case Up:
            UndoUp(previous, row, length);
            break;
        case Average:
            ForPixelSize<AverageLoop>(distance, previous, row, length);
            break;
        case Paeth:
            ForPixelSize<PaethLoop>(distance, previous, row, length);
            break;
        default:  // None, and the undefined types 5 to 255, which are not reported
            break;
    }
}

void UnfilterRow(std::uint8_t filterType, const std::uint8_t* previous, std::uint8_t* row,
                 std::int32_t length, std::int32_t distance) {
    if (length > 0 && platform::VectorLoops() &&
        UnfilterRowVector(filterType, previous, row, length, distance))
        return;
    UnfilterRowPortable(filterType, previous, row, length, distance);
}

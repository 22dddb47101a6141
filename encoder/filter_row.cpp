#include "filter_row.h"

#include <cstring>

#include "paeth.h"
#include "platform/cpu.h"

namespace {

enum FilterType : std::int32_t { kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// PNG's predictors of left (a), above (b) and upper-left (c), for the bytes
// the vectors below leave.
inline int Sub(int a, int, int) { return a; }
inline int Up(int, int b, int) { return b; }
inline int Average(int a, int b, int) { return (a + b) >> 1; }
inline int Paeth(int a, int b, int c) {
    return PaethPredictor(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                          static_cast<std::uint8_t>(c));
}

}  // namespace

REVIRU_BEGIN_SSE2
namespace {
namespace vector_loops {

// Sixteen bytes, or eight of them widened, as one value: GCC's and Clang's
// generic vectors, SSE2 code on x86 (compiled for it in every build, run
// only where the processor has it: platform/cpu.h) and NEON code on ARM.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Bytes8 = std::uint8_t __attribute__((vector_size(8)));
using Words8 = std::int16_t __attribute__((vector_size(16)));

template <typename Vector>
inline Vector Load(const std::uint8_t* bytes) {
    Vector v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

template <typename Vector>
inline void Store(std::uint8_t* bytes, Vector v) {
    std::memcpy(bytes, &v, sizeof v);
}

// The vector's bytes moved two places toward its start or its end, zeros
// shifted in: one whole-register shift each. GCC and Clang spell the
// shuffle differently.
inline Bytes16 TwoFromTheRight(Bytes16 v) {
#if defined(__clang__)
    return __builtin_shufflevector(v, Bytes16{}, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                   16);
#else
    return __builtin_shuffle(v, Bytes16{},
                             Bytes16{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16});
#endif
}

inline Bytes16 TwoFromTheLeft(Bytes16 v) {
#if defined(__clang__)
    return __builtin_shufflevector(v, Bytes16{}, 16, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                   13);
#else
    return __builtin_shuffle(v, Bytes16{},
                             Bytes16{16, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
#endif
}

inline Words8 Widened(const std::uint8_t* bytes) {
    return __builtin_convertvector(Load<Bytes8>(bytes), Words8);
}

inline Words8 Magnitude(Words8 v) { return v < 0 ? -v : v; }

// The predictors over the bytes from i on, as many whole vectors as fit
// before `length`; each returns how far it got, and the scalar loop does the
// rest. The left and upper-left bytes lie `distance` back, the unfiltered
// rows never overlap `out`.
struct SubVector {
    static std::int32_t Run(const std::uint8_t*, const std::uint8_t* current, std::uint8_t* out,
                            std::int32_t i, std::int32_t length, std::int32_t distance) {
        for (; i + 16 <= length; i += 16)
            Store(out + i, Load<Bytes16>(current + i) - Load<Bytes16>(current + i - distance));
        return i;
    }
};

struct UpVector {
    static std::int32_t Run(const std::uint8_t* above, const std::uint8_t* current,
                            std::uint8_t* out, std::int32_t i, std::int32_t length, std::int32_t) {
        for (; i + 16 <= length; i += 16)
            Store(out + i, Load<Bytes16>(current + i) - Load<Bytes16>(above + i));
        return i;
    }
};

struct AverageVector {
    static std::int32_t Run(const std::uint8_t* above, const std::uint8_t* current,
                            std::uint8_t* out, std::int32_t i, std::int32_t length,
                            std::int32_t distance) {
        for (; i + 16 <= length; i += 16) {
            const Bytes16 a = Load<Bytes16>(current + i - distance);
            const Bytes16 b = Load<Bytes16>(above + i);
            // (a + b) / 2 without a ninth bit: the common bits and half the others.
            const Bytes16 mean = (a & b) + ((a ^ b) >> 1);
            Store(out + i, Load<Bytes16>(current + i) - mean);
        }
        return i;
    }
};

struct PaethVector {
    static std::int32_t Run(const std::uint8_t* above, const std::uint8_t* current,
                            std::uint8_t* out, std::int32_t i, std::int32_t length,
                            std::int32_t distance) {
        for (; i + 8 <= length; i += 8) {
            const Words8 a = Widened(current + i - distance);
            const Words8 b = Widened(above + i);
            const Words8 c = Widened(above + i - distance);
            const Words8 pa = Magnitude(b - c);
            const Words8 pb = Magnitude(a - c);
            const Words8 pc = Magnitude(a + b - c - c);
            const Words8 takeA = (pa <= pb) & (pa <= pc);
            const Words8 takeB = pb <= pc;
            const Words8 bOrC = (takeB & b) | (~takeB & c);
            const Words8 predicted = (takeA & a) | (~takeA & bOrC);
            const Words8 filtered = (Widened(current + i) - predicted) & 0xFF;
            Store(out + i, __builtin_convertvector(filtered, Bytes8));
        }
        return i;
    }
};

// True colour in PNG's order for as many rounds of five pixels as fit (see
// ReorderTrueColour); returns how far it got.
std::int32_t ReorderTrueColour(std::uint8_t* out, const std::uint8_t* in, std::int32_t length) {
    const Bytes16 green = {0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0};
    const Bytes16 red = {0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    const Bytes16 blue = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0};
    std::int32_t i = 0;
    for (; i + 18 <= length; i += 15) {
        const Bytes16 v = Load<Bytes16>(in + i);
        Store(out + i, (v & green) | (TwoFromTheRight(v) & red) | (TwoFromTheLeft(v) & blue));
    }
    return i;
}

}  // namespace vector_loops
}  // namespace
REVIRU_END_SSE2

namespace {

// The filtered row is the unfiltered one minus a predictor from unfiltered
// neighbours. The bytes of the first pixel have no left neighbour (taken as
// 0); they are done apart, so the loops over the rest have no test for it,
// and the filter type is chosen once per row, not once per byte. The vector
// rounds run where platform::VectorLoops() allows them.
template <int (*Predict)(int, int, int), typename Vector>
void Subtract(const std::uint8_t* above, const std::uint8_t* current, std::uint8_t* out,
              std::int32_t length, std::int32_t distance) {
    const std::int32_t first = distance < length ? distance : length;
    for (std::int32_t i = 0; i < first; ++i)
        out[i] = static_cast<std::uint8_t>(current[i] - Predict(0, above[i], 0));
    const std::int32_t rest =
        platform::VectorLoops() ? Vector::Run(above, current, out, first, length, distance) : first;
    for (std::int32_t i = rest; i < length; ++i)
        out[i] = static_cast<std::uint8_t>(
            current[i] - Predict(current[i - distance], above[i], above[i - distance]));
}

}  // namespace

void FilterRowInto(std::int32_t filterType, const std::uint8_t* above, const std::uint8_t* current,
                   std::uint8_t* out, std::int32_t length, std::int32_t distance) {
    if (length <= 0) return;
    if (distance < 1) distance = 1;
    switch (filterType) {
        case kSub:
            Subtract<Sub, vector_loops::SubVector>(above, current, out, length, distance);
            break;
        case kUp:
            Subtract<Up, vector_loops::UpVector>(above, current, out, length, distance);
            break;
        case kAverage:
            Subtract<Average, vector_loops::AverageVector>(above, current, out, length, distance);
            break;
        case kPaeth:
            Subtract<Paeth, vector_loops::PaethVector>(above, current, out, length, distance);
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

namespace {

// The sum of the bytes' magnitudes as signed values, in a form compilers
// vectorise: min(b, 256 - b) for each byte.
std::uint64_t SignedMagnitudes(const std::uint8_t* bytes, std::int32_t length) {
    std::uint64_t sum = 0;
    for (std::int32_t i = 0; i < length; ++i) {
        const unsigned b = bytes[i];
        sum += b < 128 ? b : 256 - b;
    }
    return sum;
}

}  // namespace

std::int32_t FilterRowChoosing(const std::uint8_t* above, const std::uint8_t* current,
                               std::uint8_t* out, std::uint8_t* trial, std::int32_t length,
                               std::int32_t distance) {
    if (length <= 0) return 0;
    // The best row so far lies in `out`; each further type is tried in
    // `trial`, and the two change places when it is better.
    std::uint8_t* best = out;
    std::uint8_t* next = trial;
    FilterRowInto(0, above, current, best, length, distance);
    std::uint64_t bestSum = SignedMagnitudes(best, length);
    std::int32_t bestType = 0;
    for (std::int32_t type = kSub; type <= kPaeth; ++type) {
        FilterRowInto(type, above, current, next, length, distance);
        const std::uint64_t sum = SignedMagnitudes(next, length);
        if (sum < bestSum) {
            bestSum = sum;
            bestType = type;
            std::uint8_t* const previous = best;
            best = next;
            next = previous;
        }
    }
    if (best != out) std::memcpy(out, best, static_cast<std::size_t>(length));
    return bestType;
}

void ReorderTrueColour(std::uint8_t* out, const std::uint8_t* in, std::int32_t length) {
    // Five pixels per 16 bytes: green stays, red comes from two bytes to the
    // right, blue from two to the left (whole-vector byte shifts). The
    // sixteenth byte is written as 0 and then again as the first byte of the
    // next pixel, so a round runs only while that pixel lies whole in the row.
    std::int32_t i = platform::VectorLoops() ? vector_loops::ReorderTrueColour(out, in, length) : 0;
    for (; i + 3 <= length; i += 3) {
        const std::uint8_t first = in[i];
        out[i] = in[i + 2];
        out[i + 1] = in[i + 1];
        out[i + 2] = first;
    }
}

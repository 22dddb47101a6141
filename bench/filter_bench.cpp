// The row filters, one 1920-pixel row at a time, for each filter type and for
// the pixel distances the module meets: 1 (palette, grey and packed pixels),
// 3 (true colour) and 4 (true colour with alpha, grey with alpha at 16 bits).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "decoder/unfilter.h"
#include "encoder/filter_row.h"

namespace {

constexpr std::int32_t kPixels = 1920;

std::vector<std::uint8_t> Noise(std::size_t bytes, std::uint32_t seed) {
    std::vector<std::uint8_t> out(bytes);
    for (std::uint8_t& byte : out) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    return out;
}

void BM_UnfilterRow(benchmark::State& state) {
    const auto filterType = static_cast<std::uint8_t>(state.range(0));
    const auto distance = static_cast<std::int32_t>(state.range(1));
    const std::int32_t length = kPixels * distance;
    const std::vector<std::uint8_t> previous = Noise(std::size_t(length), 1);
    std::vector<std::uint8_t> row = Noise(std::size_t(length), 2);
    // Unfiltering in place again and again keeps the row as noisy as it was,
    // so every round does the same work.
    for (auto _ : state) {
        UnfilterRow(filterType, previous.data(), row.data(), length, distance);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * length);
}
BENCHMARK(BM_UnfilterRow)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 2, 3, 4, 6, 8}})
    ->ArgNames({"filter", "distance"});

void BM_FilterRow(benchmark::State& state) {
    const auto filterType = static_cast<std::int32_t>(state.range(0));
    const auto distance = static_cast<std::int32_t>(state.range(1));
    const std::int32_t length = kPixels * distance;
    // The encoder's layout: the previous row, one byte that is not read, the
    // current row; the row being filtered is a copy of the current one.
    std::vector<std::uint8_t> prior = Noise(std::size_t(2 * length + 1), 3);
    const std::uint8_t* current = prior.data() + length + 1;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(length));
    // The copy back to the unfiltered row is part of each round; it is a
    // small share of the filter's own work.
    for (auto _ : state) {
        std::memcpy(row.data(), current, std::size_t(length));
        FilterRow(filterType, prior.data(), row.data(), length, distance);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * length);
}
BENCHMARK(BM_FilterRow)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 3, 4}})
    ->ArgNames({"filter", "distance"});

}  // namespace

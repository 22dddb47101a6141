// CRC-32 throughput: every chunk the module writes is checksummed, and the
// IDAT chunk of a save covers the whole compressed image.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "container/crc32.h"

namespace {

void BM_UpdateCrc(benchmark::State& state) {
    constexpr std::int32_t kBytes = 1 << 20;
    std::vector<std::uint8_t> bytes(kBytes);
    std::uint32_t seed = 0x12345678u;
    for (std::uint8_t& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    std::uint32_t crc = 0xFFFFFFFFu;
    for (auto _ : state) {
        crc = UpdateCrc(crc, bytes.data(), kBytes);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_UpdateCrc);

}  // namespace

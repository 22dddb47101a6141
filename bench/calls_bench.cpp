// What a call costs around its work: the module lock that every export
// touching module state takes, and files whose size lies outside the image
// (zeros after IEND, a stream split into many empty IDAT chunks), which a
// reader should pass over at the cost of the bytes, not of system calls.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/module_lock.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutBigEndian(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

void PutChunk(Bytes& out, const char* type, const Bytes& data) {
    PutBigEndian(out, std::uint32_t(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + typeAt, uInt(4 + data.size()));
    PutBigEndian(out, std::uint32_t(crc));
}

// A 64 x 64 RGB image of filter-0 rows; `emptyIdats` empty IDAT chunks after
// its data and `trailingZeros` zero bytes after IEND.
Bytes SmallPng(std::uint32_t emptyIdats, std::size_t trailingZeros) {
    constexpr std::uint32_t kSide = 64;
    Bytes raw;
    for (std::uint32_t y = 0; y < kSide; ++y) {
        raw.push_back(0);
        for (std::uint32_t x = 0; x < kSide * 3; ++x) raw.push_back(std::uint8_t(x * 7 + y * 13));
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    Bytes packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6);
    packed.resize(packedSize);

    Bytes file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    PutBigEndian(ihdr, kSide);
    PutBigEndian(ihdr, kSide);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    PutChunk(file, "IHDR", ihdr);
    PutChunk(file, "IDAT", packed);
    for (std::uint32_t i = 0; i < emptyIdats; ++i) PutChunk(file, "IDAT", {});
    PutChunk(file, "IEND", {});
    file.resize(file.size() + trailingZeros, 0);
    return file;
}

// The file in memory (a memfd), open as the module's handle.
class MemoryFile {
public:
    explicit MemoryFile(const Bytes& contents) {
        ok_ = file_.IsOpen() && ::write(int(file_.Handle()), contents.data(), contents.size()) ==
                                    ssize_t(contents.size());
    }
    bool ok() const { return ok_; }
    RvFile Handle() const { return file_.Handle(); }

private:
    bench::OutputFile file_;
    bool ok_ = false;
};

void BM_ModuleLock(benchmark::State& state) {
    for (auto _ : state) {
        platform::EnterModuleLock();
        platform::LeaveModuleLock();
    }
}
BENCHMARK(BM_ModuleLock);

// The cheapest export that takes the lock, and one that takes none.
void BM_LockedCall(benchmark::State& state) {
    for (auto _ : state) fioSetWaitingCallback(nullptr);
}
BENCHMARK(BM_LockedCall);

void BM_UnlockedCall(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(fioNeedSaveOption());
}
BENCHMARK(BM_UnlockedCall);

void DecodeFile(benchmark::State& state, std::uint32_t emptyIdats, std::size_t trailingZeros) {
    const Bytes png = SmallPng(emptyIdats, trailingZeros);
    const MemoryFile file(png);
    std::vector<std::uint8_t> block(64 * 192);
    ImageBuffer buffer{};
    buffer.storage = storagePointer;
    buffer.bits = block.data();
    for (auto _ : state) {
        ImageHeader header{};
        if (!file.ok() || fioReadHeader(file.Handle(), &header, 0) != 1 ||
            fioReadDIBImg(file.Handle(), &buffer, 0) != 1) {
            state.SkipWithError("the decode failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.counters["file_bytes"] = double(png.size());
}

void BM_DecodeSmall(benchmark::State& state) { DecodeFile(state, 0, 0); }
BENCHMARK(BM_DecodeSmall)->Unit(benchmark::kMicrosecond);

void BM_DecodeTrailingZeros20MiB(benchmark::State& state) { DecodeFile(state, 0, 20u << 20); }
BENCHMARK(BM_DecodeTrailingZeros20MiB)->Unit(benchmark::kMillisecond);

void BM_DecodeEmptyIdats200000(benchmark::State& state) { DecodeFile(state, 200000, 0); }
BENCHMARK(BM_DecodeEmptyIdats200000)->Unit(benchmark::kMillisecond);

}  // namespace

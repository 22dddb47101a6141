// The largest true-colour save a 32-bit host can make, and its reading back.
// The program takes the largest N x N block of 24-bit pixels GlobalAlloc
// still gives (or the size named on the command line), fills it with a
// pattern (or with noise, which compresses to a stream as large as the
// image) and saves it through REVIRU32.DLL, loaded from the program's folder
// as a host loads it; then it clears the block, reads the file back into it
// with fioReadHeader and fioReadDIBImg and compares every pixel. It prints
// the size, the module's results, the file's size, the times, the largest
// free region of the address space once the host's block is taken, and the
// process's peak of committed memory after the save and after the read.
//
//   reviru_big_save.exe OUT.png [N [noise]]
//
// The pattern, for bench/big-save.sh to check the file against: the pixel at
// column x of image row y (0 = top) has red (s ^ 0x5A), green 3s and blue s,
// all mod 256, where s = x + y. Noise is a hash of x and y (NoisePixel).
#include <windows.h>
// psapi.h needs the types of windows.h.
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "reviru32.h"

namespace {

using SaveHeader = std::int32_t(RV_API*)(std::int32_t, ImageHeader*, std::int32_t, std::int32_t);
using SaveDib = std::int32_t(RV_API*)(RvFile, ImageBuffer*, std::int32_t);
using ReadHeader = std::int32_t(RV_API*)(RvFile, ImageHeader*, std::int32_t);
using ReadDib = std::int32_t(RV_API*)(RvFile, ImageBuffer*, std::int32_t);

std::uint64_t BlockBytes(std::uint32_t n) {
    const std::uint64_t stride = (std::uint64_t{n} * 3 + 3) / 4 * 4;
    return stride * n;
}

HGLOBAL Allocate(std::uint32_t n) {
    const std::uint64_t bytes = BlockBytes(n);
    if (bytes > 0xFFFFFFFFu) return nullptr;
    return GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(bytes));
}

// The largest side whose block GlobalAlloc gives, by halving the interval.
std::uint32_t LargestSide() {
    std::uint32_t low = 1, high = 32767;
    while (low < high) {
        const std::uint32_t middle = low + (high - low + 1) / 2;
        HGLOBAL block = Allocate(middle);
        if (block != nullptr) {
            GlobalFree(block);
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

std::uint64_t LargestFreeRegion() {
    std::uint64_t largest = 0;
    MEMORY_BASIC_INFORMATION info;
    for (auto* at = static_cast<std::uint8_t*>(nullptr);
         VirtualQuery(at, &info, sizeof info) == sizeof info;
         at = static_cast<std::uint8_t*>(info.BaseAddress) + info.RegionSize) {
        if (info.State == MEM_FREE && info.RegionSize > largest) largest = info.RegionSize;
        if (info.RegionSize == 0) break;
    }
    return largest;
}

// Blue, green, red of the pixel at column x of image row y.
struct Pixel {
    std::uint8_t blue, green, red;
};

Pixel PatternPixel(std::uint32_t x, std::uint32_t y) {
    const auto s = static_cast<std::uint8_t>(x + y);
    return {s, static_cast<std::uint8_t>(3 * s), static_cast<std::uint8_t>(s ^ 0x5A)};
}

Pixel NoisePixel(std::uint32_t x, std::uint32_t y) {
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8),
            static_cast<std::uint8_t>(h >> 16)};
}

using PixelAt = Pixel (*)(std::uint32_t, std::uint32_t);

std::size_t Stride(std::uint32_t n) {
    return static_cast<std::size_t>((std::uint64_t{n} * 3 + 3) / 4 * 4);
}

void FillPattern(std::uint8_t* bits, std::uint32_t n, PixelAt pixelAt) {
    const std::size_t stride = Stride(n);
    for (std::uint32_t y = 0; y < n; ++y) {
        std::uint8_t* row = bits + static_cast<std::size_t>(n - 1 - y) * stride;  // bottom-up
        for (std::uint32_t x = 0; x < n; ++x) {
            const Pixel p = pixelAt(x, y);
            row[3 * x] = p.blue;
            row[3 * x + 1] = p.green;
            row[3 * x + 2] = p.red;
        }
        std::memset(row + 3 * std::size_t{n}, 0, stride - 3 * std::size_t{n});
    }
}

// The pixels that differ from the pattern.
std::uint64_t Differences(const std::uint8_t* bits, std::uint32_t n, PixelAt pixelAt) {
    const std::size_t stride = Stride(n);
    std::uint64_t differences = 0;
    for (std::uint32_t y = 0; y < n; ++y) {
        const std::uint8_t* row = bits + static_cast<std::size_t>(n - 1 - y) * stride;
        for (std::uint32_t x = 0; x < n; ++x) {
            const Pixel p = pixelAt(x, y);
            if (row[3 * x] != p.blue || row[3 * x + 1] != p.green || row[3 * x + 2] != p.red)
                ++differences;
        }
    }
    return differences;
}

double PeakCommitted() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakPagefileUsage) / (1024.0 * 1024.0);
}

double MegaBytes(std::uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: reviru_big_save OUT.png [N]\n");
        return 2;
    }
    HMODULE module = LoadLibraryA("REVIRU32.DLL");
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load REVIRU32.DLL\n");
        return 2;
    }
    const auto saveHeader = reinterpret_cast<SaveHeader>(
        reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(5))));
    const auto saveDib = reinterpret_cast<SaveDib>(
        reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(42))));
    const auto readHeader = reinterpret_cast<ReadHeader>(
        reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(2))));
    const auto readDib = reinterpret_cast<ReadDib>(
        reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(41))));
    if (saveHeader == nullptr || saveDib == nullptr || readHeader == nullptr || readDib == nullptr)
        return 2;
    const PixelAt pixelAt =
        argc > 3 && std::strcmp(argv[3], "noise") == 0 ? NoisePixel : PatternPixel;

    const std::uint32_t n =
        argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : LargestSide();
    HGLOBAL block = Allocate(n);
    if (n == 0 || n > 32767 || block == nullptr) {
        std::printf("%u x %u: no block of %.1f MiB from GlobalAlloc\n", n, n,
                    MegaBytes(BlockBytes(n)));
        return 1;
    }
    auto* bits = static_cast<std::uint8_t*>(GlobalLock(block));
    FillPattern(bits, n, pixelAt);
    GlobalUnlock(block);
    const std::uint64_t freeRegion = LargestFreeRegion();

    HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 2;
    ImageHeader header{};
    header.width = static_cast<std::int16_t>(n);
    header.height = static_cast<std::int16_t>(n);
    header.bitsPerPixel = 24;
    saveHeader(0, &header, 1, 0);
    ImageBuffer buffer{};
    buffer.storage = storageGlobalHandle;
    buffer.memoryHandle = block;
    const DWORD start = GetTickCount();
    const std::int32_t result = saveDib(file, &buffer, 0);
    const DWORD elapsed = GetTickCount() - start;
    const DWORD fileBytes = GetFileSize(file, nullptr);
    CloseHandle(file);
    const double savePeak = PeakCommitted();
    std::printf("%u x %u, host block %.1f MiB, largest free region beside it %.1f MiB\n", n, n,
                MegaBytes(BlockBytes(n)), MegaBytes(freeRegion));
    std::printf("fioSaveDIBImg %d, file %lu bytes, %.1f s, peak committed %.1f MiB\n", result,
                static_cast<unsigned long>(fileBytes), elapsed / 1000.0, savePeak);
    if (result != 1) return 1;

    // The file read back into the same block, cleared first.
    bits = static_cast<std::uint8_t*>(GlobalLock(block));
    std::memset(bits, 0, static_cast<std::size_t>(BlockBytes(n)));
    GlobalUnlock(block);
    file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 2;
    ImageHeader read{};
    const std::int32_t headerRead = readHeader(file, &read, 0);
    const DWORD readStart = GetTickCount();
    const std::int32_t pixelsRead = headerRead == 1 ? readDib(file, &buffer, 0) : 0;
    const DWORD readElapsed = GetTickCount() - readStart;
    CloseHandle(file);
    bits = static_cast<std::uint8_t*>(GlobalLock(block));
    const std::uint64_t differences = Differences(bits, n, pixelAt);
    GlobalUnlock(block);
    GlobalFree(block);
    std::printf(
        "fioReadHeader %d (%d x %d), fioReadDIBImg %d, %.1f s, %llu pixels differ, "
        "peak committed %.1f MiB\n",
        headerRead, read.width, read.height, pixelsRead, readElapsed / 1000.0,
        static_cast<unsigned long long>(differences), PeakCommitted());
    return pixelsRead == 1 && differences == 0 ? 0 : 1;
}

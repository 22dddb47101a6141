// The largest true-colour save a 32-bit host can make. The program takes the
// largest N x N block of 24-bit pixels GlobalAlloc still gives (or the size
// named on the command line), fills it with a pattern and saves it through
// REVIRU32.DLL, loaded from the program's folder as a host loads it. It
// prints the size, the module's result, the file's size, the time, the
// largest free region of the address space once the host's block is taken,
// and the process's peak of committed memory.
//
//   reviru_big_save.exe OUT.png [N]
//
// The pattern, for bench/big-save.sh to check the file against: the pixel at
// column x of image row y (0 = top) has red (s ^ 0x5A), green 3s and blue s,
// all mod 256, where s = x + y.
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

void FillPattern(std::uint8_t* bits, std::uint32_t n) {
    const std::size_t stride = static_cast<std::size_t>((std::uint64_t{n} * 3 + 3) / 4 * 4);
    for (std::uint32_t y = 0; y < n; ++y) {
        std::uint8_t* row = bits + static_cast<std::size_t>(n - 1 - y) * stride;  // bottom-up
        for (std::uint32_t x = 0; x < n; ++x) {
            const std::uint8_t s = static_cast<std::uint8_t>(x + y);
            row[3 * x] = s;                                     // blue
            row[3 * x + 1] = static_cast<std::uint8_t>(3 * s);  // green
            row[3 * x + 2] = static_cast<std::uint8_t>(s ^ 0x5A);
        }
        std::memset(row + 3 * std::size_t{n}, 0, stride - 3 * std::size_t{n});
    }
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
    if (saveHeader == nullptr || saveDib == nullptr) return 2;

    const std::uint32_t n =
        argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : LargestSide();
    HGLOBAL block = Allocate(n);
    if (n == 0 || n > 32767 || block == nullptr) {
        std::printf("%u x %u: no block of %.1f MiB from GlobalAlloc\n", n, n,
                    MegaBytes(BlockBytes(n)));
        return 1;
    }
    auto* bits = static_cast<std::uint8_t*>(GlobalLock(block));
    FillPattern(bits, n);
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
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    GlobalFree(block);

    std::printf("%u x %u, host block %.1f MiB, largest free region beside it %.1f MiB\n", n, n,
                MegaBytes(BlockBytes(n)), MegaBytes(freeRegion));
    std::printf("fioSaveDIBImg %d, file %lu bytes, %.1f s, peak committed %.1f MiB\n", result,
                static_cast<unsigned long>(fileBytes), elapsed / 1000.0,
                MegaBytes(counters.PeakPagefileUsage));
    return result == 1 ? 0 : 1;
}

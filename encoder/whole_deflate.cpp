#include "whole_deflate.h"

#include <libdeflate.h>

namespace {

std::uint64_t wholeBound = DefaultWholeDeflateBound();
DeflatePathCounts pathsTaken{};

// libdeflate writes its output in words and keeps this margin past the room
// it is given free; a stream that ends inside it counts as not fitting.
constexpr std::uint32_t kOutputSlack = 16;

}  // namespace

std::uint64_t DefaultWholeDeflateBound() { return std::uint64_t{64} << 20; }

void SetWholeDeflateBound(std::uint64_t bytes) { wholeBound = bytes; }

std::uint64_t WholeDeflateBound() { return wholeBound; }

bool DeflateWhole(GrowingBuffer& output, const std::uint8_t* data, std::uint32_t size, int level) {
    output.Clear();
    RouteLibdeflateToModuleHeap();
    libdeflate_compressor* const compressor = libdeflate_alloc_compressor(level);
    if (compressor == nullptr) return false;
    const std::uint64_t bound = libdeflate_zlib_compress_bound(compressor, size);
    const std::uint32_t limit = output.Limit();
    const std::uint32_t room = bound < limit ? static_cast<std::uint32_t>(bound) : limit;
    std::uint8_t* const out = output.WholeRoom(room, kOutputSlack);
    std::size_t produced = 0;
    // With the slack behind the room, libdeflate may use all of `room`.
    if (out != nullptr)
        produced =
            libdeflate_zlib_compress(compressor, data, size, out, std::size_t{room} + kOutputSlack);
    libdeflate_free_compressor(compressor);
    if (produced == 0 || produced > room) {
        output.Clear();
        return false;
    }
    output.Fill(static_cast<std::uint32_t>(produced));
    ++pathsTaken.whole;
    return true;
}

DeflatePathCounts DeflatePathsTaken() { return pathsTaken; }

void CountZlibStream() { ++pathsTaken.zlib; }

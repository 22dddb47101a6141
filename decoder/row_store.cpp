/*
 * Picks a row's path by its format: widening, plain copy or conversion by sample, with 2-bit rows
 * caught before the copy test.
 */
#include "row_store.h"

#include <cstring>

#include "row_conversions.h"

void StoreRow(const DecodeGeometry& g, const std::uint8_t* row, std::uint8_t* destination) {
    if (g.twoBit) {
        ExpandTwoBitRow(destination, row, static_cast<std::int32_t>(g.rowBytes));
    } else if (!g.hasAlpha && !g.is16Bit && g.dibBitsPerPixel != 24) {
        std::memcpy(destination, row, g.dibRowBytes);
    } else {
        const std::uint32_t sampleBytes = g.is16Bit ? 2 : 1;
        // 16-bit colour with alpha has 64 bits per pixel: 64 / (8 * 2) = 4 samples.
        const std::uint32_t samples = g.bitsPerPixel / (8 * sampleBytes);
        ConvertRowToDib(destination, row, g.width, sampleBytes, samples, g.keptChannels);
    }
}

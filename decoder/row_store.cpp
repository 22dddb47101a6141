/*
 * Picks the copy or conversion that a reconstructed row's pixel format needs, for full rows and
 * interlaced passes.
 */
#include "row_store.h"

#include <cstring>

#include "row_conversions.h"

namespace {

std::uint32_t SampleBytes(const DecodeGeometry& g) { return g.is16Bit ? 2 : 1; }

// 16-bit RGBA: 64 / (8 * 2) = 4 samples.
std::uint32_t Samples(const DecodeGeometry& g) { return g.bitsPerPixel / (8 * SampleBytes(g)); }

}  // namespace

void StoreRow(const DecodeGeometry& g, const std::uint8_t* row, std::uint8_t* destination) {
    if (g.twoBit) {
        ExpandTwoBitRow(destination, row, static_cast<std::int32_t>(g.rowBytes));
    } else if (!g.hasAlpha && !g.is16Bit && g.dibBitsPerPixel != 24) {
        std::memcpy(destination, row, g.dibRowBytes);
    } else {
        ConvertRowToDib(destination, row, g.width, SampleBytes(g), Samples(g), g.keptChannels);
    }
}

void StorePassRow(const DecodeGeometry& g, const std::uint8_t* row, std::uint32_t firstColumn,
                  std::uint32_t columnStep, std::uint8_t* line) {
    // Without this the unsigned subtraction below could wrap, or the division be by zero.
    if (firstColumn >= g.width || columnStep == 0) return;
    // Rounded up: width 10, first column 1 and step 4 give 12 / 4 = 3 pixels, at columns 1, 5 and
    // 9.
    const std::uint32_t pixels = (g.width - firstColumn + columnStep - 1) / columnStep;
    if (g.bitsPerPixel < 8)
        return PlaceSubBytePixels(line, row, g.bitsPerPixel, pixels, firstColumn, columnStep);
    // The first column becomes a byte offset here, since the converter scales only the step.
    ConvertRowToDib(line + std::size_t{firstColumn} * g.keptChannels, row, pixels, SampleBytes(g),
                    Samples(g), g.keptChannels, columnStep);
}

// Pixels of 16 and 32 bits, where masks say which bits hold each channel.
// They become the 24-bit pixels of the module's blocks: each channel widened
// or narrowed to 8 bits, the alpha channel counted and dropped.
#pragma once

#include <cstdint>
#include <string>

#include "bmp/bmp_header.h"

namespace bmp {

// What BI_RGB means: 5-5-5 with the top bit unused for 16 bits, blue, green,
// red and a fourth byte for 32 bits. Writers put alpha in that byte or leave
// it 0, so it is read as alpha, and all zeros count as no alpha at all.
ChannelMasks DefaultMasks(int bitCount);

// True when every mask is one run of bits inside `bitCount` bits, no two
// overlap, and some colour is there; else false with one line in `error`.
bool CheckMasks(const ChannelMasks& masks, int bitCount, std::string& error);

// How opaque the alpha channel of the pixels seen so far is.
struct AlphaTally {
    std::uint64_t notOpaque = 0;  // pixels whose alpha is below the largest value
    bool anySet = false;          // some pixel has an alpha other than 0
};

// One row of `width` pixels of `bitCount` bits to blue, green, red bytes.
void WidenRow(const std::uint8_t* source, int bitCount, const ChannelMasks& masks,
              std::int32_t width, std::uint8_t* target, AlphaTally& alpha);

}  // namespace bmp

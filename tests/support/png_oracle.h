// libpng as an independent decoder: what the module must make of a PNG file,
// computed from libpng's decoded rows. Native builds only (there is no libpng
// for the Windows cross build); the Windows tests check the golden table that
// this oracle writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png_oracle {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    std::uint8_t red, green, blue;
};

struct Expected {
    bool decoded = false;  // false when libpng refuses the file
    std::string error;
    bool interlaced = false;
    std::uint8_t colorType = 0, bitDepth = 0;
    // The host's record after fioReadHeader.
    std::int16_t width = 0, height = 0;
    std::uint16_t bytesPerLine = 0;
    std::int16_t bitsPerPixel = 0;
    std::int16_t xResolution = 0, yResolution = 0;
    // The palette fioReadHeader hands out when asked for one: the PLTE chunk's,
    // else a grey ramp for grey images, else none.
    std::vector<Rgb> palette;
    // The block fioReadDIBImg must fill, bottom-up, padding masked to 0
    // (dib_image::MaskPadding).
    Bytes dib;
};

// Decodes with libpng: alpha dropped, 16-bit samples to their high byte, RGB
// to blue-green-red, 2-bit pixels widened to 4 bits, rows bottom-up.
Expected Decode(const Bytes& file);

// The golden table line of a file (dib_image::GoldenLine); the Windows tests
// compare the module with these lines.
std::string GoldenLine(const std::string& name, const Expected& expected);

}  // namespace png_oracle

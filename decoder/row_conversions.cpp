#include "row_conversions.h"

#include "plugin/dib_layout.h"

void ReduceTo8Bit(std::uint8_t* buffer, std::int32_t length) {
    for (std::int32_t k = 1; 2 * k < length; ++k) buffer[k] = buffer[2 * k];
}

void DropAlpha(std::uint8_t* destination, const std::uint8_t* source, std::int32_t length,
               std::int32_t mode) {
    if (mode == 1) {
        for (std::int32_t i = 0; 2 * i < length; ++i) destination[i] = source[2 * i];
    } else if (mode == 3) {
        // Pixel j / 4 holds red, green, blue, alpha; the DIB wants blue, green, red.
        // A partial pixel at the end is not stored, so nothing beyond the pixels
        // of the row is read or written.
        for (std::int32_t j = 0; j + 3 < length; j += 4) {
            std::uint8_t* pixel = destination + j / 4 * 3;
            const std::uint8_t red = source[j];
            const std::uint8_t green = source[j + 1];
            const std::uint8_t blue = source[j + 2];
            pixel[0] = blue;
            pixel[1] = green;
            pixel[2] = red;
        }
    }
}

void ExpandTwoBitRow(std::uint8_t* destination, const std::uint8_t* source, std::int32_t length) {
    // From the last byte backwards: destination bytes 2i and 2i + 1 lie at or
    // after source byte i, so a source byte is always read before the widening
    // overwrites it, and the row can be widened in place without a copy.
    for (std::int32_t i = length - 1; i >= 0; --i) {
        const std::uint8_t pixels = source[i];
        const auto first =
            static_cast<std::uint8_t>(((pixels >> 6) & 3) << 4 | ((pixels >> 4) & 3));
        const auto second = static_cast<std::uint8_t>(((pixels >> 2) & 3) << 4 | (pixels & 3));
        destination[2 * i] = first;
        destination[2 * i + 1] = second;
    }
}

int SwapRedBlue(std::uint8_t* block, std::uint32_t width, std::uint32_t height) {
    if (block == nullptr) return 0;
    const auto stride = static_cast<std::size_t>(DibStride(width, 24));
    for (std::uint32_t row = 0; row < height; ++row) {
        std::uint8_t* pixel = block + row * stride;
        for (std::uint32_t x = 0; x < width; ++x, pixel += 3) {
            const std::uint8_t first = pixel[0];
            pixel[0] = pixel[2];
            pixel[2] = first;
        }
    }
    return 1;
}

void CopyRgbAsBgr(std::uint8_t* destination, const std::uint8_t* source, std::int32_t length) {
    for (std::int32_t i = 0; i < length - 2; i += 3) {
        const std::uint8_t first = source[i];
        const std::uint8_t second = source[i + 1];
        destination[i] = source[i + 2];
        destination[i + 1] = second;
        destination[i + 2] = first;
    }
}

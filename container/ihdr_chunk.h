// The image header, the one place that knows where its fields lie. Reading
// fills the fields and derives what the decoders need; the save pipeline
// fills the writing fields of the module-wide saveHeader.
#pragma once

#include "png_chunk.h"

class IhdrChunk : public PngChunk {
public:
    IhdrChunk() = default;
    ResultCode ReadFrom(ChunkSource& source, std::int32_t offset) override;
    ResultCode Write(platform::FileHandle file) override;

    // 1 for colour types 0 and 4 (grey, grey and alpha); valid after a Read.
    // Read gives BadHeader for a header of fewer than 13 bytes.
    int IsGray() const;

    std::uint8_t* rawHeader = nullptr;  // the 13 data bytes; points into data
    std::uint32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t bitsPerPixel = 0;     // bits of one PNG pixel
    std::int32_t bitDepth = 0;
    std::int32_t channels = 0;          // samples per pixel
    std::int32_t hasAlpha = 0;
    std::int32_t is16Bit = 0;
    std::uint8_t compressionMethod = 0; // written; always 0
    std::uint8_t filterType = 0;        // the encoder's row filter; not written
    std::uint8_t interlaceMethod = 0;   // 0 none, else Adam7
    std::uint8_t headerBitDepth = 0;    // the bit depth byte, as read or to be written
    std::uint8_t headerColorType = 0;   // the colour type byte, as read or to be written
};

/*
 * Turns a parsed PNG header into the sizes a decoder works with, or refuses it. A table maps the
 * colour type and bit depth to a DIB format, and the dimensions are checked against the host's
 * limits for that format. The pixel size is then derived again from the header's other fields and
 * must agree with the table. The caller's geometry is stored only after all checks pass, so a
 * failed call leaves it untouched.
 */
#include "decode_geometry.h"

#include "container/ihdr_chunk.h"
#include "plugin/dib_layout.h"

namespace {

enum ColorType : std::uint8_t { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, RgbAlpha = 6 };

struct AcceptedPair {
    std::uint8_t colorType;
    std::uint8_t bitDepth;
    DibFormat format;
};

// A pair not listed here is refused. Two-bit samples widen to 4 bits, 16-bit samples narrow to 8,
// and the alpha types share the format of their types without alpha.
constexpr AcceptedPair kAcceptedPairs[] = {
    {Grey, 1, {1, 2}},         {Grey, 2, {4, 16}},     {Grey, 4, {4, 16}},
    {Grey, 8, {8, 256}},       {Grey, 16, {8, 256}},   {Rgb, 8, {24, 0}},
    {Rgb, 16, {24, 0}},        {Palette, 1, {1, 2}},   {Palette, 2, {4, 16}},
    {Palette, 4, {4, 16}},     {Palette, 8, {8, 256}}, {GreyAlpha, 8, {8, 256}},
    {GreyAlpha, 16, {8, 256}}, {RgbAlpha, 8, {24, 0}}, {RgbAlpha, 16, {24, 0}},
};

}  // namespace

bool LookUpDibFormat(std::uint8_t colorType, std::uint8_t bitDepth, DibFormat* format) {
    for (const AcceptedPair& pair : kAcceptedPairs) {
        if (pair.colorType == colorType && pair.bitDepth == bitDepth) {
            *format = pair.format;
            return true;
        }
    }
    return false;
}

bool FitsHostRecord(std::uint32_t width, std::int32_t height, std::uint32_t dibBitsPerPixel) {
    if (width == 0 || width > kMaxRecordDimension) return false;
    // The sign is tested before the cast, which would turn a negative height into a large positive
    // one.
    if (height <= 0 || static_cast<std::uint32_t>(height) > kMaxRecordDimension) return false;
    return DibStride(width, dibBitsPerPixel) <= kMaxRecordStride;
}

ResultCode ComputeDecodeGeometry(const IhdrChunk& header, DecodeGeometry* geometry) {
    if (geometry == nullptr || header.rawHeader == nullptr) return ResultCode::BadArgument;
    DibFormat format{};
    if (!LookUpDibFormat(header.headerColorType, header.headerBitDepth, &format))
        return ResultCode::BadHeader;
    if (!FitsHostRecord(header.width, header.height, format.bitsPerPixel))
        return ResultCode::BadHeader;

    DecodeGeometry g{};
    g.width = header.width;
    g.height = static_cast<std::uint32_t>(header.height);
    g.bitsPerPixel = header.bitsPerPixel;
    g.hasAlpha = header.hasAlpha != 0;
    g.is16Bit = header.is16Bit != 0;
    g.twoBit = header.bitDepth == 2;
    const std::uint32_t sampleBits =
        g.twoBit ? 4u : (g.is16Bit ? 8u : static_cast<std::uint32_t>(header.bitDepth));
    g.keptChannels = static_cast<std::uint32_t>(header.channels) - (g.hasAlpha ? 1u : 0u);
    // RGB with alpha at 16 bits keeps 3 channels of 8 bits, giving 24; two-bit grey gives 4.
    g.dibBitsPerPixel = sampleBits * g.keptChannels;
    // The derived fields come from the same bytes as the table's key; a header
    // object whose fields say otherwise is not decoded, so no size below can
    // disagree with the block the host sized from the table.
    if (g.dibBitsPerPixel != format.bitsPerPixel || g.bitsPerPixel == 0 || g.bitsPerPixel > 64)
        return ResultCode::BadHeader;

    g.rowBytes = static_cast<std::uint32_t>((std::uint64_t{g.bitsPerPixel} * g.width + 7) / 8);
    // Pixels smaller than a byte still use a distance of one byte.
    g.filterDistance = g.bitsPerPixel / 8 == 0 ? 1 : g.bitsPerPixel / 8;
    g.stride = static_cast<std::uint32_t>(DibStride(g.width, g.dibBitsPerPixel));
    g.dibRowBytes =
        static_cast<std::uint32_t>((std::uint64_t{g.dibBitsPerPixel} * g.width + 7) / 8);
    // Counts samples with alpha included: a 64-bit pixel gives 4, and one below 8 bits gives 0.
    g.pixelStep = g.bitsPerPixel / 8 / (g.is16Bit ? 2u : 1u);
    g.blockBytes = static_cast<std::uint32_t>(std::uint64_t{g.stride} * g.height);
    *geometry = g;
    return ResultCode::Ok;
}

// Describing a PNG file to the host: fioReadHeader and fioReadPalette.
#include "read_pipeline.h"

#include "container/chunk_search.h"
#include "container/file_window.h"
#include "container/ihdr_chunk.h"
#include "container/phys_chunk.h"
#include "container/plte_chunk.h"
#include "decode_geometry.h"
#include "platform/memory.h"
#include "plugin/module_call.h"
#include "plugin/module_state.h"
#include "resolution.h"

namespace {

constexpr std::int32_t kIhdrOffset = 8;  // right after the signature

// The resolution of the pHYs chunk at `position` (FindChunk's answer) in
// pixels per metre; 0 and 0 when there is none or it cannot be read.
void ReadResolution(ChunkSource& file, std::int32_t position) {
    resolutionX = 0;
    resolutionY = 0;
    if (position == -1 || position == 0) return;
    PhysChunk phys;
    if (phys.ReadFrom(file, position) != ResultCode::Ok) return;
    resolutionX = static_cast<std::int32_t>(phys.pixelsPerUnitX);
    resolutionY = static_cast<std::int32_t>(phys.pixelsPerUnitY);
}

// The palette of the PLTE chunk at `position` (FindChunk's answer); 0 when
// there is none or none can be made.
platform::PaletteHandle ReadPalette(ChunkSource& file, std::int32_t position) {
    if (position == -1 || position == 0) return 0;
    PlteChunk plte;
    if (plte.ReadFrom(file, position) != ResultCode::Ok) return 0;
    return plte.ToPalette();
}

}  // namespace

std::int16_t DotsPerInch(std::int32_t pixelsPerMetre) {
    // A value above PNG's 2^31 - 1 (negative here) is no resolution.
    if (pixelsPerMetre <= 0) return 0;
    // The record holds signed 16 bits: a finer resolution is reported as not
    // given rather than wrapped into a wrong or negative one.
    return resolution::DotsPerInch(static_cast<std::uint32_t>(pixelsPerMetre));
}

void FillImageHeader(ImageHeader* header, const DecodeGeometry& geometry,
                     std::int32_t pixelsPerMetreX, std::int32_t pixelsPerMetreY) {
    // The geometry holds only images the record can describe (FitsHostRecord).
    header->format = 1;
    header->width = static_cast<std::int16_t>(geometry.width);
    header->height = static_cast<std::int16_t>(geometry.height);
    header->bytesPerLine = static_cast<std::uint16_t>(geometry.stride);
    header->bitsPerPixel = static_cast<std::int16_t>(geometry.dibBitsPerPixel);
    header->xResolution = DotsPerInch(pixelsPerMetreX);
    header->yResolution = DotsPerInch(pixelsPerMetreY);
    header->palette = 0;
    header->reserved1 = 0;
    header->reserved2 = 0;
    header->reserved3 = 0;
    header->reserved4 = 1;
}

platform::PaletteHandle MakeGrayPalette(std::uint32_t bits, std::uint32_t greyBits) {
    if (bits > 8 || greyBits == 0 || greyBits > bits) return 0;
    const std::uint32_t count = 1u << bits;
    auto* ramp = static_cast<platform::LogPalette*>(
        platform::HeapAllocate(platform::LogPaletteBytes(count)));
    if (ramp == nullptr) return 0;
    ramp->version = platform::kPaletteVersion;
    ramp->entryCount = static_cast<std::uint16_t>(count);
    // Full range, as PNG defines grey samples: a step of 256 / n would show
    // the white of a 1-bit image as 128 and a 2-bit image (levels 0 to 3 in a
    // 16-entry palette) almost black, at 48.
    const std::uint32_t top = (1u << greyBits) - 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto grey = static_cast<std::uint8_t>(i >= top ? 255 : i * 255 / top);
        ramp->entries[i] = {grey, grey, grey, 0};
    }
    const platform::PaletteHandle palette = platform::CreateLogicalPalette(ramp);
    platform::HeapRelease(ramp);
    return palette;
}

extern "C" {

RvPalette RV_API fioReadPalette(RvFile file) {
    const ModuleCall call;
    if (!call.entered()) return 0;
    FileWindow window(file);
    ChunkQuery palette{"PLTE", 0, true};
    FindChunks(window, 0, &palette, 1);
    return ReadPalette(window, palette.position);
}

int32_t RV_API fioReadHeader(RvFile file, ImageHeader* header, int32_t wantPalette) {
    const ModuleCall call;
    if (!call.entered()) return 0;
    // One walk finds the resolution and, when it is wanted, the palette.
    FileWindow window(file);
    ChunkQuery found[2] = {{"pHYs", 0, true}, {"PLTE", 0, true}};
    FindChunks(window, 0, found, wantPalette != 0 ? 2 : 1);
    ReadResolution(window, found[0].position);
    IhdrChunk ihdr;
    if (ihdr.ReadFrom(window, kIhdrOffset) != ResultCode::Ok) return 0;
    DecodeGeometry geometry{};
    if (ComputeDecodeGeometry(ihdr, &geometry) != ResultCode::Ok) return 0;
    if (header == nullptr) return 0;
    FillImageHeader(header, geometry, resolutionX, resolutionY);
    if (wantPalette != 0) {
        header->palette = ReadPalette(window, found[1].position);
        if (header->palette == 0 && ihdr.IsGray() != 0)
            header->palette =
                MakeGrayPalette(geometry.dibBitsPerPixel,
                                static_cast<std::uint32_t>(ihdr.bitDepth > 8 ? 8 : ihdr.bitDepth));
    }
    return 1;
}

}  // extern "C"

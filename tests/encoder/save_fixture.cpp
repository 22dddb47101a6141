/*
 * Builds random host images, saves them through the module's two export calls and takes the
 * written files apart again for the tests. An image goes from MakeImage through SaveTo or Save
 * into a file, whose bytes are then split by Chunks and inflated by ImageData, or decoded by
 * ReadWithModule. Two things outlive a call and steer later saves: the profile on disk and the
 * deflate bound. Both must therefore be set before the save they are meant for.
 */
#include "save_fixture.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "encoder/whole_deflate.h"
#include "save_test_platform.h"
#include "support/dib_image.h"
#include "support/temp_file.h"

namespace save_fixture {

// A negative paletteSize gives a full palette, so 4 bits give 1 << 4 = 16 colours; 0 leaves it
// empty, and SaveTo then passes no handle.
HostImage MakeImage(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel,
                    std::uint32_t seed, int paletteSize) {
    HostImage image;
    image.dib = encoder_fixtures::RandomDib(width, height, bitsPerPixel, seed, 0xA5);
    image.bitsPerPixel = static_cast<std::int16_t>(bitsPerPixel);
    if (bitsPerPixel < 24) {
        const int size = paletteSize >= 0 ? paletteSize : 1 << bitsPerPixel;
        // The palette has its own generator, so its size does not change the pixels a seed gives.
        std::mt19937 random(seed * 3 + 1);
        for (int i = 0; i < size; ++i)
            image.palette.push_back({static_cast<std::uint8_t>(random()),
                                     static_cast<std::uint8_t>(random()),
                                     static_cast<std::uint8_t>(random())});
    }
    return image;
}

Saved SaveTo(RvFile file, const HostImage& image, const Request& request) {
    ImageHeader header{};
    header.width = static_cast<std::int16_t>(image.dib.width);
    header.height = static_cast<std::int16_t>(image.dib.height);
    header.bitsPerPixel = request.bitsPerPixel != 0 ? request.bitsPerPixel : image.bitsPerPixel;
    header.xResolution = image.xResolution;
    header.yResolution = image.yResolution;
    header.palette = image.palette.empty() ? 0 : host::CreatePalette(image.palette);
    fioSaveHeader(0, &header, request.usePalette, 0);

    // The export takes a writable pointer while the image is const, so it gets a copy.
    Bytes pixels = image.dib.bytes;
    ImageBuffer buffer{};
    buffer.storage = request.storage;
    buffer.bits = pixels.data();
    Saved saved;
    {
        // The recorder lives only around the save, and its calls are copied out before it goes.
        ProgressRecorder recorder;
        saved.result = fioSaveDIBImg(file, &buffer, 0);
        saved.progress = recorder.calls();
    }
    // The handle was created here, so it is deleted here, but only once the save is over.
    if (header.palette != 0) host::DeletePalette(header.palette);
    return saved;
}

Saved Save(const HostImage& image, const Request& request) {
    test_file::TempFile file;
    Saved saved = SaveTo(file.Handle(), image, request);
    saved.file = file.Contents();
    return saved;
}

std::vector<int> Currents(const std::vector<ProgressCall>& calls) {
    std::vector<int> values;
    for (const ProgressCall& call : calls) values.push_back(call.current);
    return values;
}

std::string ProfilePath() { return save_platform::ProgramDirectory() + "RUZEDA.INI"; }

void WriteProfile(const std::string& text) {
    // Binary mode keeps the \r\n line ends as given on every platform, and truncation drops all
    // earlier settings.
    std::ofstream out(ProfilePath(), std::ios::binary | std::ios::trunc);
    out << text;
}

void WriteSettings(int quality, int interlace) {
    WriteProfile("[PNG]\r\nQUALITY=" + std::to_string(quality) +
                 "\r\nINTERLACE=" + std::to_string(interlace) + "\r\n");
}

// The result is ignored, so removing a profile that does not exist is no error.
void RemoveProfile() { std::remove(ProfilePath().c_str()); }

namespace {
std::uint32_t BigEndian(const std::uint8_t* bytes) {
    // Each byte is widened before its shift, as a promoted int would overflow from 0x80 << 24 on.
    // The bytes 0, 0, 1, 44 give 256 + 44 = 300.
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}
}  // namespace

std::vector<Chunk> Chunks(const Bytes& file, std::size_t from) {
    static const std::uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<Chunk> chunks;
    if (file.size() < from + 8 || !std::equal(signature, signature + 8, file.begin() + from))
        return chunks;
    // Twelve bytes are the least a chunk takes: length, type and CRC of four each. An IHDR at 8
    // with 13 data bytes takes 25, so the next chunk starts at 33.
    for (std::size_t at = from + 8; at + 12 <= file.size();) {
        const std::uint32_t length = BigEndian(&file[at]);
        if (at + 12 + length > file.size()) break;
        Chunk chunk;
        chunk.type.assign(file.begin() + at + 4, file.begin() + at + 8);
        chunk.data.assign(file.begin() + at + 8, file.begin() + at + 8 + length);
        // The CRC covers type and data but not the length field, hence the start at 4 and the
        // length + 4.
        const uLong crc = crc32(0, &file[at + 4], length + 4);
        chunk.crcMatches = crc == BigEndian(&file[at + 8 + length]);
        chunks.push_back(chunk);
        at += 12 + length;
    }
    return chunks;
}

std::vector<std::string> ChunkTypes(const std::vector<Chunk>& chunks) {
    std::vector<std::string> types;
    for (const Chunk& chunk : chunks) types.push_back(chunk.type);
    return types;
}

// The pointer leads into the caller's vector and is valid only while that lives unchanged; of
// several chunks of one type the first is returned.
const Chunk* FindChunk(const std::vector<Chunk>& chunks, const char* type) {
    for (const Chunk& chunk : chunks)
        if (chunk.type == type) return &chunk;
    return nullptr;
}

Bytes ImageData(const std::vector<Chunk>& chunks) {
    Bytes stream;
    // The IDAT chunks are pieces of one zlib stream, so they are joined in file order before
    // inflating.
    for (const Chunk& chunk : chunks)
        if (chunk.type == "IDAT") stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
    return encoder_fixtures::Inflate(stream.data(), stream.size());
}

ReadBack ReadWithModule(const Bytes& file) {
    ReadBack back;
    test_file::TempFile input(file);
    back.headerResult = fioReadHeader(input.Handle(), &back.header, 1);
    // After a failed header read the pixel result stays 0 and the pixels stay empty.
    if (back.headerResult != 1) return back;
    if (back.header.palette != 0) {
        back.palette = host::PaletteColours(back.header.palette);
        host::DeletePalette(back.header.palette);
    }
    const std::uint32_t stride = back.header.bytesPerLine;
    const std::uint32_t height = static_cast<std::uint32_t>(back.header.height);
    // The nonzero fill lets pixels the reader never writes show up in a comparison instead of
    // passing as black.
    Bytes block(static_cast<std::size_t>(stride) * height, 0x3C);
    ImageBuffer buffer{};
    buffer.storage = storagePointer;
    buffer.bits = block.data();
    back.pixelResult = fioReadDIBImg(input.Handle(), &buffer, 0);
    back.pixels =
        dib_image::MaskPadding(block.data(), static_cast<std::uint32_t>(back.header.width), height,
                               static_cast<std::uint32_t>(back.header.bitsPerPixel), stride);
    return back;
}

Bytes MaskedPixels(const Dib& dib) {
    return dib_image::MaskPadding(dib.bytes.data(), dib.width, dib.height, dib.bitsPerPixel,
                                  dib.stride);
}

DeflateBound::DeflateBound(std::uint64_t bytes) { SetWholeDeflateBound(bytes); }

// This sets the default, not the bound found at construction, so nested objects do not restore
// each other's value.
DeflateBound::~DeflateBound() { SetWholeDeflateBound(DefaultWholeDeflateBound()); }

std::vector<std::uint64_t> BothCompressors() { return {DefaultWholeDeflateBound(), 0}; }

}  // namespace save_fixture
